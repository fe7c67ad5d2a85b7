// The top level of a .bib file: free text between commands becomes comment text, and each '@'
// that starts a command hands the command over to the command lexer and parser (bibcommand.g).
// The tokens come from the hand-written bibfilelexer (bibfilelexer.hpp).

header "post_include_hpp" {
#include "biblexer.h"
#include "parsedbibfile.h"

class bibcommandlexer;
class bibcommandparser;

#include <string>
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

    // Reads the tokens straight from `stream`, the stream under this parser's token buffer,
    // before any token was read; the command parsers then read theirs straight from the
    // command lexer, and the buffer is not used. Without this, the tokens come through it.
    void readTokensFrom(antlr::TokenStream& stream);
    // (The generated members carry no `override`, so these do not either.)
    int LA(unsigned int i);
    antlr::RefToken LT(unsigned int i);
    void consume();
    // Reads the whole input. When the shared context reads on, a syntax error in the free text
    // (a character outside the vocabulary) or inside a command goes to its sink and the read
    // goes on at the next '@'.
    void readFile();

private:
    // The text of a token, read in place.
    const std::string& textOf(const antlr::RefToken& token);
    // Reads the command that starts at the ARROBAS just matched, with a command parser on
    // this parser's input state.
    void readCommand();
    // Gives the File the comment text left at the end of input.
    void finishFile();
    // After a syntax error inside `command`, reported: keeps what the command read (an entry
    // it began takes the comment gathered before it, any other command leaves the comment to
    // the next entry) and selects the top-level lexer at the next command.
    void recoverFromCommand(bibcommandparser& command);
    // Hands the syntax error with `message` at `line` and `column` to the context's sink.
    void reportSyntaxError(const std::string& message, int line, int column);

    std::string spareText_;
    qenbib::DirectTokens direct_;
    // The command lexer, found once among the selector's streams.
    antlr::TokenStream* commandStream_ = nullptr;
    bibcommandlexer* commandLexer_ = nullptr;
}

parse
    : ( bibcommand | comment )* EOF { finishFile(); }
    ;

comment
    : c:COMMENT { parsedFile->addToCurrentComment(textOf(c)); }
    ;

bibcommand
    : ARROBAS { readCommand(); }
    ;
