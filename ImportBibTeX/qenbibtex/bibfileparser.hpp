// bibfileparser: the parser of the top level of a .bib file, written by hand against the ANTLR 2
// runtime, one function per rule (each with the rule in its comment). Free text between
// commands becomes comment text, and each '@' that starts a command hands the command over to
// the command parser (bibcommandparser.hpp). The tokens come from the hand-written bibfilelexer
// (bibfilelexer.hpp); the actions are in bibfileactions.cpp.
#pragma once

#include "bibfilelexer.hpp"
#include "bibfileparserTokenTypes.hpp"
#include "bibparser.h"
#include "parsedbibfile.h"

#include <antlr/TokenBuffer.hpp>
#include <antlr/TokenStream.hpp>

#include <memory>
#include <string>

class bibcommandlexer;
class bibcommandparser;

class bibfileparser final : public qenbib::BibParser<bibfilelexer>, public bibfileparserTokenTypes {
public:
    /// On a token buffer, a token stream (the reader's token-stream selector) or the input
    /// state of another parser, looking one token ahead.
    explicit bibfileparser(antlr::TokenBuffer& tokenBuf);
    explicit bibfileparser(antlr::TokenStream& lexer);
    explicit bibfileparser(const antlr::ParserSharedInputState& state);
    ~bibfileparser() override;

    int getNumTokens() const override { return numTokens; }
    /// The name of token `type` ("COMMENT", "ARROBAS" ...), null past the last one.
    const char* getTokenName(int type) const override;
    const char* const* getTokenNames() const override;

    ParsedBibFile* parsedFile = nullptr;

    /// Reads the tokens straight from `stream`, the stream under this parser's token buffer,
    /// before any token was read; the command parsers then read theirs straight from the
    /// command lexer, and the buffer is not used. When `stream` is a token-stream selector whose
    /// current stream is the top-level lexer, the tokens come straight from that lexer, without
    /// token objects: this parser reads only while the command lexer has handed control back.
    /// Without this, the tokens come through the buffer.
    void readTokensFrom(antlr::TokenStream& stream);
    /// Reads the whole input. When the shared context reads on, a syntax error in the free text
    /// (a character outside the vocabulary) or inside a command goes to its sink and the read
    /// goes on at the next '@'.
    void readFile();

    // The rules.
    void parse();
    void comment();
    void bibcommand();

private:
    static constexpr int numTokens = 8;

    // The actions (bibfileactions.cpp).

    // Reads the command that starts at the ARROBAS just matched, with the command parser on
    // this parser's input state.
    void readCommand();
    // Gives the File the comment text left at the end of input.
    void finishFile();
    // After a syntax error inside `command`, reported: keeps what the command read (an entry
    // it began takes the comment gathered before it, any other command leaves the comment to
    // the next entry) and selects the top-level lexer at the next command.
    void recoverFromCommand(bibcommandparser& command);
    // Hands the syntax error with `message` at `line` and `column` to the context's sink.
    void reportSyntaxError(const std::string& message, int line, int column);

    // The command parser, made for the first command and used for all.
    std::unique_ptr<bibcommandparser> command_;
    // The command lexer, found once among the selector's streams.
    antlr::TokenStream* commandStream_ = nullptr;
    bibcommandlexer* commandLexer_ = nullptr;
};
