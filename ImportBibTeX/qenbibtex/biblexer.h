// What the two hand-written lexers of the reader share: the scanner base that reads the block
// input buffer in place, counts lines and columns as the ANTLR scanner does, and hands out
// tokens from a small pool; and the token type whose text the parsers read without a copy.
#pragma once

#include "blockinputbuffer.h"

// GCC 12 at -O3 reports a false -Wrestrict inside the string code that the scanner's inline
// append pulls in; the header is the runtime's, so the report is silenced for it alone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include <antlr/CharScanner.hpp>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <antlr/CommonToken.hpp>
#include <antlr/LLkParser.hpp>
#include <antlr/LexerSharedInputState.hpp>

#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstddef>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qenbib {

/// The tokens of the reader's lexers: an ANTLR CommonToken whose text can be read and written
/// in place.
class BibToken final : public antlr::CommonToken {
public:
    const std::string& textRef() const { return text; }
    void place(int type, int atLine, int atColumn) {
        setType(type);
        line = atLine;
        col = atColumn;
    }
    void assignText(const std::string& from, std::size_t begin) {
        if (begin == 0)
            text = from;
        else
            text.assign(from, begin);
    }
};

/// The text of `token` without a copy when it is a BibToken; other tokens' text is copied into
/// `spare`, which the result then refers to.
const std::string& tokenText(const antlr::RefToken& token, std::string& spare);

/// A set of characters, one flag per byte value, for scanning runs of characters in place.
using CharClass = std::array<bool, 256>;

/// The characters that end a run for takeRun: the given ones, and always the tab and the line
/// feed (which count columns and lines differently) and the codes 0, 1 and 2 (outside the
/// lexers' vocabulary).
constexpr CharClass stopsOf(std::string_view characters) {
    CharClass stops{};
    stops[0] = stops[1] = stops[2] = true;
    stops['\t'] = stops['\n'] = true;
    for (char c : characters)
        stops[static_cast<unsigned char>(c)] = true;
    return stops;
}

/// The stops of a run as the few characters they are, `Characters` and those that stopsOf
/// always adds, found sixteen bytes at a time where the processor compares them so (SSE2, on
/// every x86-64), a byte at a time through `table` elsewhere and at the end of the input.
template <unsigned char... Characters> struct StopSet {
    static constexpr char characters[] = {static_cast<char>(Characters)...};
    static constexpr CharClass table = stopsOf(std::string_view(characters, sizeof characters));

    /// The first stop in [p, end), or `end`.
    static const unsigned char* find(const unsigned char* p, const unsigned char* end) {
#ifdef __SSE2__
        for (; end - p >= 16; p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // The codes 0 to 2 are the bytes that their minimum with 2 leaves as they are.
            __m128i hits = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(2)), v);
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
            ((hits = _mm_or_si128(hits,
                                  _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(Characters))))),
             ...);
            if (const int mask = _mm_movemask_epi8(hits))
                return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
#endif
        while (p != end && !table[*p])
            ++p;
        return p;
    }
};

/// The base of bibfilelexer and bibcommandlexer: an antlr::CharScanner, case-insensitive, whose
/// input is a BlockInputBuffer. Its helpers consume characters exactly as the scanner's match
/// and consume do: the text gets each character as written, a tab moves the column to the next
/// tab stop and any other character moves it by one; lookahead decisions compare characters
/// folded to lower case.
class BibLexer : public antlr::CharScanner {
public:
    /// Reads `input` through a BlockInputBuffer of its own.
    explicit BibLexer(std::istream& input);
    /// Reads `input`, directly when it is a BlockInputBuffer, otherwise through one of its own.
    explicit BibLexer(antlr::InputBuffer& input);
    /// Shares `state` with the lexer that made it; its input must be a BlockInputBuffer.
    explicit BibLexer(const antlr::LexerSharedInputState& state);
    ~BibLexer() override;

    void setInputState(antlr::LexerSharedInputState state) override;

    /// The next token, which lex() reads.
    antlr::RefToken nextToken() override {
        tokenless_ = false;
        lex();
        return _returnToken;
    }
    /// Reads the next token as lex() does, but makes no token object: returns its type and
    /// leaves its text as tokenText() and its place as tokenLine() and tokenColumn().
    int scan() {
        tokenless_ = true;
        lex();
        return lastType_;
    }
    /// scan() on `lexer`, whose class `Final` is its own, calling its lex() directly.
    template <class Final> static int scan(Final& lexer) {
        lexer.tokenless_ = true;
        lexer.Final::lex();
        return lexer.lastType_;
    }
    /// The text of the token just scanned, valid until the next is read.
    const std::string& tokenText() const { return text; }
    /// Swaps the text of the token just scanned with `other`, so that a huge text moves out
    /// rather than being copied; what the lexer gets instead is cleared when the next token
    /// starts.
    void swapTokenText(std::string& other) { text.swap(other); }
    int tokenLine() const { return state_->tokenStartLine; }
    int tokenColumn() const { return state_->tokenStartColumn; }
    /// Reads the next token, leaving it as the return token.
    virtual void lex() = 0;
    /// The token read last, and its type.
    const antlr::RefToken& returnToken() const { return _returnToken; }
    int lastTokenType() const { return lastType_; }

protected:
    /// A token of `type` at the start of the current token, from the pool.
    antlr::RefToken makeToken(int type) override;
    /// makeToken(type) with the text from `begin` of the current text, left as the return token.
    void finishToken(int type, std::string::size_type begin) {
        lastType_ = type;
        if (!tokenless_)
            makeReturnToken(type, begin);
    }

    /// The end of a rule that matched from `begin` of the current text: with `createToken`, its
    /// token of `type` is the return token; without, there is none.
    void endRule(bool createToken, int type, std::string::size_type begin) {
        if (createToken)
            finishToken(type, begin);
        else if (!tokenless_)
            _returnToken = antlr::nullToken;
    }

    /// Lower case of the character `c` (or EOF), as the scanner's case-insensitive lookahead.
    static int fold(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
    /// The character `offset` places ahead, as written, or EOF.
    int peek(std::size_t offset = 0) {
        input_->ensure(offset + 1);
        return input_->at(offset);
    }
    /// Whether the input continues with `word` (lower case), compared case-insensitively.
    bool startsWith(const char* word, std::size_t length);
    /// Whether the input continues, `offset` characters ahead, with the whole word `word` (lower
    /// case, compared case-insensitively), which no name character follows.
    bool startsWithWord(const char* word, std::size_t length, std::size_t offset);
    /// The number of white space characters (space, tab, line feed, carriage return) that stand
    /// `offset` characters ahead.
    std::size_t blanksAt(std::size_t offset);

    /// Consumes the next character, which must not be the end of input.
    void take() {
        int c = *input_->next();
        input_->advance(1);
        text.push_back(static_cast<char>(c));
        count(c);
    }
    /// Consumes the next character, without adding it to the text.
    void skip() {
        int c = *input_->next();
        input_->advance(1);
        count(c);
    }
    /// Moves the column past `c`: to the next tab stop for a tab, by one for any other.
    void count(int c) {
        if (c == '\t')
            tab();
        else
            ++state_->column;
    }
    /// Consumes a line feed just read and counts a new line.
    void takeNewline() {
        take();
        newline();
    }
    /// Consumes the longest run of characters outside `stops` (made by stopsOf).
    void takeRun(const CharClass& stops) {
        for (;;) {
            const unsigned char* start = input_->next();
            const unsigned char* end = input_->end();
            const unsigned char* p = start;
            while (p != end && !stops[*p])
                ++p;
            consumeRun(start, p);
            if (p != end || input_->ensure(1) == 0)
                return;
        }
    }
    /// The same for the characters of a StopSet.
    template <unsigned char... Characters> void takeRun(StopSet<Characters...>) {
        for (;;) {
            const unsigned char* start = input_->next();
            const unsigned char* end = input_->end();
            const unsigned char* p = StopSet<Characters...>::find(start, end);
            consumeRun(start, p);
            if (p != end || input_->ensure(1) == 0)
                return;
        }
    }

public:
    /// Consumes the input up to the next `stop` character or the end, counting lines and
    /// columns as the characters were taken, without adding them to the text.
    void skipTo(char stop);

protected:
    /// The scanner's match of one character, of a range, and of a lower-case word.
    void matchChar(int c);
    void matchRangeOf(int low, int high);
    void matchWord(const char* word);
    /// Throws the scanner's mismatch for the next character where `expected` was due.
    [[noreturn]] void mismatch(int expected);
    /// Throws NoViableAltForCharException for the next character, at the current position.
    [[noreturn]] void noViableAlt();

    int& line() { return state_->line; }
    int& column() { return state_->column; }
    void startToken() {
        text.clear();
        state_->tokenStartLine = state_->line;
        state_->tokenStartColumn = state_->column;
    }

    BlockInputBuffer* input_ = nullptr;
    // The shared input state itself, for the counts read and written at every character.
    antlr::LexerInputState* state_ = nullptr;

private:
    void bindInput();
    // The return token of finishToken, from the pool.
    void makeReturnToken(int type, std::string::size_type begin);
    // Consumes the characters from next() up to `to`, none of which is a tab or a line feed.
    void consumeRun(const unsigned char* from, const unsigned char* to) {
        const auto count = static_cast<std::size_t>(to - from);
        text.append(reinterpret_cast<const char*>(from), count);
        state_->column += static_cast<int>(count);
        input_->moveTo(to);
    }
    // The next token of the pool, free for a new use.
    BibToken& pooledToken() {
        if (++poolNext_ >= pool_.size())
            poolNext_ = 0;
        if (pool_.empty() || poolCounts_[poolNext_]->count != 1)
            growPool();
        return *static_cast<BibToken*>(pool_[poolNext_].get());
    }
    // Adds tokens to the pool where the next one is taken.
    void growPool();

    // The pool's tokens, each held once here, and their reference counts.
    std::vector<antlr::RefToken> pool_;
    std::vector<antlr::TokenRef*> poolCounts_;
    std::size_t poolNext_ = 0;
    int lastType_ = antlr::Token::INVALID_TYPE;
    bool tokenless_ = false; // scan() reads without making token objects
};

/// One token read ahead by a parser: its type, place and text, and the token object itself
/// when it came from a token stream (a lexer read without tokens makes none).
class Lookahead {
public:
    Lookahead() = default;
    Lookahead(const Lookahead&) = delete;
    Lookahead& operator=(const Lookahead&) = delete;

    int type = antlr::Token::INVALID_TYPE;
    int line = 0;
    int column = 0;
    antlr::RefToken token;

    const std::string& text() const { return *text_; }
    /// The text is `text`, kept elsewhere.
    void textAt(const std::string& text) { text_ = &text; }
    /// The text is a copy of `text`, kept here.
    void copyText(const std::string& text) {
        own_ = text;
        text_ = &own_;
    }
    /// Whether the text is kept elsewhere.
    bool textElsewhere() const { return text_ != &own_; }

private:
    const std::string* text_ = &own_;
    std::string own_;
};

/// Up to two tokens read for a parser, as the parser's token buffer would read them: only when
/// a rule asks for them, and dropped in order when consumed. They come straight from one of the
/// reader's lexers of class `Lexer`, which then makes no token objects (the text of the token
/// read last stays in the lexer until the next one is read), or else from any token stream.
template <class Lexer> class TokenReader {
public:
    /// Reads from `stream` from now on, with no token read ahead, straight from it when it is a
    /// `Lexer`.
    void readFrom(antlr::TokenStream& stream) { readFrom(stream, dynamic_cast<Lexer*>(&stream)); }
    /// The same, `lexer` being the stream when it is a `Lexer`, else null.
    void readFrom(antlr::TokenStream& stream, Lexer* lexer) {
        stream_ = &stream;
        lexer_ = lexer;
        first_ = count_ = 0;
    }
    bool active() const { return stream_ != nullptr; }
    /// The lexer read straight from, or null.
    Lexer* lexer() const { return lexer_; }

    /// The `i`-th token ahead (1 or 2), and its type.
    Lookahead& ahead(unsigned int i) {
        if (count_ < i) {
            if (count_ == 0 && i == 1 && lexer_ != nullptr)
                scanInto(slots_[first_]);
            else
                fetch(i);
        }
        return slots_[(first_ + i - 1) & 1];
    }
    int type(unsigned int i) { return ahead(i).type; }
    /// The `i`-th token ahead as a token object: the stream's own, or one made now with the
    /// type, place and text read.
    antlr::RefToken token(unsigned int i) {
        Lookahead& next = ahead(i);
        if (lexer_ == nullptr)
            return next.token;
        auto* made = new BibToken;
        made->place(next.type, next.line, next.column);
        made->assignText(next.text(), 0);
        return antlr::RefToken(made);
    }
    /// Puts the text of `slot`, a token read ahead, into `into`, moved out of the lexer when it
    /// still holds it (what `into` held is dropped), and makes `into` the slot's text.
    void takeText(Lookahead& slot, std::string& into) {
        if (lexer_ != nullptr && &slot.text() == &lexer_->tokenText())
            lexer_->swapTokenText(into);
        else
            into = slot.text();
        slot.textAt(into);
    }
    /// Gives back the room of the text of `slot`, a token read ahead, when the lexer holds it,
    /// as for a huge text once copied; the slot's text is empty from then on.
    void dropText(Lookahead& slot) {
        if (lexer_ == nullptr || &slot.text() != &lexer_->tokenText())
            return;
        std::string none;
        lexer_->swapTokenText(none);
        slot.copyText(std::string());
    }
    /// Drops the next token; as the token buffer, a consume with none read drops nothing.
    void consume() {
        if (count_ == 0)
            return;
        first_ ^= 1;
        --count_;
    }

private:
    // Reads the next token straight from the lexer into `slot`, the first free one.
    void scanInto(Lookahead& slot) {
        slot.type = BibLexer::scan(*lexer_);
        slot.textAt(lexer_->tokenText());
        slot.line = lexer_->tokenLine();
        slot.column = lexer_->tokenColumn();
        ++count_;
    }
    void fetch(unsigned int count) {
        if (count > 2)
            throw std::out_of_range("the reader's parsers look at most two tokens ahead");
        while (count_ < count) {
            Lookahead& slot = slots_[(first_ + count_) & 1];
            if (lexer_ != nullptr) {
                // The token before, still ahead, keeps its text.
                Lookahead& before = slots_[(first_ + count_ + 1) & 1];
                if (count_ == 1 && before.textElsewhere())
                    before.copyText(before.text());
                scanInto(slot);
            } else {
                slot.token = stream_->nextToken();
                slot.type = slot.token->getType();
                slot.line = slot.token->getLine();
                slot.column = slot.token->getColumn();
                std::string spare;
                slot.copyText(tokenText(slot.token, spare));
                ++count_;
            }
        }
    }

    antlr::TokenStream* stream_ = nullptr;
    Lexer* lexer_ = nullptr;
    Lookahead slots_[2];
    unsigned int first_ = 0;
    unsigned int count_ = 0;
};

/// The characters of an identifier after its first: entry types, field names and macro names.
/// They are BibTeX's legal identifier characters (every printable ASCII character but
/// `"#%'(),={}` and the space), the apostrophe, which names here have always taken, and every
/// byte from 0x80 up, so that UTF-8 text reads as written. The first character of a name is a
/// letter or a byte from 0x80 up.
constexpr CharClass nameCharacters = [] {
    CharClass name{};
    for (int c = 0x21; c <= 0x7e; ++c)
        name[c] = true;
    for (char c : std::string_view("\"#%(),={}"))
        name[static_cast<unsigned char>(c)] = false;
    for (int c = 0x80; c <= 0xff; ++c)
        name[c] = true;
    return name;
}();

/// Whether `c` (a character or EOF) is one of the nameCharacters.
constexpr bool isNameCharacter(int c) {
    return c >= 0 && c <= 0xff && nameCharacters[static_cast<unsigned char>(c)];
}

/// Whether `c` (a character or EOF) may start a name: a letter of either case, or a byte from
/// 0x80 up.
constexpr bool startsName(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0x80 && c <= 0xff);
}

} // namespace qenbib
