// One '@' command of a .bib file: an entry, @string or @preamble. The tokens come from the
// hand-written bibcommandlexer (bibcommandlexer.hpp), which reads from the input state of the
// top-level lexer and hands control back to it at the closing ')' or '}'; the parser stores
// what it reads in the File of the shared ParsedBibFile.

header "post_include_hpp" {
#include "biblexer.h"
#include "entry.h"
#include "parsedbibfile.h"

class bibcommandlexer;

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

    // Reads the tokens of the command straight from `stream`, the current stream of the
    // selector under the shared token buffer, which must hold no token that is not consumed.
    // Since the command ends at its closing token and no rule looks beyond it, the buffer is
    // then again in step for the top-level parser. Without this, the tokens come through the
    // token buffer.
    // `lexer` is the stream when it is the command lexer, else null.
    void readTokensFrom(antlr::TokenStream& stream, bibcommandlexer* lexer);
    // (The generated members carry no `override`, so these do not either.)
    int LA(unsigned int i);
    antlr::RefToken LT(unsigned int i);
    void consume();
    using LLkParser::match;
    void match(int type);

private:
    // The text of a token, read in place.
    const std::string& textOf(const antlr::RefToken& token);
    // Stores the entry of the given TYPE token and key in the File and makes it current.
    void beginEntry(const antlr::RefToken& type, const std::string& key);
    // Gives the current entry the comment gathered before it.
    void endEntry();
    // Stores the value just read as field `name` of the current entry, unless it repeats; the
    // EQUAL token gives its place.
    void storeField(const std::string& name, const antlr::RefToken& equal);
    // Defines the macro `name` as the value just read, by the @string of the STRINGDEF token.
    void defineMacro(const antlr::RefToken& command, const std::string& name);
    // Adds the value just read to the preamble as a new component.
    void storePreamble();
    // Warns when the macro named by the NAME token is not defined so far (nor predefined).
    void checkMacro(const antlr::RefToken& name);
    // Empties `parts`, keeping its nodes for the next value.
    void clearParts();

    std::list<qenbib::ValuePart> spareParts_;
    std::size_t partsMacroText_ = 0; // the length of the macro texts that `parts` names
    std::string spareText_;
    qenbib::DirectTokens direct_;
    antlr::TokenStream* directStream_ = nullptr;
    bibcommandlexer* directLexer_ = nullptr;
}

parse
    : { setBraceStartsValue(false); }
      ( stringdef | preamble | entry )
    ;

entry
{ std::string k; }
    : t:TYPE
      ( LPARENTHESIS k=key entryBody[t, k] RPARENTHESIS
      | LBRACE k=key entryBody[t, k] RBRACE
      )
      { endEntry(); }
    ;

// After the key, a comma and the fields, or the comma alone, or nothing: "@index{mineral}"
// is an entry without fields.
entryBody[const antlr::RefToken& type, const std::string& k]
    : COMA { setBraceStartsValue(true); beginEntry(type, k); } ( fields )?
    | { beginEntry(type, k); }
    ;

stringdef
{ std::string name; }
    : s:STRINGDEF
      ( LPARENTHESIS { setBraceStartsValue(true); } name=id EQUAL fieldValue RPARENTHESIS
      | LBRACE { setBraceStartsValue(true); } name=id EQUAL fieldValue RBRACE
      )
      { defineMacro(s, name); }
    ;

preamble
    : PREAMBLE
      ( LPARENTHESIS { setBraceStartsValue(true); } fieldValue RPARENTHESIS
      | LBRACE { setBraceStartsValue(true); } fieldValue RBRACE
      )
      { storePreamble(); }
    ;

key returns [std::string text]
    : n:NAME { text = textOf(n); }
    | d:NUMBER { text = textOf(d); }
    ;

id returns [std::string text]
    : n:NAME { text = textOf(n); }
    ;

fields
    : field ( COMA field )* ( COMA )?
    ;

field
{ std::string name; }
    : name=id e:EQUAL fieldValue { storeField(name, e); }
    ;

fieldValue
    : { clearParts(); } fieldValuePart ( POUND fieldValuePart )*
    ;

fieldValuePart
    : v:VALUE { addPart(qenbib::Braced, textOf(v)); }
    | s:STRING { addPart(qenbib::Quoted, textOf(s)); }
    | d:NUMBER { addPart(qenbib::Number, textOf(d)); }
    | n:NAME { addPart(qenbib::StringName, textOf(n)); checkMacro(n); }
    ;
