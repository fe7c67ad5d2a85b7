// bibfilelexer: the top-level lexer of a .bib file. It splits the file into free text (COMMENT
// tokens, "@comment" included) and the '@' of each command (ARROBAS), at which it selects the
// command lexer and leaves the '@' unread for it. Written by hand against the ANTLR 2 runtime,
// with the rules and tokens of an ANTLR lexer for the top-level parser (bibfileparser.hpp).
#pragma once

#include "bibfileparserTokenTypes.hpp"
#include "biblexer.h"
#include "parsedbibfile.h"

#include <istream>

class bibfilelexer final : public qenbib::BibLexer, public bibfileparserTokenTypes {
public:
    /// On an input stream (through a block buffer of its own), an input buffer, or the input
    /// state of another lexer. Matching is case-insensitive; token texts keep the case as
    /// written. There is no literals table.
    using BibLexer::BibLexer;

    /// Reads the next COMMENT, ARROBAS or EOF token (nextToken() returns it). A character of code
    /// 0, 1 or 2 throws antlr::TokenStreamRecognitionException around
    /// antlr::NoViableAltForCharException.
    void lex() override;
    bool getCaseSensitiveLiterals() const override { return true; }

    /// COMMENT: one or more characters other than '@' (and codes 0, 1, 2), counting lines.
    void mCOMMENT(bool createToken);
    /// "@comment" (any case, white space allowed after the '@', not followed by a name
    /// character) as COMMENT, or else '@' as
    /// ARROBAS: the command lexer is pushed and the '@' is left unread, though its column was
    /// counted.
    void mARROBAS_OR_COMMENT(bool createToken);

    ParsedBibFile* parsedFile = nullptr;

protected:
    void mARROBASCOMMENT(bool createToken);
    void mARROBAS(bool createToken);

private:
    void initLiterals() {}

    // The selector's command lexer, found by its name "cmnd" at the first command.
    antlr::TokenStream* commandStream_ = nullptr;
};
