// The token types of the top level of a .bib file, as the top-level lexer makes them and the
// top-level parser reads them. The numbers and names are those callers and messages know;
// types 6 and 7 name the lexer's inner rules and are never tokens.
#pragma once

struct bibfileparserTokenTypes {
    enum {
        EOF_ = 1,
        COMMENT = 4,
        ARROBAS = 5,
        ARROBASCOMMENT = 6,
        ARROBAS_OR_COMMENT = 7,
        NULL_TREE_LOOKAHEAD = 3
    };
};
