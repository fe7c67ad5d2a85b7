// Tests of the value grammar: the scanner's tokens, the words and letters that Text::readFrom
// builds (with and without a split word), and its errors.
#include "value.h"

#include "base.h"
#include "tables.h"
#include "valuelexer.hpp"
#include "valueparser.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace qenbib;

namespace {

// The structure of a text: words separated by " | " at the top and by "|" inside groups,
// characters as themselves, commands as <name>, groups as {...}.
std::string describe(const Text& t, const char* sep = " | ") {
    std::string out;
    for (unsigned int i = 0; i < t.nbWords(); ++i) {
        if (i > 0)
            out += sep;
        // The as... calls return null for a letter of another kind, so each letter takes one
        // branch. A group calls describe again on its own text with "|", which is how "{van Dijk}"
        // comes out as {van|Dijk}.
        for (const Letter* l : t[i]->letters()) {
            if (const SingleLetter* s = l->asSingle())
                out += s->character();
            else if (const TokenLetter* k = l->asToken())
                out += "<" + k->token() + ">";
            else if (const PseudoLetter* p = l->asPseudo())
                out += "{" + describe(*p->text(), "|") + "}";
        }
    }
    return out;
}

using Tokens = std::vector<std::pair<int, std::string>>;

// The end-of-input token stops the loop and is not part of the result, so an empty input would
// give an empty list.
Tokens scan(const std::string& input) {
    std::istringstream in(input);
    valuelexer lexer(in);
    Tokens out;
    for (antlr::RefToken t = lexer.nextToken(); t->getType() != antlr::Token::EOF_TYPE;
         t = lexer.nextToken())
        out.emplace_back(t->getType(), t->getText());
    return out;
}

TEST(ValueLexer, Tokens) {
    using T = valueparserTokenTypes;
    // The text of a TOKEN leaves out its backslash. A command that starts with a letter runs on
    // over letters and digits, as in \AA1b, while another command is a single character, so \'e
    // gives TOKEN ' and then LETTER e. A backslash before a brace, white space or the end of the
    // input is a plain LETTER.
    const struct {
        const char* input;
        Tokens tokens;
    } cases[] = {
        {" \t\r\n x", {{T::WS, " \t\r\n "}, {T::LETTER, "x"}}},
        {"{}", {{T::LBRACE, "{"}, {T::RBRACE, "}"}}},
        {"\\em\\'", {{T::TOKEN, "em"}, {T::TOKEN, "'"}}},
        {"\\AA1b,", {{T::TOKEN, "AA1b"}, {T::LETTER, ","}}},
        {"\\\\", {{T::TOKEN, "\\"}}},
        {"\\\xE9", {{T::TOKEN, "\xE9"}}},
        {"\\{", {{T::LETTER, "\\"}, {T::LBRACE, "{"}}},
        {"\\ ", {{T::LETTER, "\\"}, {T::WS, " "}}},
        {"a\\", {{T::LETTER, "a"}, {T::LETTER, "\\"}}},
        {"\\'e", {{T::TOKEN, "'"}, {T::LETTER, "e"}}},
        {"-~\x03\xFF",
         {{T::LETTER, "-"}, {T::LETTER, "~"}, {T::LETTER, "\x03"}, {T::LETTER, "\xFF"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scan(c.input), c.tokens) << c.input;
}

TEST(ValueLexer, CountsLineEnds) {
    std::istringstream in("a\r\n\n \tb");
    valuelexer lexer(in);
    // These two calls skip the letter a and the whole white space run, which is one token.
    lexer.nextToken();
    lexer.nextToken();
    antlr::RefToken b = lexer.nextToken();
    EXPECT_EQ(b->getText(), "b");
    EXPECT_EQ(b->getLine(), 3);
}

TEST(ValueParser, TokenNameTable) {
    std::istringstream in("");
    valuelexer lexer(in);
    valueparser parser(lexer);
    const char* names[] = {"<0>",    "EOF",    "<2>",  "NULL_TREE_LOOKAHEAD", "WS", "LETTER",
                           "LBRACE", "RBRACE", "TOKEN"};
    // The count must hold before the loop indexes both tables by token type.
    ASSERT_EQ(parser.getNumTokens(), 9);
    for (int t = 0; t < 9; ++t)
        EXPECT_STREQ(parser.getTokenName(t), names[t]);
    // 9 is the first type past the end of the table. An unknown type gives null rather than a read
    // beyond the names.
    EXPECT_EQ(parser.getTokenName(9), nullptr);
    EXPECT_EQ(parser.getTokenName(40), nullptr);
}

struct WordsCase {
    const char* value;
    // An empty split word means that words end only at white space and braces keep their content
    // together.
    const char* splitWord;
    const char* words;
};

// A split word is cut out wherever it occurs, even between letters: "xandyand" gives four words,
// and "aaa" with "aa" matches from the left and leaves one a. It matches whole letters only, so
// {b} does not match {bb}, \em does not match \emph, and the command \, is not a comma. The
// scanner tests read these rows too, through grammarTableValues.
const WordsCase wordsCases[] = {
    {"", "", ""},
    {"a", "", "a"},
    {"  Jean   Dupont  ", "", "Jean | Dupont"},
    {"Doe, John", ",", "Doe | , | John"},
    {"Doe, John", "", "Doe, | John"},
    {"{van Dijk}", "", "{van|Dijk}"},
    {"{}", "", "{}"},
    {"{{}x}", "", "{{}x}"},
    {"Fran\\c{c}ois", "", "Fran<c>{c}ois"},
    {"\\AA ke M\\\"uller", "", "<AA> | ke | M<\">uller"},
    {"a\r\nb\n\tc", "", "a | b | c"},
    {"\\\\x \\{a} a\\ b\\", "", "<\\>x | \\{a} | a\\ | b\\"},
    {"A,B", ",", "A | , | B"},
    {",", ",", ","},
    {"A,,B", ",", "A | , | , | B"},
    {"{Smith and Sons, Ltd.}", ",", "{Smith|and|Sons|,|Ltd.}"},
    {"xandyand", "and", "x | and | y | and"},
    {"aaa", "aa", "aa | a"},
    {"a{b}c{b}d{bb}", "{b}", "a | {b} | c | {b} | d{bb}"},
    {"a\\em\\em \\emph", "\\em", "a | <em> | <em> | <emph>"},
    {"\\,x", ",", "<,>x"},
};

TEST(ReadFrom, WordsAndLetters) {
    for (const WordsCase& c : wordsCases) {
        SCOPED_TRACE(std::string(c.value) + " / " + c.splitWord);
        // The target starts with two words, so a readFrom that appended instead of replacing would
        // show "old | content" in front of every expected result.
        Text t = [] {
            Text old;
            old.readFrom("old content", "");
            return old;
        }();
        t.readFrom(c.value, c.splitWord);
        EXPECT_EQ(describe(t), c.words);
    }
}

TEST(ReadFrom, SplitWordInsideGroupsRendersAsAWord) {
    Text t;
    t.readFrom("{Smith and Sons, Ltd.}", ",");
    // Rendering puts one space between words, so the comma cut out inside the group gains a space
    // before it that the input did not have.
    EXPECT_EQ(t.content(ContentOptions{}), "{Smith and Sons , Ltd.}");
}

struct ErrorCase {
    const char* value;
    const char* message;
    const char* kept; // the words complete before the error
};

// Messages give line and column, both counted from 1: in the third line " {z w" the input ends
// after five characters, hence 3:6. A word is kept only once something has ended it: "a b\x01"
// keeps a but not b, which was still being read, while the brace in "a}b" does end a.
const ErrorCase errorCases[] = {
    {"   ", "qenbib::Text::readFrom:1:4: unexpected end of file", ""},
    {"{ }", "qenbib::Text::readFrom:1:3: unexpected token: }", ""},
    {"{a", "qenbib::Text::readFrom:1:3: expecting RBRACE, found ''", ""},
    {"{", "qenbib::Text::readFrom:1:1: unexpected token: {", ""},
    {"a}b", "qenbib::Text::readFrom:1:2: expecting EOF, found '}'", "a"},
    {"}", "qenbib::Text::readFrom:1:1: unexpected token: }", ""},
    {"x y\n\n {z w", "qenbib::Text::readFrom:3:6: expecting RBRACE, found ''", "x | y"},
    {"a\rb", "qenbib::Text::readFrom:1:3: expecting '0x0A', found ''b''", ""},
    {"a b\x01", "qenbib::Text::readFrom:1:4: unexpected char: 0x01", "a"},
    {"a \x02", "qenbib::Text::readFrom:1:3: unexpected char: 0x02", "a"},
};

TEST(ReadFrom, ErrorsAreParsingErrors) {
    for (const ErrorCase& c : errorCases) {
        SCOPED_TRACE(c.value);
        Text t;
        try {
            t.readFrom(c.value, "");
            // ADD_FAILURE records the failure without throwing, so the check of the kept words
            // below still runs.
            ADD_FAILURE() << "no error";
        } catch (const parsing_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_TRUE(e.isInline());
        }
        // An error does not empty the text: the words finished before it stay in place.
        EXPECT_EQ(describe(t), c.kept);
    }
}

TEST(ReadFrom, NulCharacterIsAnError) {
    Text t;
    // The explicit length matters: built from the bare literal, the string would stop at the NUL
    // and hold just the valid value "a".
    EXPECT_THROW(t.readFrom(std::string("a\0b", 3), ""), parsing_error);
}

TEST(ReadFrom, UnusableSplitWords) {
    // A split word must itself read as exactly one word. "a b" reads as two, and the others do not
    // read as a text at all. The value "x" is valid, so the error can come only from the split
    // word.
    const struct {
        const char* splitWord;
        const char* message;
    } cases[] = {
        {"a b", "a b is not a single word"},
        {"{", "{ is not a valid Text"},
        {" ", "  is not a valid Text"},
        {"a\x01", "a\x01 is not a valid Text"},
    };
    for (const auto& c : cases) {
        Text t;
        try {
            t.readFrom("x", c.splitWord);
            ADD_FAILURE() << "no error for " << c.splitWord;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(ValueParser, SplitWordCanBeChangedAndCleared) {
    Text t;
    std::istringstream in("a,b-c");
    valuelexer lexer(in);
    valueparser parser(lexer);
    parser.pushText(&t);
    parser.setSplitWord(",");
    // A rejected split word must leave the parser usable for the calls that follow.
    EXPECT_THROW(parser.setSplitWord("x y"), std::invalid_argument);
    parser.setSplitWord("-");
    // The last call wins, and an empty string clears the split word. Had "," or "-" stayed in
    // force, the value would come out as several words instead of one.
    parser.setSplitWord("");
    parser.parse();
    EXPECT_EQ(describe(t), "a,b-c");
}

} // namespace

std::vector<texttest::TableValue> texttest::grammarTableValues() {
    std::vector<TableValue> out;
    for (const WordsCase& c : wordsCases)
        out.push_back({c.value, c.splitWord});
    // The error tests read their values without a split word, so these rows carry an empty one.
    // Expected results are left out, since the caller compares two readers with each other.
    for (const ErrorCase& c : errorCases)
        out.push_back({c.value, ""});
    return out;
}
