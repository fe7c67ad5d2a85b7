// What the two hand-written parsers of the reader share: an ANTLR LLkParser whose tokens come
// straight from one of the reader's lexers, without token objects, through a TokenReader.
#pragma once

#include "biblexer.h"

#include <antlr/LLkParser.hpp>
#include <antlr/MismatchedTokenException.hpp>
#include <antlr/NoViableAltException.hpp>

namespace qenbib {

/// The base of bibfileparser and bibcommandparser. Once readTokensFrom was called, LA, LT,
/// consume and match work on the tokens of its TokenReader; before, on the runtime's token
/// buffer. The errors are the runtime's own, with the token where they occur.
template <class Lexer> class BibParser : public antlr::LLkParser {
public:
    using LLkParser::LLkParser;

    int LA(unsigned int i) override {
        return reader_.active() ? reader_.type(i) : LLkParser::LA(i);
    }
    antlr::RefToken LT(unsigned int i) override {
        return reader_.active() ? reader_.token(i) : LLkParser::LT(i);
    }
    void consume() override {
        if (reader_.active())
            reader_.consume();
        else
            LLkParser::consume();
    }
    using LLkParser::match;
    void match(int type) override {
        if (nextType() != type)
            mismatch(type);
        BibParser::consume();
    }
    antlr::RefAST getAST() override { return antlr::nullAST; }

protected:
    /// The type of the next token, and of the one after it.
    int nextType() { return reader_.active() ? reader_.type(1) : LLkParser::LA(1); }
    int secondType() { return reader_.active() ? reader_.type(2) : LLkParser::LA(2); }
    /// The next token.
    Lookahead& next() { return reader_.active() ? reader_.ahead(1) : buffered(); }
    /// Matches the next token, of `type`, and copies its text into `text`.
    void matchText(int type, std::string& text) {
        if (nextType() != type)
            mismatch(type);
        text = next().text();
        BibParser::consume();
    }
    /// Throws the runtime's MismatchedTokenException for the next token where one of `type`
    /// was due.
    [[noreturn]] void mismatch(int type) {
        throw antlr::MismatchedTokenException(getTokenNames(), getNumTokens(), LT(1), type, false,
                                              getFilename());
    }
    /// Throws the runtime's NoViableAltException at the next token.
    [[noreturn]] void noViableAlt() { throw antlr::NoViableAltException(LT(1), getFilename()); }

    TokenReader<Lexer> reader_;

private:
    // The next token read through the token buffer.
    Lookahead& buffered() {
        buffered_.token = LLkParser::LT(1);
        buffered_.type = buffered_.token->getType();
        buffered_.line = buffered_.token->getLine();
        buffered_.column = buffered_.token->getColumn();
        buffered_.copyText(buffered_.token->getText());
        return buffered_;
    }

    Lookahead buffered_;
};

} // namespace qenbib
