// Author-list parsing: cuts the words of a field value into persons at the word "and", and
// each person into first, von, last and junior parts by its commas and the case of its words.
#include "author.h"

#include "base.h"
#include "value.h"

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

// The words of one person: word i of the field is words[i], rendered as rendering[i].
struct Person {
    const Text& words;
    const Strings& rendering;

    bool isLowerCase(int i) const { return caseOf(words[unsigned(i)]) == 0; }

    void copy(int from, int to, void (Author::*push)(const std::string&), Author& a) const {
        for (int i = from; i < to; ++i)
            (a.*push)(rendering[std::size_t(i)]);
    }

    // "First von Last" on the words [b, e), e > b.
    void firstVonLast(int b, int e, Author& a) const {
        int f = b;
        while (f < e - 1 && !isLowerCase(f))
            ++f;
        int k = e - 2;
        while (k >= f && !isLowerCase(k))
            --k;
        copy(b, f, &Author::pushFirst, a);
        copy(f, k + 1, &Author::pushVon, a);
        copy(k + 1, e, &Author::pushLast, a);
    }

    // "von Last" on the words [b, e), which may be empty.
    void vonLast(int b, int e, Author& a) const {
        int j = e - 2;
        while (j >= b && !isLowerCase(j))
            --j;
        if (j < b)
            j = b - 1;
        copy(b, j + 1, &Author::pushVon, a);
        copy(j + 1, e, &Author::pushLast, a);
    }

    // One person from the words [b, e), e > b, cut into parts at its commas.
    Author build(int b, int e) const {
        int commas[2];
        int nbCommas = 0;
        for (int i = b; i < e; ++i) {
            if (rendering[std::size_t(i)] != ",")
                continue;
            if (nbCommas == 2)
                throw parsing_error("more than 2 comas in name");
            commas[nbCommas++] = i;
        }
        Author a;
        if (nbCommas == 0) {
            firstVonLast(b, e, a);
            return a;
        }
        vonLast(b, commas[0], a);
        if (nbCommas == 2)
            copy(commas[0] + 1, commas[1], &Author::pushJr, a);
        copy(commas[nbCommas - 1] + 1, e, &Author::pushFirst, a);
        return a;
    }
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

void AuthorList::readFrom(const char* value) {
    clear();
    Text text;
    text.readFrom(value, ",");
    const int n = int(text.nbWords());
    Strings rendering;
    rendering.reserve(std::size_t(n));
    for (const Word* w : text.words())
        rendering.push_back(w->content(ContentOptions{}));

    const Person person{text, rendering};
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const bool last = i == n - 1;
        if (!last && rendering[std::size_t(i)] != "and")
            continue;
        const int end = last ? n : i;
        if (end > start) {
            push_back(person.build(start, end));
            start = i + 1;
        }
    }
}

} // namespace qenbib
