// The top-level lexer: free text as COMMENT tokens, taken a run of characters at a time, and
// the hand-over to the command lexer at each '@' that starts a command.
#include "bibfilelexer.hpp"

#include <antlr/CharStreamIOException.hpp>
#include <antlr/NoViableAltForCharException.hpp>
#include <antlr/TokenStreamIOException.hpp>
#include <antlr/TokenStreamRecognitionException.hpp>
#include <antlr/TokenStreamSelector.hpp>

namespace {

// Comment text runs up to '@' (the tab and line feed, counted apart, also end a run).
constexpr qenbib::StopSet<'@'> commentStops;

constexpr char comment[] = "comment";
constexpr std::size_t commentLength = sizeof comment - 1;

} // namespace

void bibfilelexer::lex() {
    startToken();
    try {
        int c = peek();
        if (c == '@')
            mARROBAS_OR_COMMENT(true);
        else if (c >= 3)
            mCOMMENT(true);
        else if (c == EOF_CHAR) {
            uponEOF();
            finishToken(antlr::Token::EOF_TYPE, 0);
        } else
            noViableAlt();
    } catch (antlr::RecognitionException& e) {
        throw antlr::TokenStreamRecognitionException(e);
    } catch (antlr::CharStreamIOException& e) {
        throw antlr::TokenStreamIOException(e.io);
    } catch (antlr::CharStreamException& e) {
        throw antlr::TokenStreamException(e.getMessage());
    }
}

void bibfilelexer::mCOMMENT(bool createToken) {
    std::string::size_type begin = text.size();
    for (;;) {
        takeRun(commentStops);
        int c = peek();
        if (c == '\n')
            takeNewline();
        else if (c == '\t')
            take();
        else
            break;
    }
    if (text.size() == begin) // every character taken is in the text
        noViableAlt();
    endRule(createToken, COMMENT, begin);
}

void bibfilelexer::mARROBAS_OR_COMMENT(bool createToken) {
    std::string::size_type begin = text.size();
    int type;
    // "@comment" is a comment only as a whole word: "@commentary" starts an entry. As in
    // BibTeX, white space may stand between the '@' and the word.
    if (peek() == '@' && startsWithWord(comment, commentLength, 1 + blanksAt(1))) {
        mARROBASCOMMENT(false);
        type = COMMENT;
    } else if (peek() == '@') {
        // The '@' is in the buffer now, so matching it reads nothing and `at` stays valid.
        const unsigned char* at = input_->next();
        mARROBAS(false);
        input_->moveTo(at);
        type = ARROBAS;
    } else {
        noViableAlt();
    }
    endRule(createToken, type, begin);
}

void bibfilelexer::mARROBASCOMMENT(bool createToken) {
    std::string::size_type begin = text.size();
    matchChar('@');
    for (int c = peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = peek()) {
        if (c == '\n')
            takeNewline();
        else
            take();
    }
    matchWord(comment);
    endRule(createToken, ARROBASCOMMENT, begin);
}

void bibfilelexer::mARROBAS(bool createToken) {
    std::string::size_type begin = text.size();
    matchChar('@');
    if (commandStream_ == nullptr)
        commandStream_ = parsedFile->selector->getStream("cmnd");
    parsedFile->selector->push(commandStream_);
    endRule(createToken, ARROBAS, begin);
}
