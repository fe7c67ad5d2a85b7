// Author-list parsing: cuts the words of a field value into persons at the word "and" (as BibTeX
// finds it), and each person into first, von, last and junior parts by its commas and the case of
// its words. The words come from the direct scanner of valuescanner.cpp, which renders them and
// finds their case without building a Text; a value it rejects is read again over the Text of the
// generated grammar, which reports the error.
#include "author.h"

#include "base.h"
#include "value.h"
#include "valuescanner.h"

#include <utf8proc.h>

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

// The case of the UTF-8 character that starts at w[i], whose length it sets in `length`: 0 lower,
// 1 upper or title case, 2 none (not a letter, or not UTF-8).
int caseOfUtf8Letter(std::string_view w, std::size_t i, std::size_t& length) {
    utf8proc_int32_t c = 0;
    const utf8proc_ssize_t n =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(w.data() + i),
                         static_cast<utf8proc_ssize_t>(w.size() - i), &c);
    length = n > 0 ? static_cast<std::size_t>(n) : 1;
    if (n <= 0)
        return 2;
    switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LL:
        return 0;
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LT:
        return 1;
    default:
        return 2;
    }
}

// The case of the rendered word `w` as BibTeX finds it (WordCase::BibTeX): 0 lower, 1 upper,
// 2 none. A letter written in UTF-8 decides by its Unicode case, as its LaTeX spelling would
// ("Émile" as "{\'E}mile").
int bibtexCaseOf(std::string_view w) {
    for (std::size_t i = 0; i < w.size(); ++i) {
        const char c = w[i];
        if (isLower(c) || isUpper(c))
            return isLower(c) ? 0 : 1;
        if (static_cast<unsigned char>(c) >= 0x80) {
            std::size_t length = 1;
            if (const int letter = caseOfUtf8Letter(w, i, length); letter != 2)
                return letter;
            i += length - 1;
            continue;
        }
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

// The four lists of an Author, filled in place, the persons of an AuthorList refilled in place,
// and the buffers of a PersonList.
struct detail::AuthorParts {
    // The person at `index` of `list`, which has at least `index` persons, with the words of
    // `person`: the one there, else one kept aside, else a new one, its lists refilled.
    static void refill(AuthorList& list, std::size_t index, const PersonList::Person& person) {
        if (index == list.size()) {
            if (list.spare_.empty()) {
                list.emplace_back();
            } else {
                list.push_back(std::move(list.spare_.back()));
                list.spare_.pop_back();
            }
        }
        Author& a = list[index];
        assign(a.first_, person.first);
        assign(a.von_, person.von);
        assign(a.jr_, person.jr);
        assign(a.last_, person.last);
    }
    // Keeps the first `count` persons of `list` and sets the others aside for refill.
    static void keepOnly(AuthorList& list, std::size_t count) {
        while (list.size() > count) {
            list.spare_.push_back(std::move(list.back()));
            list.pop_back();
        }
    }
    // Makes the persons of `persons` the content of `list`, reusing the storage of its persons.
    static void fill(AuthorList& list, const PersonList& persons) {
        for (std::size_t k = 0; k < persons.size(); ++k)
            refill(list, k, persons[k]);
        keepOnly(list, persons.size());
    }

    static std::string& renderings(PersonList& p) { return p.renderings_; }
    static std::vector<std::string_view>& views(PersonList& p) { return p.views_; }
    static std::vector<PersonList::Person>& persons(PersonList& p) { return p.persons_; }

private:
    static void assign(Strings& list, PersonList::Part words) {
        list.clear();
        list.reserve(words.size());
        for (std::string_view w : words)
            list.emplace_back(w);
    }
};

namespace {

using detail::AuthorParts;
using detail::AuthorWord;
using Part = PersonList::Part;

// Cuts the top-level words of one field into persons: word i renders as views[i], and each part
// of a person is a run of those views.
class Persons {
public:
    Persons(const std::vector<std::string_view>& views, const std::vector<AuthorWord>& words,
            WordCase wordCase)
        : views_(views), words_(words), bibtexCase_(wordCase == WordCase::BibTeX) {}

    // Makes the persons of the field the content of `persons`. When a person is invalid, the
    // persons before it stay and the error is thrown.
    void readInto(std::vector<PersonList::Person>& persons) const {
        persons.clear();
        const int n = int(words_.size());
        int start = 0;
        for (int i = 0; i <= n; ++i) {
            if (i < n && !separates(i))
                continue;
            // Two "and" in a row leave an empty person between them, which is no person.
            if (i > start)
                persons.push_back(build(start, i));
            start = i + 1;
        }
    }

private:
    std::string_view rendering(int i) const { return views_[std::size_t(i)]; }
    bool isWord(int i, std::string_view s) const { return rendering(i) == s; }
    // Whether word i separates two persons, as BibTeX's "and" does: the word "and" in any
    // letter case, at the top level, with white space on both sides, so never the first or the
    // last word of the field (BibTeX trims a field's white space), nor one that touches a comma.
    bool separates(int i) const {
        const AuthorWord& w = words_[std::size_t(i)];
        if (w.size != 3 || i == 0 || i + 1 >= int(words_.size()) || !w.blankBefore ||
            !words_[std::size_t(i) + 1].blankBefore)
            return false;
        const char* c = views_[std::size_t(i)].data();
        return (c[0] | 0x20) == 'a' && (c[1] | 0x20) == 'n' && (c[2] | 0x20) == 'd';
    }
    bool isLowerCase(int i) const {
        return (bibtexCase_ ? bibtexCaseOf(rendering(i)) : words_[std::size_t(i)].letterCase) == 0;
    }

    // The words [from, to), none when from >= to.
    Part words(int from, int to) const {
        if (from >= to)
            return {};
        return Part(views_.data() + from, std::size_t(to - from));
    }

    // "First von Last" on the words [b, e), e > b.
    PersonList::Person firstVonLast(int b, int e) const {
        int f = b;
        while (f < e - 1 && !isLowerCase(f))
            ++f;
        int k = e - 2;
        while (k >= f && !isLowerCase(k))
            --k;
        return {words(b, f), words(f, k + 1), {}, words(k + 1, e)};
    }

    // "von Last" on the words [b, e), which may be empty, into `person`.
    void vonLast(int b, int e, PersonList::Person& person) const {
        int j = e - 2;
        while (j >= b && !isLowerCase(j))
            --j;
        if (j < b)
            j = b - 1;
        person.von = words(b, j + 1);
        person.last = words(j + 1, e);
    }

    // One person from the words [b, e), e > b, cut into parts at its commas; an invalid person
    // throws.
    PersonList::Person build(int b, int e) const {
        int commas[2];
        int nbCommas = 0;
        for (int i = b; i < e; ++i) {
            if (!isWord(i, ","))
                continue;
            if (nbCommas == 2)
                throw parsing_error("more than 2 comas in name");
            commas[nbCommas++] = i;
        }
        if (nbCommas == 0)
            return firstVonLast(b, e);
        PersonList::Person person;
        vonLast(b, commas[0], person);
        if (nbCommas == 2)
            person.jr = words(commas[0] + 1, commas[1]);
        person.first = words(commas[nbCommas - 1] + 1, e);
        return person;
    }

    const std::vector<std::string_view>& views_;
    const std::vector<AuthorWord>& words_;
    bool bibtexCase_;
};

// The word buffer of this thread, reused from field to field so that reading a field allocates
// nothing for its words; a field of unusual size does not keep its buffer afterwards.
class ScratchWords {
public:
    ScratchWords() : words_(ofThisThread()) { words_.clear(); }
    ~ScratchWords() {
        constexpr std::size_t keep = std::size_t(1) << 16;
        if (words_.capacity() > keep / sizeof(AuthorWord))
            std::vector<AuthorWord>().swap(words_);
    }
    ScratchWords(const ScratchWords&) = delete;
    ScratchWords& operator=(const ScratchWords&) = delete;

    std::vector<AuthorWord>& words() { return words_; }

private:
    static std::vector<AuthorWord>& ofThisThread() {
        thread_local std::vector<AuthorWord> words;
        return words;
    }
    std::vector<AuthorWord>& words_;
};

// The persons of the words `words` of `list`, whose renderings are in place: their views, then
// the cut into persons.
void split(PersonList& list, const std::vector<AuthorWord>& words, WordCase wordCase) {
    const std::string& renderings = AuthorParts::renderings(list);
    std::vector<std::string_view>& views = AuthorParts::views(list);
    views.clear();
    views.reserve(words.size());
    for (const AuthorWord& w : words)
        views.emplace_back(renderings.data() + w.begin, w.size);
    Persons(views, words, wordCase).readInto(AuthorParts::persons(list));
}

// A list that reads into a person list of this thread, which keeps the buffers from field to
// field; a field of unusual size does not keep them afterwards.
class ScratchPersons {
public:
    ScratchPersons() : persons_(ofThisThread()) {}
    ~ScratchPersons() {
        constexpr std::size_t keep = std::size_t(1) << 16;
        if (AuthorParts::renderings(persons_).capacity() > keep)
            persons_ = PersonList();
    }
    ScratchPersons(const ScratchPersons&) = delete;
    ScratchPersons& operator=(const ScratchPersons&) = delete;

    PersonList& persons() { return persons_; }

private:
    static PersonList& ofThisThread() {
        thread_local PersonList persons;
        return persons;
    }
    PersonList& persons_;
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

void PersonList::readFrom(const char* value, WordCase wordCase) {
    if (value == nullptr) {
        // No value at all: the reading over the generated grammar refuses it.
        detail::readPersonsWithGrammar(*this, value, wordCase);
        return;
    }
    readFrom(std::string_view(value), wordCase);
}

void PersonList::readFrom(std::string_view value, WordCase wordCase) {
    // The value ends at a NUL byte, as the C string of its text would.
    value = value.substr(0, value.find('\0'));
    persons_.clear();
    renderings_.clear();
    ScratchWords scratch;
    if (!detail::scanAuthorWords(value, renderings_, scratch.words())) {
        // Not a valid value: the reading over the generated grammar reports the error.
        detail::readPersonsWithGrammar(*this, std::string(value).c_str(), wordCase);
        return;
    }
    split(*this, scratch.words(), wordCase);
}

void AuthorList::readFrom(const char* value, WordCase wordCase) {
    ScratchPersons scratch;
    PersonList& persons = scratch.persons();
    try {
        persons.readFrom(value, wordCase);
    } catch (...) {
        AuthorParts::fill(*this, persons);
        throw;
    }
    AuthorParts::fill(*this, persons);
}

void detail::readAuthorsWithGrammar(AuthorList& list, const char* value, WordCase wordCase) {
    list.clear();
    PersonList persons;
    try {
        readPersonsWithGrammar(persons, value, wordCase);
    } catch (...) {
        AuthorParts::fill(list, persons);
        throw;
    }
    AuthorParts::fill(list, persons);
}

void detail::readPersonsWithGrammar(PersonList& list, const char* value, WordCase wordCase) {
    AuthorParts::persons(list).clear();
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
    std::string& renderings = AuthorParts::renderings(list);
    renderings.clear();
    std::vector<AuthorWord> words;
    for (const Word* w : text.words()) {
        const std::size_t begin = renderings.size();
        renderings += w->content(ContentOptions{});
        const std::size_t at = words.size();
        words.push_back({begin, renderings.size() - begin, caseOf(w),
                         at < blankBefore.size() && blankBefore[at]});
    }
    split(list, words, wordCase);
}

} // namespace qenbib
