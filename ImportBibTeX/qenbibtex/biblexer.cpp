// The scanner base of the reader's lexers: input binding, character consumption with line and
// column counting, the scanner's mismatch errors, and the token pool.
#include "biblexer.h"

#include <antlr/MismatchedCharException.hpp>
#include <antlr/NoViableAltForCharException.hpp>
#include <antlr/TokenRefCount.hpp>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <typeinfo>

namespace qenbib {

const std::string& tokenText(const antlr::RefToken& token, std::string& spare) {
    const antlr::Token* plain = token.get();
    if (typeid(*plain) == typeid(BibToken))
        return static_cast<const BibToken*>(plain)->textRef();
    spare = plain->getText();
    return spare;
}

namespace {

// The input state for a lexer reading `input`: the buffer itself when it reads in blocks,
// otherwise a block buffer over it that the state owns.
antlr::LexerSharedInputState stateOn(antlr::InputBuffer& input) {
    if (dynamic_cast<BlockInputBuffer*>(&input) != nullptr)
        return antlr::LexerSharedInputState(new antlr::LexerInputState(input));
    return antlr::LexerSharedInputState(new antlr::LexerInputState(new BlockInputBuffer(input)));
}

} // namespace

BibLexer::BibLexer(std::istream& input)
    : antlr::CharScanner(new BlockInputBuffer(input, std::string()), false) {
    bindInput();
}

BibLexer::BibLexer(antlr::InputBuffer& input) : antlr::CharScanner(stateOn(input), false) {
    bindInput();
}

BibLexer::BibLexer(const antlr::LexerSharedInputState& state) : antlr::CharScanner(state, false) {
    bindInput();
}

// Tokens still held elsewhere live on until their last holder lets them go.
BibLexer::~BibLexer() = default;

void BibLexer::setInputState(antlr::LexerSharedInputState state) {
    antlr::CharScanner::setInputState(state);
    bindInput();
}

void BibLexer::bindInput() {
    state_ = inputState.get();
    input_ = dynamic_cast<BlockInputBuffer*>(&state_->getInput());
    if (input_ == nullptr)
        throw std::invalid_argument("the reader's lexers read a BlockInputBuffer");
}

// The pool keeps one reference to each of its tokens, in the order they were first handed out;
// a token that nobody else holds any more is handed out again. The parsers' token buffer lets
// go of consumed tokens in batches of a few thousand, oldest first, so the pool grows (by
// doubling, new tokens placed where the next one is taken) until the next token in turn is
// always free.
void BibLexer::growPool() {
    std::size_t added = std::max<std::size_t>(pool_.size(), 16);
    std::vector<antlr::RefToken> fresh;
    std::vector<antlr::TokenRef*> counts;
    fresh.reserve(added);
    counts.reserve(added);
    for (std::size_t i = 0; i < added; ++i) {
        fresh.emplace_back(new BibToken);
        counts.push_back(antlr::TokenRef::getRef(fresh.back().get()));
        counts.back()->decrement(); // getRef counted one more holder
    }
    auto at = static_cast<std::ptrdiff_t>(poolNext_);
    pool_.insert(pool_.begin() + at, fresh.begin(), fresh.end());
    poolCounts_.insert(poolCounts_.begin() + at, counts.begin(), counts.end());
}

void BibLexer::makeReturnToken(int type, std::string::size_type begin) {
    BibToken& token = pooledToken();
    token.place(type, state_->tokenStartLine, state_->tokenStartColumn);
    token.assignText(text, begin);
    _returnToken = pool_[poolNext_];
}

antlr::RefToken BibLexer::makeToken(int type) {
    pooledToken().place(type, inputState->tokenStartLine, inputState->tokenStartColumn);
    lastType_ = type;
    return pool_[poolNext_];
}

bool BibLexer::startsWith(const char* word, std::size_t length) {
    if (input_->ensure(length) < length)
        return false;
    const unsigned char* next = input_->next();
    for (std::size_t i = 0; i < length; ++i)
        if (fold(next[i]) != word[i])
            return false;
    return true;
}

bool BibLexer::startsWithWord(const char* word, std::size_t length, std::size_t offset) {
    if (input_->ensure(offset + length) < offset + length)
        return false;
    const unsigned char* next = input_->next() + offset;
    for (std::size_t i = 0; i < length; ++i)
        if (fold(next[i]) != word[i])
            return false;
    return !isNameCharacter(peek(offset + length));
}

std::size_t BibLexer::blanksAt(std::size_t offset) {
    std::size_t count = 0;
    for (;; ++count) {
        int c = peek(offset + count);
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return count;
    }
}

void BibLexer::skipTo(char stop) {
    const CharClass stops = stopsOf(std::string_view(&stop, 1));
    for (;;) {
        takeRun(stops);
        text.clear();
        int c = peek();
        if (c == EOF_CHAR || c == static_cast<unsigned char>(stop))
            return;
        if (c == '\n')
            takeNewline();
        else
            take(); // a tab, or a code 0 to 2
    }
}

void BibLexer::matchChar(int c) {
    if (fold(peek()) != c)
        mismatch(c);
    take();
}

void BibLexer::matchRangeOf(int low, int high) {
    int c = fold(peek());
    if (c < low || c > high)
        throw antlr::MismatchedCharException(c, low, high, false, this);
    take();
}

void BibLexer::matchWord(const char* word) {
    for (; *word != '\0'; ++word)
        matchChar(static_cast<unsigned char>(*word));
}

void BibLexer::mismatch(int expected) {
    throw antlr::MismatchedCharException(fold(peek()), expected, false, this);
}

void BibLexer::noViableAlt() {
    throw antlr::NoViableAltForCharException(fold(peek()), getFilename(), getLine(), getColumn());
}

} // namespace qenbib
