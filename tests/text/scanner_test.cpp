// Differential tests of the direct value scanner: Text::readFrom and AuthorList::readFrom, which
// read valid values without the generated grammar, must give exactly what the generated
// valuelexer and valueparser give (the same words and letters, the same persons, the same
// exception type and message, the same words kept before an error), on a table of corner cases,
// on every value of the other text tests' tables, and on a few thousand generated values.
#include "valuescanner.h"

#include "author.h"
#include "base.h"
#include "tables.h"
#include "value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qenbib;

namespace {

// An exact picture of a text: every word in [], characters as hex codes, commands as <name>
// with their length, groups as {...}, so that two texts have the same picture only when they
// have the same words, letters and groups.
std::string structure(const Text& t) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const Word* w : t.words()) {
        out += '[';
        for (const Letter* l : w->letters()) {
            if (const SingleLetter* s = l->asSingle()) {
                const auto c = static_cast<unsigned char>(s->character());
                out += hex[c >> 4];
                out += hex[c & 15];
            } else if (const TokenLetter* k = l->asToken()) {
                out += '<';
                out += std::to_string(k->token().size());
                out += ':';
                out += k->token();
                out += '>';
            } else if (const PseudoLetter* p = l->asPseudo()) {
                out += '{';
                out += structure(*p->text());
                out += '}';
            } else {
                out += "?";
            }
        }
        out += ']';
    }
    return out;
}

// The lists of every person, each string with its length, so that no two lists look alike.
std::string structure(const AuthorList& list) {
    std::string out;
    auto part = [&out](const std::vector<std::string>& strings) {
        out += '(';
        for (const std::string& s : strings)
            out += std::to_string(s.size()) + ":" + s;
        out += ')';
    };
    for (const Author& a : list) {
        out += '[';
        part(a.first());
        part(a.von());
        part(a.last());
        part(a.jr());
        out += ']';
    }
    return out;
}

// What a read gave: the picture of the result (or of what it kept), and the exception.
struct Outcome {
    std::string result;
    std::string error; // "" when none, else the exception type and its message

    bool operator==(const Outcome&) const = default;
};

template <class Target, class Read> Outcome outcomeOf(Read read) {
    Target target;
    Outcome o;
    try {
        read(target);
    } catch (const parsing_error& e) {
        o.error =
            std::string(e.isInline() ? "parsing_error: " : "located parsing_error: ") + e.what();
    } catch (const std::invalid_argument& e) {
        o.error = std::string("invalid_argument: ") + e.what();
    }
    o.result = structure(target);
    return o;
}

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << o.result << " / " << (o.error.empty() ? "no error" : o.error);
}

// Shows bytes that do not print as hex codes, for the failure messages.
std::string printable(const std::string& s) {
    std::string out;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        }
    }
    return out;
}

// Checks Text::readFrom and the direct scanner alone against the generated grammar.
void checkText(const std::string& value, const std::string& splitWord) {
    SCOPED_TRACE("value \"" + printable(value) + "\", split word \"" + printable(splitWord) + "\"");
    const Outcome grammar =
        outcomeOf<Text>([&](Text& t) { detail::readTextWithGrammar(t, value, splitWord); });
    const Outcome read = outcomeOf<Text>([&](Text& t) {
        t.readFrom("stale words", "");
        t.readFrom(value, splitWord);
    });
    EXPECT_EQ(read, grammar);
    // The scanner alone accepts exactly the values that the grammar accepts, so that no value
    // takes the slow way without need and no invalid value is read as valid.
    Outcome scanned = outcomeOf<Text>([&](Text& t) {
        if (!detail::scanText(t, value, splitWord))
            throw parsing_error("rejected");
    });
    if (!scanned.error.empty() && grammar.error.rfind("parsing_error: qenbib::", 0) == 0)
        scanned = grammar; // both reject the value; what the scanner kept does not matter
    EXPECT_EQ(scanned, grammar);
}

// Checks AuthorList::readFrom against the same reading over the generated grammar's Text.
void checkAuthors(const std::string& value) {
    SCOPED_TRACE("author field \"" + printable(value) + "\"");
    const Outcome grammar = outcomeOf<AuthorList>(
        [&](AuthorList& l) { detail::readAuthorsWithGrammar(l, value.c_str()); });
    const Outcome read = outcomeOf<AuthorList>([&](AuthorList& l) {
        l.readFrom("Stale Person and Other");
        l.readFrom(value.c_str());
    });
    EXPECT_EQ(read, grammar);
}

const char* const splitWords[] = {"", ",", "and", "aa", "{b}", "\\em", " , ", "\\", "a b", "{"};

// Values at the edges of every rule of the grammar and of the author-list reading.
const char* const cornerCases[] = {
    // white space, line ends, and the bytes that belong to no token
    " ",
    "  a",
    "a  ",
    "a \t\n b",
    "\r\n",
    "a\r\nb",
    "a\r",
    "\ra",
    "a\r\r\nb",
    "a\n\r",
    "a\rb c",
    "\t",
    "\x01",
    "a\x02",
    "\x03",
    "a\x03b",
    "\xFF\xFE\x80",
    "caf\xE9 na\xEFve",
    // commands
    "\\",
    "\\\\",
    "\\\\\\",
    "\\ ",
    "a\\",
    "\\{",
    "\\}",
    "{\\}",
    "\\{a}",
    "\\1a",
    "\\a1 b",
    "\\AA1b,c",
    "\\'",
    "\\'e",
    "\\''",
    "\\\xE9",
    "\xE9\\",
    "\\\x01",
    "\\\x03x",
    "\\~n",
    "\\em{x}",
    "x\\em",
    "\\,",
    "a\\,b",
    "\\and",
    "\\ae\\AE\\ss",
    "\\\"{o}",
    // groups
    "{}",
    "{{}}",
    "{ }",
    "{  }",
    "{\n}",
    "{ a }",
    "{a }",
    "{ a}",
    "a{}b",
    "{}{}",
    "{} {}",
    "}{",
    "{",
    "}",
    "a}",
    "{a",
    "a{",
    "{a}}",
    "{{a}",
    "{a}{b}",
    "{a b}c{d}",
    "{{x}y} z",
    "{{{{{{{{{{{{{{{{{{{{a}}}}}}}}}}}}}}}}}}}}",
    "{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}",
    "{{{{{{{{{{{{{{{{{{{{a b",
    "{a{b{c{d{e{f{g{h{i{j{k{l{m{n{o{p{q{r{s}}}}}}}}}}}}}}}}}}} t",
    // commas, the split word inside groups, and the word "and"
    ",",
    ",,",
    "a,",
    ",a",
    "a,b",
    "a,,b",
    "{a,b}",
    "{,}",
    "{ , }",
    "{a, b,}",
    "a{,}b",
    "and",
    " and ",
    "and and",
    "a and",
    "and a",
    "a and and b",
    "{and}",
    "AND",
    "a{and}b",
    "a AnD b",
    "a,and b",
    "a and,b",
    "a , and , b",
    "a,and,b",
    "a\tand\nb",
    "{a and b}and c",
    "x,y,z,w",
    "Smith, John, Jr, Sr",
    "a, b, c",
    ", ,",
    "a,b and c,d,e and f,g,h,i",
    "{Smith, Sons}",
    "{Smith and Sons, Ltd.} and Doe, J.",
    // the case of words
    "\\relax Dijk",
    "{\\'E}mile Roux",
    "\\AA ke M\\\"uller",
    "van der Berg, Jr, Jan",
    "2nd 1984 {IEEE}",
    "\\'emile \\'Emile",
    "Jean \xE9mile Zola",
    "a{B}c D{e}F",
    "\\1 \\_x",
    "Ab-cd Ef~gh",
    "de {la} Tour",
    "d'Artagnan, Charles",
    "O'Neil van {d}er {B}erg",
    // long values
    "Anna B. Carter and Pieter van Dijk and Miller, Jr., Paul and Louis de la Tour and "
    "Marie Claire Anne de la Vall{\\'e}e Martin and {\\'E}mile Roux and {Smith and Sons}",
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\\x\\y\\z{a}{b}{c}bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
};

TEST(Scanner, CornerCasesReadAsTheGrammarReadsThem) {
    for (const char* value : cornerCases) {
        for (const char* splitWord : splitWords)
            checkText(value, splitWord);
        checkAuthors(value);
    }
    checkText(std::string("a\0b", 3), "");
    checkText(std::string("\0", 1), ",");
    checkText(std::string("\\\0", 2), ",");
    checkText("a", std::string(",\0", 2));
}

TEST(Scanner, TableValuesReadAsTheGrammarReadsThem) {
    for (const texttest::TableValue& v : texttest::grammarTableValues()) {
        checkText(v.value, v.splitWord);
        checkText(v.value, ",");
        checkAuthors(v.value);
    }
    for (const std::string& value : texttest::authorTableValues()) {
        checkText(value, ",");
        checkText(value, "");
        checkAuthors(value);
    }
    for (const std::string& value : texttest::renderTableValues()) {
        checkText(value, "");
        checkAuthors(value);
    }
}

// Groups nest up to maxBraceDepth levels; one level more is an error at the brace that opens
// it, whichever way the value is read.
TEST(Scanner, BraceDepthIsLimitedAsInTheGrammar) {
    const std::size_t limit = maxBraceDepth;
    const std::string deepest = std::string(limit, '{') + "a" + std::string(limit, '}');
    const std::string tooDeep = std::string(limit + 1, '{') + std::string(limit + 1, '}');
    const std::string tooDeepAfterWords =
        "a b {" + std::string(limit, '{') + "x" + std::string(limit + 1, '}');
    for (const std::string* value : {&deepest, &tooDeep, &tooDeepAfterWords}) {
        checkText(*value, "");
        checkText(*value, ",");
        checkAuthors(*value);
    }

    Text t;
    t.readFrom(deepest, "");
    EXPECT_EQ(t.nbWords(), 1u);

    struct DeepCase {
        const std::string* value;
        const char* message;
        std::size_t kept;
    };
    const DeepCase cases[] = {
        {&tooDeep, "qenbib::Text::readFrom:1:1001: brace groups nested deeper than 1000 levels", 0},
        {&tooDeepAfterWords,
         "qenbib::Text::readFrom:1:1005: brace groups nested deeper than 1000 levels", 2},
    };
    for (const DeepCase& c : cases) {
        try {
            t.readFrom(*c.value, "");
            ADD_FAILURE() << "no error";
        } catch (const parsing_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(t.nbWords(), c.kept);
        AuthorList list;
        try {
            list.readFrom(c.value->c_str());
            ADD_FAILURE() << "no error";
        } catch (const parsing_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(list.size(), 0u);
    }
}

TEST(Scanner, NullAuthorFieldFailsAsWithTheGrammar) {
    AuthorList list;
    EXPECT_THROW(detail::readAuthorsWithGrammar(list, nullptr), std::logic_error);
    EXPECT_THROW(list.readFrom(nullptr), std::logic_error);
}

// Random values made of the pieces that matter to the grammar and to author lists; most are
// valid (their braces balance), some are not.
class ValueGenerator {
public:
    explicit ValueGenerator(std::uint32_t seed) : random_(seed) {}

    std::string next() {
        std::string out;
        const bool balanced = pick(4) != 0;
        const unsigned length = pick(14);
        for (unsigned i = 0; i < length; ++i)
            piece(out, balanced, 0);
        return out;
    }

private:
    unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }

    void piece(std::string& out, bool balanced, int depth) {
        static const char* const pieces[] = {
            "a",    "Z",    "van",   "Smith", "Jr.", " ",   "  ",   "\t",   "\n",   "\r\n",
            ",",    ", ",   " and ", "and",   "AND", "\\'", "\\\"", "\\em", "\\AA", "\\ss",
            "\\",   "\\\\", "\\,",   "\\1x",  "-",   "~",   ".",    "2nd",  "\xE9", "\xC3\xA9",
            "\xFF", "\x80", "{}",    "{ }",   "\\{", "e",   "Mc",   "d'",   "O",    "{\\'e}",
        };
        static const char* const faults[] = {"{", "}", "\r", "\x01", "\x02"};
        const unsigned k = pick(20);
        if (k < 3 && depth < 6) {
            // a group with a few pieces inside
            out += '{';
            const unsigned inner = pick(5);
            for (unsigned i = 0; i < inner; ++i)
                piece(out, balanced, depth + 1);
            out += '}';
        } else if (k == 3 && !balanced) {
            const unsigned f = pick(6);
            if (f == 5)
                out += '\0';
            else
                out += faults[f];
        } else {
            out += pieces[pick(sizeof pieces / sizeof *pieces)];
        }
    }

    std::mt19937 random_;
};

TEST(Scanner, GeneratedValuesReadAsTheGrammarReadsThem) {
    ValueGenerator generator(20240611);
    int valid = 0;
    int invalid = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string value = generator.next();
        const std::size_t nbSplitWords = sizeof splitWords / sizeof *splitWords;
        const char* splitWord = i % 4 == 0 ? splitWords[std::size_t(i / 4) % nbSplitWords] : ",";
        checkText(value, splitWord);
        checkText(value, "");
        checkAuthors(value);
        Text t;
        (detail::scanText(t, value, "") ? valid : invalid) += 1;
        if (testing::Test::HasFailure())
            break; // the first value that differs tells enough
    }
    // The generator exercises both ways: valid values and every kind of error.
    EXPECT_GT(valid, 1000);
    EXPECT_GT(invalid, 400);
}

} // namespace
