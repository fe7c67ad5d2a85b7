// The direct scanner of field values and the cutting of words at a split word.
//
// The scanner reads a value byte by byte, taking runs of plain characters at once, and follows
// the value grammar of value.g exactly: the same tokens (white space, braces, commands, single
// characters), the same words and groups, and it rejects exactly the values that the grammar
// rejects. It only says that a value is invalid: the caller then reads the value again with the
// generated valuelexer and valueparser, which report the error with its place and keep the words
// that were complete before it. Valid values, the bulk of every file, so never pay for a token
// object per character.
#include "valuescanner.h"

#include "base.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

namespace qenbib::detail {

namespace {

// What one byte is to the value scanner.
enum ByteClass : unsigned char {
    Plain,     // a character letter
    Space,     // white space: space, tab, line feed
    Return,    // carriage return: white space only as the first half of CR LF
    Open,      // '{'
    Close,     // '}'
    Backslash, // starts a command when a letter-set byte follows it, else a character letter
    Invalid,   // codes 0, 1 and 2, which belong to no token
};

struct ByteClasses {
    ByteClass of[256];
    constexpr ByteClasses() : of() {
        for (ByteClass& c : of)
            c = Plain;
        of[0] = of[1] = of[2] = Invalid;
        of[unsigned('\t')] = of[unsigned('\n')] = of[unsigned(' ')] = Space;
        of[unsigned('\r')] = Return;
        of[unsigned('{')] = Open;
        of[unsigned('}')] = Close;
        of[unsigned('\\')] = Backslash;
    }
};
constexpr ByteClasses byteClasses;

ByteClass classOf(unsigned char c) {
    return byteClasses.of[c];
}

// The letter set: every byte but 0 to 2, white space and the braces.
bool inLetterSet(unsigned char c) {
    const ByteClass k = classOf(c);
    return k == Plain || k == Backslash;
}

// A character of a command name, compared after case folding as the case-insensitive
// valuelexer compares it.
bool isNameChar(unsigned char c) {
    const int l = std::tolower(c);
    return (l >= '0' && l <= '9') || (l >= 'a' && l <= 'z');
}

// The bytes that continue a run of plain characters of an author word: plain, and not the comma
// that the author list cuts out. Computed from classOf once.
struct RunBytes {
    bool of[256];
    constexpr RunBytes() : of() {
        for (unsigned c = 0; c < 256; ++c)
            of[c] = byteClasses.of[c] == Plain && c != ',';
    }
};
constexpr RunBytes runBytes;

// Reads the non-empty `value` and reports its structure to `sink`:
// - beginWord(depth, follows): a word starts in the text at `depth` (0 is the value itself, 1 a
//   group in it, and so on); `follows` is true when that text already has a word;
// - letters(depth, p, n): the n bytes at p are character letters of the word;
// - command(depth, name, n): a command letter named by the n bytes at `name`;
// - openGroup(depth): a group letter of the word opens; the words up to closeGroup(depth) are
//   the group's, at depth + 1;
// - endWord(depth): the word ends;
// - blank(depth): white space at `depth`;
// - splitWord(depth, follows, c): a word made of the split character c alone (a character letter
//   equal to `splitChar` is cut out of its word and stands as a word of its own).
// Returns false when the value grammar rejects `value`, a group nested deeper than
// maxBraceDepth included.
template <class Sink> bool scan(std::string_view value, int splitChar, Sink& sink) {
    const auto* p = reinterpret_cast<const unsigned char*>(value.data());
    const auto* const end = p + value.size();
    std::size_t depth = 0;
    bool inWord = false;  // a word is open at this depth
    bool hasWord = false; // the text at this depth has a word
    // A letter follows: it starts a word unless one is open.
    auto startWord = [&] {
        if (!inWord) {
            sink.beginWord(depth, hasWord);
            inWord = hasWord = true;
        }
    };
    while (p < end) {
        const unsigned char c = *p;
        switch (classOf(c)) {
        case Return:
            if (p + 1 == end || p[1] != '\n')
                return false;
            ++p;
            [[fallthrough]];
        case Space:
            ++p;
            sink.blank(depth);
            if (inWord) {
                sink.endWord(depth);
                inWord = false;
            }
            break;
        case Open:
            if (depth == std::size_t(maxBraceDepth))
                return false; // nested too deep
            startWord();
            sink.openGroup(depth);
            ++depth;
            inWord = hasWord = false;
            ++p;
            break;
        case Close:
            // A group needs a word, unless it is the empty group "{}".
            if (depth == 0 || (!hasWord && p[-1] != '{'))
                return false;
            if (inWord)
                sink.endWord(depth);
            --depth;
            sink.closeGroup(depth);
            inWord = hasWord = true;
            ++p;
            break;
        case Backslash:
            if (p + 1 < end && inLetterSet(p[1])) {
                // A command: a run of name characters, or one other character of the letter set.
                const unsigned char* name = p + 1;
                const unsigned char* q = name + 1;
                if (isNameChar(*name))
                    while (q < end && isNameChar(*q))
                        ++q;
                startWord();
                sink.command(depth, name, std::size_t(q - name));
                p = q;
                break;
            }
            [[fallthrough]]; // a backslash that starts no command is a character
        case Plain: {
            if (c == splitChar) {
                if (inWord)
                    sink.endWord(depth);
                sink.splitWord(depth, hasWord, char(c));
                inWord = false;
                hasWord = true;
                ++p;
                break;
            }
            const unsigned char* q = p + 1;
            while (q < end && classOf(*q) == Plain && *q != splitChar)
                ++q;
            startWord();
            sink.letters(depth, p, std::size_t(q - p));
            p = q;
            break;
        }
        case Invalid:
            return false;
        }
    }
    if (depth > 0 || !hasWord)
        return false;
    if (inWord)
        sink.endWord(0);
    return true;
}

// A stack that holds its first few elements in place.
template <class T, std::size_t N> class SmallStack {
public:
    void push(const T& v) {
        if (size_ < N)
            inPlace_[size_] = v;
        else
            more_.push_back(v);
        ++size_;
    }
    void pop() {
        if (--size_ >= N)
            more_.pop_back();
    }
    T& top() { return size_ <= N ? inPlace_[size_ - 1] : more_.back(); }

private:
    T inPlace_[N];
    std::vector<T> more_;
    std::size_t size_ = 0;
};

// Builds the Text of the value grammar from the scanner's report.
class TextBuilder {
public:
    // `splitter`, when given, cuts each word once it is complete.
    TextBuilder(Text& text, const WordSplitter* splitter) : splitter_(splitter) {
        levels_.push({&text, nullptr});
    }

    void beginWord(std::size_t, bool) {
        Level& l = levels_.top();
        l.word = l.text->add(nullptr);
    }
    void letters(std::size_t, const unsigned char* p, std::size_t n) {
        std::vector<Letter*>& letters = ModelAccess::letters(*levels_.top().word);
        if (letters.capacity() - letters.size() < n)
            letters.reserve(std::max(letters.size() + n, 2 * letters.capacity()));
        for (std::size_t i = 0; i < n; ++i)
            letters.push_back(new SingleLetter(char(p[i])));
    }
    void command(std::size_t, const unsigned char* name, std::size_t n) {
        levels_.top().word->add(
            new TokenLetter(std::string(reinterpret_cast<const char*>(name), n)));
    }
    void openGroup(std::size_t) {
        auto* group = new PseudoLetter;
        levels_.top().word->add(group);
        levels_.push({group->text(), nullptr});
    }
    void closeGroup(std::size_t) { levels_.pop(); }
    void blank(std::size_t) {}
    void endWord(std::size_t) {
        if (splitter_ == nullptr)
            return;
        Text& text = *levels_.top().text;
        std::vector<Word*>& words = ModelAccess::words(text);
        std::unique_ptr<Word> w(words.back());
        words.pop_back();
        splitter_->addTo(text, std::move(w));
    }
    void splitWord(std::size_t, bool, char c) {
        levels_.top().text->add(nullptr)->add(new SingleLetter(c));
    }

private:
    struct Level {
        Text* text; // the text that receives the words at this depth
        Word* word; // its word being read, owned by that text
    };
    SmallStack<Level, 16> levels_;
    const WordSplitter* splitter_;
};

// 0 when the first ASCII letter of the n bytes at p is lower case, 1 when it is upper case, 2
// when there is none.
int caseOfFirstLetter(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] >= 'a' && p[i] <= 'z')
            return 0;
        if (p[i] >= 'A' && p[i] <= 'Z')
            return 1;
    }
    return 2;
}

// Renders the top-level words of an author field from the scanner's report, as
// Word::content(0) renders the words of its Text, and finds the case of each.
class AuthorWordsBuilder {
public:
    AuthorWordsBuilder(std::string& out, std::vector<AuthorWord>& words)
        : out_(out), words_(words) {}

    void beginWord(std::size_t depth, bool follows) {
        if (depth == 0) {
            begin_ = out_.size();
            case_ = 2;
            wordBlankBefore_ = blank_;
            blank_ = false;
        } else if (follows) {
            out_.push_back(' '); // the words of a group render joined by single spaces
        }
    }
    void letters(std::size_t depth, const unsigned char* p, std::size_t n) {
        decideCase(depth, p, n);
        out_.append(reinterpret_cast<const char*>(p), n);
    }
    void command(std::size_t depth, const unsigned char* name, std::size_t n) {
        decideCase(depth, name, n);
        out_.push_back('\\');
        out_.append(reinterpret_cast<const char*>(name), n);
    }
    void openGroup(std::size_t) { out_.push_back('{'); }
    void closeGroup(std::size_t) { out_.push_back('}'); }
    void blank(std::size_t depth) {
        if (depth == 0)
            blank_ = true;
    }
    void endWord(std::size_t depth) {
        if (depth == 0)
            words_.push_back({begin_, out_.size() - begin_, case_, wordBlankBefore_});
    }
    void splitWord(std::size_t depth, bool follows, char c) {
        const auto u = static_cast<unsigned char>(c);
        if (depth == 0) {
            words_.push_back({out_.size(), 1, caseOfFirstLetter(&u, 1), blank_});
            blank_ = false;
        } else if (follows) {
            out_.push_back(' ');
        }
        out_.push_back(c);
    }

private:
    // Letters inside groups never decide the case of a word, nor letters after the first
    // ASCII letter.
    void decideCase(std::size_t depth, const unsigned char* p, std::size_t n) {
        if (depth == 0 && case_ == 2)
            case_ = caseOfFirstLetter(p, n);
    }

    std::string& out_;
    std::vector<AuthorWord>& words_;
    std::size_t begin_ = 0;
    int case_ = 2;
    bool blank_ = true; // white space, or the start of the value, since the last top-level word
    bool wordBlankBefore_ = true;
};

} // namespace

// --- WordSplitter ---

void WordSplitter::set(const std::string& word) {
    word_ = nullptr;
    contents_.clear();
    text_.clear();
    if (word.size() == 1 && inLetterSet(static_cast<unsigned char>(word[0]))) {
        // The common case (","): one letter-set byte reads as one word of that character.
        text_.add(nullptr)->add(new SingleLetter(word[0]));
    } else {
        try {
            text_.readFrom(word, "");
        } catch (const parsing_error&) {
            text_.clear();
            throw std::invalid_argument(word + " is not a valid Text");
        }
    }
    if (text_.nbWords() > 1) {
        text_.clear();
        throw std::invalid_argument(word + " is not a single word");
    }
    if (text_.nbWords() == 0 || text_[0]->nbLetters() == 0)
        return;
    word_ = text_[0];
    for (const Letter* l : word_->letters())
        contents_.push_back(l->content(ContentOptions{}));
}

int WordSplitter::singleCharacter() const {
    if (word_ != nullptr && word_->nbLetters() == 1)
        if (const SingleLetter* s = (*word_)[0]->asSingle())
            return static_cast<unsigned char>(s->character());
    return -1;
}

void WordSplitter::addTo(Text& target, std::unique_ptr<Word> w) const {
    const std::size_t m = contents_.size();
    std::vector<Letter*>& letters = ModelAccess::letters(*w);
    const std::size_t n = letters.size();
    auto matchesAt = [&](std::size_t a) {
        for (std::size_t j = 0; j < m; ++j) {
            const Letter* l = letters[a + j];
            const std::string& s = contents_[j];
            // A character renders as itself, and every other letter as two bytes or more.
            if (s.size() == 1 ? !l->isTheSingle(s[0]) : l->content(ContentOptions{}) != s)
                return false;
        }
        return true;
    };
    // Moves letters [from, to) of w into a new word of the target.
    auto moveOut = [&](std::size_t from, std::size_t to) {
        std::vector<Letter*>& piece = ModelAccess::letters(*target.add(nullptr));
        piece.reserve(to - from);
        for (std::size_t i = from; i < to; ++i) {
            piece.push_back(letters[i]);
            letters[i] = nullptr;
        }
    };

    std::size_t start = 0;
    std::size_t a = 0;
    while (m > 0 && a + m <= n) {
        if (!matchesAt(a)) {
            ++a;
            continue;
        }
        if (a > start)
            moveOut(start, a);
        target.add(word_->clone());
        a += m;
        start = a;
    }
    if (start == 0) {
        // Nothing matched: the word goes in whole.
        target.add(w.release());
        return;
    }
    if (start < n)
        moveOut(start, n);
    // What is left in w are the letters that matched the split word; moved slots are null.
}

// --- the scanner's entry points ---

bool scanText(Text& text, std::string_view value, const std::string& splitWord) {
    if (value.empty())
        return true;
    int splitChar = -1;
    WordSplitter splitter;
    const WordSplitter* cutWords = nullptr;
    if (splitWord.size() == 1 && inLetterSet(static_cast<unsigned char>(splitWord[0]))) {
        splitChar = static_cast<unsigned char>(splitWord[0]);
    } else if (!splitWord.empty()) {
        splitter.set(splitWord);
        splitChar = splitter.singleCharacter();
        if (splitChar < 0)
            cutWords = &splitter;
    }
    TextBuilder builder(text, cutWords);
    return scan(value, splitChar, builder);
}

namespace {

// scanAuthorWords for the common value whose words render as they are written: no white space
// and no comma inside a group (where the words of a group would be joined by single spaces and
// commas cut out), no carriage return and no byte that belongs to no token. The value is copied
// once and each word is a run of the copy. Returns false, having added nothing, when the value
// is not of that kind, or is not valid; otherwise `valid` tells whether it has a word, as the
// grammar requires of a valid value.
bool writtenAuthorWords(std::string_view value, std::string& renderings,
                        std::vector<AuthorWord>& words, bool& valid) {
    const auto* const p = reinterpret_cast<const unsigned char*>(value.data());
    const std::size_t n = value.size();
    const std::size_t base = renderings.size();
    const std::size_t firstWord = words.size();
    std::size_t depth = 0;
    bool blank = true;   // white space, or the start of the value, since the last word
    bool inWord = false; // a top-level word is open
    std::size_t begin = 0;
    int wordCase = 2;
    // The case of the open word, decided by the first ASCII letter of its top-level letters and
    // command names.
    auto decide = [&](const unsigned char* at, std::size_t count) {
        if (depth == 0 && wordCase == 2)
            wordCase = caseOfFirstLetter(at, count);
    };
    auto startWord = [&](std::size_t at) {
        if (!inWord) {
            inWord = true;
            begin = at;
            wordCase = 2;
        }
    };
    auto endWord = [&](std::size_t at) {
        if (inWord) {
            words.push_back({base + begin, at - begin, wordCase, blank});
            blank = false;
            inWord = false;
        }
    };
    // The character at `at` and the run of plain characters after it, in the open word; returns
    // where the run ends.
    auto takeRun = [&](std::size_t at) {
        std::size_t end = at + 1;
        while (end < n && runBytes.of[p[end]])
            ++end;
        startWord(at);
        decide(p + at, end - at);
        return end;
    };
    auto giveUp = [&] {
        words.resize(firstWord);
        return false;
    };
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (runBytes.of[c]) {
            // A run of plain characters, the bulk of a name.
            i = takeRun(i);
            continue;
        }
        switch (classOf(c)) {
        case Space:
            if (depth > 0)
                return giveUp();
            endWord(i);
            blank = true;
            ++i;
            break;
        case Open:
            if (depth == std::size_t(maxBraceDepth))
                return giveUp();
            startWord(i);
            ++depth;
            ++i;
            break;
        case Close:
            if (depth == 0)
                return giveUp();
            --depth;
            ++i;
            break;
        case Backslash:
            if (i + 1 < n && inLetterSet(p[i + 1])) {
                // A command, rendered as written: a run of name characters, or one other
                // character of the letter set (a comma too).
                std::size_t end = i + 2;
                if (isNameChar(p[i + 1]))
                    while (end < n && isNameChar(p[end]))
                        ++end;
                startWord(i);
                decide(p + i + 1, end - i - 1);
                i = end;
                break;
            }
            [[fallthrough]]; // a backslash that starts no command is a character
        case Plain: {
            if (c == ',') {
                if (depth > 0)
                    return giveUp();
                endWord(i);
                words.push_back({base + i, 1, 2, blank});
                blank = false;
                ++i;
                break;
            }
            i = takeRun(i);
            break;
        }
        case Return:
        case Invalid:
            return giveUp();
        }
    }
    if (depth > 0)
        return giveUp();
    endWord(n);
    renderings.append(value);
    valid = words.size() > firstWord;
    return true;
}

} // namespace

bool scanAuthorWords(std::string_view value, std::string& renderings,
                     std::vector<AuthorWord>& words) {
    if (value.empty())
        return true;
    if (bool valid = false; writtenAuthorWords(value, renderings, words, valid))
        return valid;
    AuthorWordsBuilder builder(renderings, words);
    return scan(value, ',', builder);
}

} // namespace qenbib::detail
