// Author-list parsing: cuts the words of a field value into persons at the word "and" (as BibTeX
// finds it), and each person into first, von, last and junior parts by its commas and the case of
// its words. The words come from the direct scanner of valuescanner.cpp, which renders them and
// finds their case without building a Text; a value it rejects is read again over the Text of the
// generated grammar, which reports the error.
#include "author.h"

#include "base.h"
#include "value.h"
#include "valuescanner.h"

#include <stdexcept>
#include <string_view>

namespace qenbib {

namespace {

using Strings = std::vector<std::string>;

std::string join(Strings::const_iterator first, Strings::const_iterator last, const char* sep) {
    std::string out;
    for (auto it = first; it != last; ++it) {
        if (it != first)
            out += sep;
        out += *it;
    }
    return out;
}

bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

// 0 when the word counts as lower case, 1 as upper case, 2 when it has no case: the first ASCII
// letter decides, whether it stands alone or in a command name; brace groups never decide.
int caseOf(const Word* w) {
    for (const Letter* l : w->letters()) {
        if (const TokenLetter* t = l->asToken()) {
            for (char c : t->token())
                if (isLower(c) || isUpper(c))
                    return isLower(c) ? 0 : 1;
        } else if (const SingleLetter* s = l->asSingle()) {
            if (s->isSingle())
                return isLower(s->character()) ? 0 : 1;
        }
    }
    return 2;
}

// The special letters of BibTeX whose command decides the case of a special character.
int caseOfSpecialLetter(std::string_view command) {
    for (const char* upper : {"O", "AA", "OE", "AE", "L"})
        if (command == upper)
            return 1;
    for (const char* lower : {"o", "aa", "oe", "ae", "l", "ss", "i", "j"})
        if (command == lower)
            return 0;
    return 2;
}

// The case of the rendered word `w` as BibTeX finds it (WordCase::BibTeX): 0 lower, 1 upper,
// 2 none.
int bibtexCaseOf(std::string_view w) {
    for (std::size_t i = 0; i < w.size(); ++i) {
        const char c = w[i];
        if (isLower(c) || isUpper(c))
            return isLower(c) ? 0 : 1;
        if (c != '{')
            continue;
        // A brace group: only a special character, which starts with a backslash, decides.
        const bool special = i + 1 < w.size() && w[i + 1] == '\\';
        std::size_t end = i + 1;
        int depth = 1;
        if (special) {
            std::size_t name = i + 2;
            while (name < w.size() && (isLower(w[name]) || isUpper(w[name])))
                ++name;
            if (const int letter = caseOfSpecialLetter(w.substr(i + 2, name - i - 2)); letter != 2)
                return letter;
            end = name > i + 2 ? name : i + 3; // after the command's name, or its one character
        }
        for (; end < w.size() && depth > 0; ++end) {
            const char g = w[end];
            if (g == '{')
                ++depth;
            else if (g == '}')
                --depth;
            else if (special && (isLower(g) || isUpper(g)))
                return isLower(g) ? 0 : 1;
        }
        i = end - 1;
    }
    return 2;
}

} // namespace

// The four lists of an Author, filled in place, and the persons of an AuthorList refilled in
// place.
struct detail::AuthorParts {
    static Strings& first(Author& a) { return a.first_; }
    static Strings& von(Author& a) { return a.von_; }
    static Strings& jr(Author& a) { return a.jr_; }
    static Strings& last(Author& a) { return a.last_; }

    // The person at `index` of `list`, which has at least `index` persons, with empty lists:
    // the one there, else one kept aside, else a new one.
    static Author& refill(AuthorList& list, std::size_t index) {
        if (index == list.size()) {
            if (list.spare_.empty()) {
                list.emplace_back();
            } else {
                list.push_back(std::move(list.spare_.back()));
                list.spare_.pop_back();
            }
        }
        Author& a = list[index];
        a.first_.clear();
        a.von_.clear();
        a.jr_.clear();
        a.last_.clear();
        return a;
    }
    // Keeps the first `count` persons of `list` and sets the others aside for refill.
    static void keepOnly(AuthorList& list, std::size_t count) {
        while (list.size() > count) {
            list.spare_.push_back(std::move(list.back()));
            list.pop_back();
        }
    }
};

namespace {

using detail::AuthorParts;
using detail::AuthorWord;

// Cuts the top-level words of one field into persons: word i renders as
// renderings[words[i].begin, + words[i].size).
class Persons {
public:
    Persons(const std::string& renderings, const std::vector<AuthorWord>& words, WordCase wordCase)
        : renderings_(renderings), words_(words), bibtexCase_(wordCase == WordCase::BibTeX) {}

    // Makes the persons of the field the content of `list`. The persons already in `list` are
    // refilled in place and the ones left over are kept aside by the list, so that reading
    // field after field into one list allocates nothing once its authors' buffers are grown.
    // When a person is invalid, the persons before it stay and the error is thrown.
    void readInto(AuthorList& list) const {
        const int n = int(words_.size());
        std::size_t used = 0;
        try {
            int start = 0;
            for (int i = 0; i <= n; ++i) {
                if (i < n && !separates(i))
                    continue;
                // Two "and" in a row leave an empty person between them, which is no person.
                if (i > start) {
                    build(start, i, AuthorParts::refill(list, used));
                    ++used;
                }
                start = i + 1;
            }
        } catch (...) {
            AuthorParts::keepOnly(list, used);
            throw;
        }
        AuthorParts::keepOnly(list, used);
    }

private:
    std::string_view rendering(int i) const {
        const AuthorWord& w = words_[std::size_t(i)];
        return std::string_view(renderings_).substr(w.begin, w.size);
    }
    bool isWord(int i, std::string_view s) const { return rendering(i) == s; }
    // Whether word i separates two persons, as BibTeX's "and" does: the word "and" in any
    // letter case, at the top level, with white space on both sides, so never the first or the
    // last word of the field (BibTeX trims a field's white space), nor one that touches a comma.
    bool separates(int i) const {
        const AuthorWord& w = words_[std::size_t(i)];
        if (w.size != 3 || i == 0 || i + 1 >= int(words_.size()) || !w.blankBefore ||
            !words_[std::size_t(i) + 1].blankBefore)
            return false;
        const char* c = renderings_.data() + w.begin;
        return (c[0] | 0x20) == 'a' && (c[1] | 0x20) == 'n' && (c[2] | 0x20) == 'd';
    }
    bool isLowerCase(int i) const {
        return (bibtexCase_ ? bibtexCaseOf(rendering(i)) : words_[std::size_t(i)].letterCase) == 0;
    }

    // Appends the renderings of the words [from, to) to `list`.
    void copy(int from, int to, Strings& list) const {
        if (from >= to)
            return;
        list.reserve(list.size() + std::size_t(to - from));
        for (int i = from; i < to; ++i)
            list.emplace_back(rendering(i));
    }

    // "First von Last" on the words [b, e), e > b.
    void firstVonLast(int b, int e, Author& a) const {
        int f = b;
        while (f < e - 1 && !isLowerCase(f))
            ++f;
        int k = e - 2;
        while (k >= f && !isLowerCase(k))
            --k;
        copy(b, f, AuthorParts::first(a));
        copy(f, k + 1, AuthorParts::von(a));
        copy(k + 1, e, AuthorParts::last(a));
    }

    // "von Last" on the words [b, e), which may be empty.
    void vonLast(int b, int e, Author& a) const {
        int j = e - 2;
        while (j >= b && !isLowerCase(j))
            --j;
        if (j < b)
            j = b - 1;
        copy(b, j + 1, AuthorParts::von(a));
        copy(j + 1, e, AuthorParts::last(a));
    }

    // One person from the words [b, e), e > b, cut into parts at its commas, written into `a`,
    // whose lists are empty; an invalid person throws before `a` is written.
    void build(int b, int e, Author& a) const {
        int commas[2];
        int nbCommas = 0;
        for (int i = b; i < e; ++i) {
            if (!isWord(i, ","))
                continue;
            if (nbCommas == 2)
                throw parsing_error("more than 2 comas in name");
            commas[nbCommas++] = i;
        }
        if (nbCommas == 0) {
            firstVonLast(b, e, a);
            return;
        }
        vonLast(b, commas[0], a);
        if (nbCommas == 2)
            copy(commas[0] + 1, commas[1], AuthorParts::jr(a));
        copy(commas[nbCommas - 1] + 1, e, AuthorParts::first(a));
    }

    const std::string& renderings_;
    const std::vector<AuthorWord>& words_;
    bool bibtexCase_;
};

// The word buffers of this thread, reused from field to field so that reading a field allocates
// nothing for its words; a field of unusual size does not keep its buffers afterwards.
class ScratchWords {
public:
    ScratchWords() : buffers_(ofThisThread()) {
        buffers_.renderings.clear();
        buffers_.words.clear();
    }
    ~ScratchWords() {
        constexpr std::size_t keep = std::size_t(1) << 16;
        if (buffers_.renderings.capacity() > keep)
            std::string().swap(buffers_.renderings);
        if (buffers_.words.capacity() > keep / sizeof(AuthorWord))
            std::vector<AuthorWord>().swap(buffers_.words);
    }
    ScratchWords(const ScratchWords&) = delete;
    ScratchWords& operator=(const ScratchWords&) = delete;

    std::string& renderings() { return buffers_.renderings; }
    std::vector<AuthorWord>& words() { return buffers_.words; }

private:
    struct Buffers {
        std::string renderings;
        std::vector<AuthorWord> words;
    };
    static Buffers& ofThisThread() {
        thread_local Buffers buffers;
        return buffers;
    }
    Buffers& buffers_;
};

} // namespace

std::string Author::firstJoin(const char* sep) const {
    return join(first_.begin(), first_.end(), sep);
}
std::string Author::vonJoin(const char* sep) const {
    return join(von_.begin(), von_.end(), sep);
}
std::string Author::jrJoin(const char* sep) const {
    return join(jr_.begin(), jr_.end(), sep);
}
std::string Author::lastJoin(const char* sep) const {
    return join(last_.begin(), last_.end(), sep);
}

void AuthorList::readFrom(const char* value, WordCase wordCase) {
    ScratchWords scratch;
    if (value == nullptr ||
        !detail::scanAuthorWords(value, scratch.renderings(), scratch.words())) {
        // Not a valid value: the reading over the generated grammar reports the error.
        detail::readAuthorsWithGrammar(*this, value, wordCase);
        return;
    }
    Persons(scratch.renderings(), scratch.words(), wordCase).readInto(*this);
}

void detail::readAuthorsWithGrammar(AuthorList& list, const char* value, WordCase wordCase) {
    list.clear();
    // A null pointer is no value at all; it is refused as a string made from it would be.
    if (value == nullptr)
        throw std::logic_error("basic_string: construction from null is not valid");
    Text text;
    readTextWithGrammar(text, value, ",");
    // The words as white space delimits them, without the cut at commas: the cut makes a piece
    // of each comma letter of such a word and of each run of letters between them, and the first
    // piece has white space (or the start of the value) before it.
    Text whole;
    readTextWithGrammar(whole, value, "");
    std::vector<bool> blankBefore;
    for (const Word* w : whole.words()) {
        bool inRun = false;
        const std::size_t first = blankBefore.size();
        for (const Letter* l : w->letters()) {
            const bool comma = l->isTheSingle(',');
            if (comma || !inRun)
                blankBefore.push_back(blankBefore.size() == first);
            inRun = !comma;
        }
    }
    std::string renderings;
    std::vector<AuthorWord> words;
    for (const Word* w : text.words()) {
        const std::size_t begin = renderings.size();
        renderings += w->content(ContentOptions{});
        const std::size_t at = words.size();
        words.push_back({begin, renderings.size() - begin, caseOf(w),
                         at < blankBefore.size() && blankBefore[at]});
    }
    Persons(renderings, words, wordCase).readInto(list);
}

} // namespace qenbib
