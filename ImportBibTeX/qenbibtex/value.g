// The value grammar: scans and parses the text of one field value into the qenbib::Text model.
// Words are separated by white space and made of characters, brace groups (which nest) and
// backslash commands. The parser can cut words at a split word (WordSplitter, in
// valuescanner.cpp). Text::readFrom reads valid values with the direct scanner of
// valuescanner.cpp, which builds the same Text; these classes report the errors.
header {
#include "value.h"
#include "valuescanner.h"

#include <memory>
#include <string>
#include <vector>
}

options {
    language = "Cpp";
}

class valueparser extends Parser;
options {
    k = 2;
    buildAST = false;
    defaultErrorHandler = false;
}
tokens {
    WS; LETTER; LBRACE; RBRACE; TOKEN;
}
{
public:
    /// Cuts every word parsed from now on at each occurrence of `word`; an empty `word` stops
    /// the cutting. Throws std::invalid_argument when `word` is not a valid text or holds more
    /// than one word.
    void setSplitWord(std::string word) { splitter_.set(word); }
    /// Makes `text` (not owned) the text that receives the words parsed next.
    void pushText(qenbib::Text* text) { texts_.push_back(text); }

private:
    void addWord(std::unique_ptr<qenbib::Word> w) { splitter_.addTo(*texts_.back(), std::move(w)); }
    // Throws a recognition error at `brace` when the group it opens is nested deeper than
    // maxBraceDepth.
    void checkDepth(antlr::RefToken brace);
    void openGroup(qenbib::Word& w);
    void closeGroup() { texts_.pop_back(); }

    std::vector<qenbib::Text*> texts_;
    qenbib::detail::WordSplitter splitter_;
}

parse
    : ( text )? EOF
    ;

text
    : ( WS )? word ( WS ( word )? )*
    ;

word
{ auto w = std::make_unique<qenbib::Word>(); }
    : ( letter[*w] )+ { addWord(std::move(w)); }
    ;

letter[qenbib::Word& w]
    : l:LETTER { w.add(new qenbib::SingleLetter(l->getText()[0])); }
    | t:TOKEN { w.add(new qenbib::TokenLetter(t->getText())); }
    | b:LBRACE { checkDepth(b); openGroup(w); } text { closeGroup(); } RBRACE
    | e:LBRACE { checkDepth(e); } RBRACE { w.add(new qenbib::PseudoLetter); }
    ;

class valuelexer extends Lexer;
options {
    k = 2;
    caseSensitive = false;
    caseSensitiveLiterals = true;
    testLiterals = true;
    charVocabulary = '\u0000'..'\u00FF';
    defaultErrorHandler = false;
}

// A carriage return counts only as the first half of a CR LF line end.
WS
    : ( ' ' | '\t' | '\n' { newline(); } | '\r' '\n' { newline(); } )+
    ;

LBRACE
    : '{'
    ;

RBRACE
    : '}'
    ;

// The name of a command: letters and digits, or one symbol of the letter set. The text of the
// token leaves out the backslash.
TOKEN
    : '\\'! ( ( '0'..'9' | 'a'..'z' )+
            | ~( '\u0000'..'\u0002' | '\t' | '\n' | '\r' | ' ' | '{' | '}' | '0'..'9' | 'a'..'z' ) )
    ;

// Any other character, 8-bit bytes included; a backslash not followed by a letter-set
// character stands for itself.
LETTER
    : ~( '\u0000'..'\u0002' | '\t' | '\n' | '\r' | ' ' | '{' | '}' )
    ;
