// The token types of a command of a .bib file (an entry, @string or @preamble), as the command
// lexer makes them and the command parser reads them. The numbers and names are those callers
// and messages know; types 18 to 25 name the lexer's inner rules and are never tokens.
#pragma once

struct bibcommandparserTokenTypes {
    enum {
        EOF_ = 1,
        STRINGDEF = 4,
        LPARENTHESIS = 5,
        EQUAL = 6,
        RPARENTHESIS = 7,
        LBRACE = 8,
        RBRACE = 9,
        PREAMBLE = 10,
        TYPE = 11,
        COMA = 12,
        POUND = 13,
        NAME = 14,
        STRING = 15,
        VALUE = 16,
        NUMBER = 17,
        ESC = 18,
        ESC_WITH_QUOTE = 19,
        STRING_INTERNAL_WITH_QUOTES = 20,
        STRING_INTERNAL = 21,
        VALUE_INTERNAL = 22,
        LBRACE_OR_VALUE = 23,
        WS = 24,
        STRINGDEF_OR_PREAMBLE_OR_TYPE = 25,
        NULL_TREE_LOOKAHEAD = 3
    };
};
