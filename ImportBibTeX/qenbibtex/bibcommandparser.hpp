// bibcommandparser: the parser of one '@' command of a .bib file (an entry, @string or
// @preamble), a recursive-descent parser written by hand against the ANTLR 2 runtime, one
// function per rule of its LL(2) grammar (each with the rule in its comment). The tokens come
// from the hand-written bibcommandlexer (bibcommandlexer.hpp), which reads from the input state
// of the top-level lexer and hands control back to it at the closing ')' or '}'; the actions
// (bibcommandactions.cpp) store what the parser reads in the File of the shared ParsedBibFile.
// Syntax errors are the runtime's MismatchedTokenException and NoViableAltException.
#pragma once

#include "bibcommandlexer.hpp"
#include "bibcommandparserTokenTypes.hpp"
#include "bibparser.h"
#include "entry.h"
#include "fieldcollector.h"
#include "parsedbibfile.h"

#include <antlr/TokenBuffer.hpp>
#include <antlr/TokenStream.hpp>

#include <cstddef>
#include <string>
#include <vector>

class bibcommandparser final : public qenbib::BibParser<bibcommandlexer>,
                               public bibcommandparserTokenTypes {
public:
    /// On a token buffer, a token stream or the input state of another parser (the top-level
    /// parser's, as the reader does), looking two tokens ahead.
    explicit bibcommandparser(antlr::TokenBuffer& tokenBuf);
    explicit bibcommandparser(antlr::TokenStream& lexer);
    explicit bibcommandparser(const antlr::ParserSharedInputState& state);

    int getNumTokens() const override { return numTokens; }
    /// The name of token `type` ("TYPE", "NAME" ...), null past the last one.
    const char* getTokenName(int type) const override;
    const char* const* getTokenNames() const override;

    ParsedBibFile* parsedFile = nullptr;
    qenbib::Entry* currentEntry = nullptr;

    /// Reads the tokens of the command straight from `stream`, the current stream of the
    /// selector under the shared token buffer, which must hold no token that is not consumed.
    /// Since the command ends at its closing token and no rule looks beyond it, the buffer is
    /// then again in step for the top-level parser. `lexer` is the stream when it is the
    /// command lexer, else null; the tokens then come without token objects. Without this,
    /// the tokens come through the token buffer.
    void readTokensFrom(antlr::TokenStream& stream, bibcommandlexer* lexer);

    // The rules.
    void parse();
    void entry();
    void entryBody(const std::string& type, int line, std::string& key);
    void stringdef();
    void preamble();
    std::string key();
    std::string id();
    void fields();
    void field();
    void fieldValue();
    void fieldValuePart();

    /// One part of the value being read: a ValuePart whose storage serves again.
    struct Part {
        qenbib::ValuePartType kind;
        std::string text;
        qenbib::ValuePartType type() const { return kind; }
        const std::string& content() const { return text; }
        operator qenbib::ValuePart() const { return qenbib::ValuePart(kind, text); }
    };

private:
    static constexpr int numTokens = 26;
    static constexpr std::size_t largePart = std::size_t(1) << 20; // bytes

    // Matches the '(' or '{' that opens a command's body and returns the type of the token that
    // must close it.
    int openBody();

    // The actions (bibcommandactions.cpp).

    // Switches the command lexer between '{' as a delimiter (false) and '{' starting a braced
    // value (true), for every token not yet read.
    void setBraceStartsValue(bool startsValue);
    // Appends a part with the text of `token` to the value being read: to the field gathered
    // for the current entry while there is one, after which the lexer gives back the room of a
    // text of a megabyte or more, otherwise to the parts below, where such a text moves instead
    // of being copied.
    void addPart(qenbib::ValuePartType type, qenbib::Lookahead& token);
    // Empties the value being read, keeping its parts' storage for the next value.
    void clearParts();
    // Gives back the storage of the parts of a megabyte or more: a huge value is stored in its
    // entry, and the entry may be handed on while the read goes on.
    void releaseLargeParts();
    // The parts of the value just read.
    const Part* partsBegin() const { return parts_.data(); }
    const Part* partsEnd() const { return parts_.data() + partCount_; }
    // Stores the entry of `type` (at `line`) and `key` in the File and makes it current; its
    // fields are gathered until it ends.
    void beginEntry(const std::string& type, int line, std::string& key);
    // Stores the fields read in the current entry and gives it the comment gathered before it.
    void endEntry();
    // The name `text` of the field being read, as the current entry's fields store it; valid
    // while the entry is read.
    const std::string& nameOfField(const std::string& text);
    // Starts the field named last at `line` of the current entry, whose value is read next: its
    // parts go straight to the entry's gathered fields, unless the field repeats.
    void beginField(int line);
    // Forgets the field begun, whose value did not read.
    void dropField();
    // Ends the field `name` begun, whose value was just read, warning when it repeats; the
    // EQUAL token stood at `line` and `column`.
    void storeField(const std::string& name, int line, int column);
    // Defines the macro `name` as the value just read, by the @string at `line` and `column`.
    void defineMacro(int line, int column, const std::string& name);
    // Adds the value just read to the preamble as a new component.
    void storePreamble();
    // Warns when the macro named `name` (at `line`) is not defined so far (nor predefined).
    void checkMacro(const std::string& name, int line);

    std::vector<Part> parts_;
    std::size_t partCount_ = 0;
    qenbib::FieldCollector collector_; // the fields of the entry being read
    bool gathering_ = false;           // whether the parts go to the field gathered last
    std::size_t partsMacroText_ = 0;   // the length of the macro texts that the parts name
    std::string typeText_;             // the type of the entry being read
    const qenbib::FieldName* fieldName_ = nullptr; // the name of the field being read
};
