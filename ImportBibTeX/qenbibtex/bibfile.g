// The top level of a .bib file: free text between commands becomes comment text, and each '@'
// that starts a command hands the command over to the command lexer and parser (bibcommand.g).

header "post_include_hpp" {
#include "parsedbibfile.h"
}

header "post_include_cpp" {
#include <antlr/TokenStreamSelector.hpp>
}

options {
    language = "Cpp";
    genHashLines = false;
}

class bibfileparser extends Parser;
options {
    k = 1;
    defaultErrorHandler = false;
    buildAST = false;
}
tokens {
    COMMENT; ARROBAS; ARROBASCOMMENT; ARROBAS_OR_COMMENT;
}
{
public:
    ParsedBibFile* parsedFile = nullptr;

private:
    // Reads the command that starts at the ARROBAS just matched, with a command parser on
    // this parser's input state.
    void readCommand();
    // Gives the File the comment text left at the end of input.
    void finishFile();
}

parse
    : ( bibcommand | comment )* EOF { finishFile(); }
    ;

comment
    : c:COMMENT { parsedFile->addToCurrentComment(c->getText()); }
    ;

bibcommand
    : ARROBAS { readCommand(); }
    ;

class bibfilelexer extends Lexer;
options {
    k = 1;
    caseSensitive = false;
    charVocabulary = '\3'..'\377';
    defaultErrorHandler = false;
}
{
public:
    ParsedBibFile* parsedFile = nullptr;
}

COMMENT
    : ( ~('\n' | '@') | '\n' { newline(); } )+
    ;

// "@comment" (no word boundary needed) is comment text; any other '@' is unread, so that the
// command lexer, now selected, reads the command from its '@'.
ARROBAS_OR_COMMENT
{ unsigned int start = mark(); }
    : ( ("@comment") => ARROBASCOMMENT { commit(); $setType(COMMENT); }
      | ('@') => ARROBAS { rewind(start); $setType(ARROBAS); }
      )
    ;

protected ARROBAS
    : '@' { parsedFile->selector->push("cmnd"); }
    ;

protected ARROBASCOMMENT
    : "@comment"
    ;
