// One '@' command of a .bib file: an entry, @string or @preamble. The lexer reads from the
// input state of the top-level lexer (bibfile.g) and hands control back to it at the closing
// ')' or '}'; the parser stores what it reads in the File of the shared ParsedBibFile.

header "post_include_hpp" {
#include "entry.h"
#include "parsedbibfile.h"

#include <list>
#include <string>
}

options {
    language = "Cpp";
    genHashLines = false;
}

class bibcommandparser extends Parser;
options {
    k = 2;
    defaultErrorHandler = false;
    buildAST = false;
}
tokens {
    STRINGDEF; LPARENTHESIS; EQUAL; RPARENTHESIS; LBRACE; RBRACE; PREAMBLE; TYPE; COMA; POUND;
    NAME; STRING; VALUE; NUMBER; ESC; ESC_WITH_QUOTE; STRING_INTERNAL_WITH_QUOTES; STRING_INTERNAL;
    VALUE_INTERNAL; LBRACE_OR_VALUE; WS; STRINGDEF_OR_PREAMBLE_OR_TYPE;
}
{
public:
    ParsedBibFile* parsedFile = nullptr;
    qenbib::Entry* currentEntry = nullptr;
    std::list<qenbib::ValuePart> parts;

    // Switches the command lexer between '{' as a delimiter (false) and '{' starting a braced
    // value (true), for every token not yet read.
    void setBraceStartsValue(bool startsValue);
    // Appends a part to the value being read.
    void addPart(qenbib::ValuePartType type, const std::string& content);

private:
    // Stores the entry of the given TYPE token and key in the File and makes it current.
    void beginEntry(const antlr::RefToken& type, const std::string& key);
    // Gives the current entry the comment gathered before it.
    void endEntry();
    // Stores the value just read as field `name` of the current entry, unless it repeats.
    void storeField(const std::string& name, int line);
    // Defines the macro `name` as the value just read.
    void defineMacro(const std::string& name);
    // Adds the value just read to the preamble as a new component.
    void storePreamble();
    // Warns when the macro named by the NAME token is not defined so far.
    void checkMacro(const antlr::RefToken& name);
}

parse
    : { setBraceStartsValue(false); }
      ( stringdef | preamble | entry )
    ;

entry
{ std::string k; }
    : t:TYPE
      ( LPARENTHESIS k=key COMA { setBraceStartsValue(true); beginEntry(t, k); } fields RPARENTHESIS
      | LBRACE k=key COMA { setBraceStartsValue(true); beginEntry(t, k); } fields RBRACE
      )
      { endEntry(); }
    ;

stringdef
{ std::string name; }
    : STRINGDEF
      ( LPARENTHESIS { setBraceStartsValue(true); } name=id EQUAL fieldValue RPARENTHESIS
      | LBRACE { setBraceStartsValue(true); } name=id EQUAL fieldValue RBRACE
      )
      { defineMacro(name); }
    ;

preamble
    : PREAMBLE
      ( LPARENTHESIS { setBraceStartsValue(true); } fieldValue RPARENTHESIS
      | LBRACE { setBraceStartsValue(true); } fieldValue RBRACE
      )
      { storePreamble(); }
    ;

key returns [std::string text]
    : n:NAME { text = n->getText(); }
    | d:NUMBER { text = d->getText(); }
    ;

id returns [std::string text]
    : n:NAME { text = n->getText(); }
    ;

fields
    : field ( COMA field )* ( COMA )?
    ;

field
{ std::string name; }
    : name=id e:EQUAL fieldValue { storeField(name, e->getLine()); }
    ;

fieldValue
    : { parts.clear(); } fieldValuePart ( POUND fieldValuePart )*
    ;

fieldValuePart
    : v:VALUE { addPart(qenbib::Braced, v->getText()); }
    | s:STRING { addPart(qenbib::Quoted, s->getText()); }
    | d:NUMBER { addPart(qenbib::Number, d->getText()); }
    | n:NAME { addPart(qenbib::StringName, n->getText()); checkMacro(n); }
    ;

class bibcommandlexer extends Lexer;
options {
    k = 1;
    caseSensitive = false;
    charVocabulary = '\3'..'\377';
    defaultErrorHandler = false;
}
{
public:
    ParsedBibFile* parsedFile = nullptr;
    // When true, a '{' starts a braced value (VALUE); when false it is a delimiter (LBRACE).
    bool braceStartsValue = false;

private:
    // Ends the command at its closing delimiter: '{' is a delimiter again, and the top-level
    // lexer is selected.
    void closeCommand();
    // Applies the quote compliance level to an escaped double quote just read.
    void checkQuoteCompliance();
    // The text of a braced value without its outer braces.
    static std::string braceContent(const antlr::RefToken& value);
}

POUND : '#' ;

LPARENTHESIS : '(' ;

RPARENTHESIS : ')' { closeCommand(); } ;

RBRACE : '}' { closeCommand(); } ;

COMA : ',' ;

EQUAL : '=' ;

NAME
    : ('a'..'z') ( 'a'..'z' | '0'..'9' | '_' | '-' | '\'' | ':' | '.' | '+' )*
    ;

NUMBER : ( '0'..'9' )+ ;

STRING : '"'! STRING_INTERNAL '"'! ;

LBRACE_OR_VALUE
    : { braceStartsValue }? v:VALUE { $setText(braceContent(v)); $setType(VALUE); }
    | LBRACE { $setType(LBRACE); }
    ;

WS
    : ( ' ' | '\t' | '\n' { newline(); } | "\r\n" { newline(); } )
      { $setType(antlr::Token::SKIP); }
    ;

STRINGDEF_OR_PREAMBLE_OR_TYPE
    : ("@string") => STRINGDEF { $setType(STRINGDEF); }
    | ("@preamble") => PREAMBLE { $setType(PREAMBLE); }
    | TYPE { $setType(TYPE); }
    ;

protected ESC
    : '\\' ( ~('\n' | '"') | '"' { checkQuoteCompliance(); } )
    ;

// A backslash and any character but a line feed; also the test for an escape in both loops.
protected ESC_WITH_QUOTE
    : '\\' ( ~('\n' | '"') | '"' )
    ;

// Inside braces within a quoted value: double quotes are plain text, braces nest.
protected STRING_INTERNAL_WITH_QUOTES
    : ( ( ESC_WITH_QUOTE ) => ESC_WITH_QUOTE
      | ( '\n' | "\\\n" | '\r' ) { newline(); }
      | ~('\n' | '\r' | '\\' | '{' | '}')
      | '{' STRING_INTERNAL_WITH_QUOTES '}'
      )*
    ;

protected STRING_INTERNAL
    : ( ( ESC_WITH_QUOTE ) => ESC
      | ( '\n' | "\\\n" | '\r' ) { newline(); }
      | ~('\n' | '\r' | '"' | '\\' | '{' | '}')
      | '{' STRING_INTERNAL_WITH_QUOTES '}'
      )*
    ;

protected LBRACE : '{' ;

protected VALUE_INTERNAL
    : ( '\n' { newline(); } | VALUE | ~('\n' | '{' | '}') )*
    ;

protected VALUE : '{' VALUE_INTERNAL '}' ;

protected TYPE : '@'! ( 'a'..'z' )+ ;

protected STRINGDEF : "@string" ;

protected PREAMBLE : "@preamble" ;
