// The rules of the command parser, one function each, and its token names.
#include "bibcommandparser.hpp"

namespace {

// Indexed by token type, so the order must follow the token numbers: TYPE is 11 and NAME is 14.
// The names fill 0 to 25, and the null at index 26 (numTokens) ends the table.
const char* const tokenNames[] = {"<0>",
                                  "EOF",
                                  "<2>",
                                  "NULL_TREE_LOOKAHEAD",
                                  "STRINGDEF",
                                  "LPARENTHESIS",
                                  "EQUAL",
                                  "RPARENTHESIS",
                                  "LBRACE",
                                  "RBRACE",
                                  "PREAMBLE",
                                  "TYPE",
                                  "COMA",
                                  "POUND",
                                  "NAME",
                                  "STRING",
                                  "VALUE",
                                  "NUMBER",
                                  "ESC",
                                  "ESC_WITH_QUOTE",
                                  "STRING_INTERNAL_WITH_QUOTES",
                                  "STRING_INTERNAL",
                                  "VALUE_INTERNAL",
                                  "LBRACE_OR_VALUE",
                                  "WS",
                                  "STRINGDEF_OR_PREAMBLE_OR_TYPE",
                                  nullptr};

} // namespace

// The depth of 2 serves fields(), which looks at the token after a comma before it decides whether
// to take the comma.
bibcommandparser::bibcommandparser(antlr::TokenBuffer& tokenBuf) : BibParser(tokenBuf, 2) {}

bibcommandparser::bibcommandparser(antlr::TokenStream& lexer) : BibParser(lexer, 2) {}

bibcommandparser::bibcommandparser(const antlr::ParserSharedInputState& state)
    : BibParser(state, 2) {}

const char* bibcommandparser::getTokenName(int type) const {
    // The upper bound is inclusive because index 26 holds the closing null, so that type gives
    // null just as larger or negative ones do.
    return type >= 0 && type <= numTokens ? tokenNames[type] : nullptr;
}

const char* const* bibcommandparser::getTokenNames() const {
    return tokenNames;
}

// --- token access ---

void bibcommandparser::readTokensFrom(antlr::TokenStream& stream, bibcommandlexer* lexer) {
    reader_.readFrom(stream, lexer);
}

// Returning the matching closer lets each rule insist on the same kind of delimiter: a body opened
// with '(' must end with ')', and '}' there is a mismatch.
int bibcommandparser::openBody() {
    switch (nextType()) {
    case LPARENTHESIS:
        match(LPARENTHESIS);
        return RPARENTHESIS;
    case LBRACE:
        match(LBRACE);
        return RBRACE;
    default:
        noViableAlt();
    }
}

// --- the rules ---

// parse : ( stringdef | preamble | entry ) ;
void bibcommandparser::parse() {
    // Must come before the first token is looked at: the previous command may have left the flag
    // true, and the '{' that opens the body would then be read as the start of a VALUE, which
    // openBody() does not accept.
    setBraceStartsValue(false);
    switch (nextType()) {
    case STRINGDEF:
        stringdef();
        break;
    case PREAMBLE:
        preamble();
        break;
    case TYPE:
        entry();
        break;
    default:
        noViableAlt();
    }
}

// entry : TYPE ( LPARENTHESIS key entryBody RPARENTHESIS | LBRACE key entryBody RBRACE ) ;
void bibcommandparser::entry() {
    // Taken before matchText() consumes the TYPE token, since next() then stands for the token
    // after it.
    const int line = next().line;
    matchText(TYPE, typeText_);
    const int close = openBody();
    std::string k = key();
    // An entry broken after its key keeps the fields read before the error.
    try {
        entryBody(typeText_, line, k);
        match(close);
    } catch (...) {
        // endEntry() is skipped on this path, so the gathered fields are stored here; the rethrow
        // still reports the syntax error to the caller.
        collector_.finish();
        throw;
    }
    endEntry();
}

// After the key, a comma and the fields, or the comma alone, or nothing: "@index{mineral}" is
// an entry without fields.
// entryBody : COMA ( fields )? | ;
void bibcommandparser::entryBody(const std::string& type, int line, std::string& key) {
    switch (nextType()) {
    case COMA:
        match(COMA);
        setBraceStartsValue(true);
        beginEntry(type, line, key);
        switch (nextType()) {
        case NAME:
            fields();
            break;
        // Either closer is accepted here, as in "@misc{k,}"; match(close) in entry() then checks
        // that it fits the opener.
        case RPARENTHESIS:
        case RBRACE:
            break;
        default:
            noViableAlt();
        }
        break;
    case RPARENTHESIS:
    case RBRACE:
        beginEntry(type, line, key);
        break;
    default:
        noViableAlt();
    }
}

// stringdef : STRINGDEF ( LPARENTHESIS id EQUAL fieldValue RPARENTHESIS
//                       | LBRACE id EQUAL fieldValue RBRACE ) ;
void bibcommandparser::stringdef() {
    const int line = next().line;
    const int column = next().column;
    match(STRINGDEF);
    const int close = openBody();
    // Switched only after openBody() has taken the delimiter, and before the value is looked at,
    // so that "{@string{a = {x}}" style values arrive as one VALUE token.
    setBraceStartsValue(true);
    std::string name = id();
    match(EQUAL);
    fieldValue();
    match(close);
    // Runs after the closer has matched, so an @string with a broken value or a wrong closer
    // defines no macro.
    defineMacro(line, column, name);
    releaseLargeParts();
}

// preamble : PREAMBLE ( LPARENTHESIS fieldValue RPARENTHESIS | LBRACE fieldValue RBRACE ) ;
void bibcommandparser::preamble() {
    match(PREAMBLE);
    const int close = openBody();
    setBraceStartsValue(true);
    fieldValue();
    match(close);
    storePreamble();
    releaseLargeParts();
}

// key : NAME | NUMBER ;
std::string bibcommandparser::key() {
    std::string text;
    switch (nextType()) {
    case NAME:
        matchText(NAME, text);
        break;
    case NUMBER:
        matchText(NUMBER, text);
        break;
    default:
        noViableAlt();
    }
    return text;
}

// id : NAME ;
std::string bibcommandparser::id() {
    std::string text;
    matchText(NAME, text);
    return text;
}

// fields : field ( COMA field )* ( COMA )? ;
void bibcommandparser::fields() {
    field();
    // Only a comma followed by a NAME continues the list. In "a = 1, b = 2, }" the first comma
    // leads to field b, while the second is followed by RBRACE, ends the loop and is taken below
    // as the trailing comma.
    while (nextType() == COMA && secondType() == NAME) {
        match(COMA);
        field();
    }
    switch (nextType()) {
    case COMA:
        match(COMA);
        break;
    case RPARENTHESIS:
    case RBRACE:
        break;
    default:
        noViableAlt();
    }
}

// field : id EQUAL fieldValue ;
void bibcommandparser::field() {
    if (nextType() != NAME)
        mismatch(NAME);
    // Looked up before consume(), while the lookahead token still holds the name's text.
    const std::string& name = nameOfField(next().text());
    consume();
    const int line = next().line;
    const int column = next().column;
    match(EQUAL);
    // Has to precede fieldValue(), because it decides where addPart() puts the parts.
    beginField(line);
    try {
        fieldValue();
    } catch (...) {
        // Without this, the finish() in entry() would find a half-read field. In "a = 1, b = }"
        // field a is kept and b is dropped.
        dropField();
        throw;
    }
    storeField(name, line, column);
}

// fieldValue : fieldValuePart ( POUND fieldValuePart )* ;
void bibcommandparser::fieldValue() {
    clearParts();
    fieldValuePart();
    // Parts are kept separate and in order: jan # "~1" gives a StringName part and then a Quoted
    // one.
    while (nextType() == POUND) {
        match(POUND);
        fieldValuePart();
    }
}

// fieldValuePart : VALUE | STRING | NUMBER | NAME ;   (a NAME names a macro)
void bibcommandparser::fieldValuePart() {
    qenbib::Lookahead& part = next();
    switch (part.type) {
    case VALUE:
        addPart(qenbib::Braced, part);
        break;
    case STRING:
        addPart(qenbib::Quoted, part);
        break;
    case NUMBER:
        addPart(qenbib::Number, part);
        break;
    case NAME:
        addPart(qenbib::StringName, part);
        checkMacro(part.text(), part.line);
        break;
    default:
        noViableAlt();
    }
    // Comes last because part refers to the lookahead token, whose text and line are used above.
    consume();
}
