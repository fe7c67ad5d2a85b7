// bibcommandlexer: the lexer of one '@' command of a .bib file (an entry, @string or @preamble)
// for the command parser (bibcommandparser.hpp). It reads from the input state of the top-level
// lexer and hands control back to it at the command's closing ')' or '}'. Written by hand
// against the ANTLR 2 runtime, with the rules and tokens of an ANTLR lexer; runs of plain
// characters inside values are taken at once.
#pragma once

#include "bibcommandparserTokenTypes.hpp"
#include "biblexer.h"
#include "parsedbibfile.h"

#include <cstdint>
#include <istream>

class bibcommandlexer final : public qenbib::BibLexer, public bibcommandparserTokenTypes {
public:
    /// On an input stream (through a block buffer of its own), an input buffer, or the input
    /// state of another lexer. Matching is case-insensitive; token texts keep the case as
    /// written. There is no literals table.
    using BibLexer::BibLexer;

    /// Reads the next token of the command (nextToken() returns it), white space skipped. Lexing
    /// errors throw antlr::TokenStreamRecognitionException around the recognition error; a Strict
    /// quote error throws qenbib::parsing_error.
    void lex() override;
    bool getCaseSensitiveLiterals() const override { return true; }

    // One method per token rule: each matches at the current position and adds what it matched
    // to the current text; with `createToken` it also leaves the token as the return token.
    void mPOUND(bool createToken);
    void mLPARENTHESIS(bool createToken);
    void mRPARENTHESIS(bool createToken);
    void mRBRACE(bool createToken);
    void mCOMA(bool createToken);
    void mEQUAL(bool createToken);
    void mNAME(bool createToken);
    /// An entry's key, as a NAME token: the run of characters up to white space or one of
    /// `,{}()"#=`. The lexer reads one right after the '{' or '(' that follows a TYPE.
    void mKEY(bool createToken);
    void mNUMBER(bool createToken);
    void mSTRING(bool createToken);
    void mLBRACE_OR_VALUE(bool createToken);
    void mWS(bool createToken);
    void mSTRINGDEF_OR_PREAMBLE_OR_TYPE(bool createToken);

    /// Starts a command at its '@': any later '@' token of the command is the start of another
    /// command that this one ran into, and is held for resynchronise().
    void beginCommand() {
        commandStarted_ = false;
        if (marked_)
            releaseHold();
    }
    /// After a syntax error inside the command, makes the input continue at the next command:
    /// at the '@' of a later command that the command ran into when one was read as a token;
    /// else, when the error is at the end of the input and a quoted value still open there holds
    /// a line that begins with '@' (after blanks), at the first such '@' (a quote left open, or
    /// opened by a stray '"', swallows the rest of the file, commands and all; a command usually
    /// begins a line); otherwise at the next '@' from where the error left the input (or at its
    /// end). The text before it is skipped with its lines and columns counted. '{' is a delimiter
    /// again. Each going back reads the rest of the input again, so a read goes back at most
    /// maxGoBacks times: a file of runaway values nested in one another reads in bounded time.
    void resynchronise();

    ParsedBibFile* parsedFile = nullptr;
    /// When true, a '{' starts a braced value (VALUE); when false it is a delimiter (LBRACE).
    bool braceStartsValue = false;

protected:
    void mSTRING_INTERNAL(bool createToken);
    void mVALUE(bool createToken);
    void mLBRACE(bool createToken);
    void mSTRINGDEF(bool createToken);
    void mPREAMBLE(bool createToken);
    void mTYPE(bool createToken);
    void mESC(bool createToken);
    void mESC_WITH_QUOTE(bool createToken);
    void mSTRING_INTERNAL_WITH_QUOTES(bool createToken);
    void mVALUE_INTERNAL(bool createToken);

private:
    void initLiterals() {}
    void skipBlanks();
    void skipWhiteSpace();
    // Takes a name (mNAME's and mTYPE's text) into the current text.
    void takeName();
    void oneCharacterToken(int type);
    // A rule of one character: matches `c` and makes a token of `type`.
    void singleCharacter(int c, int type, bool createToken);
    // Ends the command at its closing delimiter: '{' is a delimiter again, and the top-level
    // lexer is selected.
    void closeCommand();
    // Applies the quote compliance level to an escaped double quote just read.
    void checkQuoteCompliance();
    // Throws parsing_error, placed after the brace just read, when that brace opened a group at
    // a `level` deeper than maxBraceDepth.
    void checkBraceDepth(std::uint64_t level);
    // Marks the input at an '@' token read after the command's first token.
    void holdAt();
    // At the start of a line inside a quoted value, while no '@' is held: marks the input there
    // when the line begins with '@' after blanks.
    void holdLineStart();
    void releaseHold();
    // The characters of a quoted value: at brace depth 0 (inBraces false) up to the closing
    // '"', or inside braces up to the '}' that closes them.
    void stringCharacters(bool inBraces);
    // A backslash before a character of the escape class: both are taken, and an escaped '"'
    // at brace depth 0 is checked. Otherwise the backslash must start a line continuation.
    void escapeOrContinuation(bool checkQuote);

    bool commandStarted_ = false; // the command's own '@' token was read
    bool marked_ = false;         // the input is marked at a later '@'
    bool held_ = false;           // and that '@' was read as a whole token
    bool lineStartHeld_ = false;  // or that '@' begins a line of the quoted value being read
    static constexpr unsigned maxGoBacks = 4;
    unsigned goBacks_ = 0; // times the read went back into a value that ran to the end
    unsigned int holdMark_ = 0;
    int holdLine_ = 0;
    int holdColumn_ = 0;
    // Whether the last '{' or '(' token followed a TYPE: it opened an entry.
    bool entryOpened_ = false;
    // Whether the next token is an entry's key: the one right after the delimiter that opened
    // the entry.
    bool atKey() const {
        return entryOpened_ && (lastTokenType() == LBRACE || lastTokenType() == LPARENTHESIS);
    }
};
