// Tests of the text model: rendering under the content options, letter kinds, deep copies,
// accent translation and the accent dictionary.
#include "value.h"

#include "tables.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace qenbib;

namespace {

// With the default options both braces and commands are rendered.
constexpr ContentOptions Plain{};

// No split word is used, so a comma stays inside its word. An invalid value throws out of the
// calling test.
Text parse(const std::string& value) {
    Text t;
    t.readFrom(value, "");
    return t;
}

struct RenderCase {
    const char* value;
    const char* plain;
    const char* noBraces;
    const char* noTokens;
    const char* both;
};

// Leaving out commands removes letters but not words: in "A \em B" the middle word becomes empty
// and its separators stay, which gives two spaces. The backslash in "\{x}" is a plain character
// and so survives NoTokens. Runs of white space shrink to one space because only the words are
// stored.
const RenderCase renderCases[] = {
    {"", "", "", "", ""},
    {"A{b c}\\em", "A{b c}\\em", "Ab c\\em", "A{b c}", "Ab c"},
    {"{}", "{}", "", "{}", ""},
    {"A \\em B", "A \\em B", "A \\em B", "A  B", "A  B"},
    {"{ A  B }", "{A B}", "A B", "{A B}", "A B"},
    {"  Jean   Dupont  ", "Jean Dupont", "Jean Dupont", "Jean Dupont", "Jean Dupont"},
    {"{\\'E}mile {{x}y}", "{\\'E}mile {{x}y}", "\\'Emile xy", "{E}mile {{x}y}", "Emile xy"},
    {"a\\\\b \\'", "a\\\\b \\'", "a\\\\b \\'", "ab ", "ab "},
    {"caf\xE9 \\{x}", "caf\xE9 \\{x}", "caf\xE9 \\x", "caf\xE9 \\{x}", "caf\xE9 \\x"},
};

TEST(TextRendering, UnderTheFourOptions) {
    for (const RenderCase& c : renderCases) {
        SCOPED_TRACE(c.value);
        const Text t = parse(c.value);
        EXPECT_EQ(t.content(Plain), c.plain);
        EXPECT_EQ(t.content(NoBraces), c.noBraces);
        EXPECT_EQ(t.content(NoTokens), c.noTokens);
        EXPECT_EQ(t.content(NoBraces | NoTokens), c.both);
        EXPECT_TRUE(t.hasContent(c.plain, Plain));
        // With a single word there are no separators, so the word alone must render exactly as the
        // whole text does.
        if (t.nbWords() == 1) {
            EXPECT_EQ(t[0]->content(NoBraces | NoTokens), c.both);
            EXPECT_TRUE(t[0]->hasContent(c.noBraces, NoBraces));
        }
    }
}

TEST(TextRendering, HandBuiltWordsAndEmptyWords) {
    Text t;
    EXPECT_EQ(t.nbWords(), 0u);
    // Adding null appends a new empty word and returns it, so that it can be filled in place.
    Word* w = t.add(nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->nbLetters(), 0u);
    EXPECT_EQ(t.content(Plain), "");
    w->add(new SingleLetter('A'));
    t.add(nullptr);
    // The second word is empty but still gets its separator, hence the trailing space.
    EXPECT_EQ(t.content(Plain), "A ");

    Word built;
    built.add(new SingleLetter('A'));
    auto* group = new PseudoLetter;
    // The inner add returns the new word, which then takes the letter. The two calls build the
    // words b and c of the group {b c}.
    group->text()->add(nullptr)->add(new SingleLetter('b'));
    group->text()->add(nullptr)->add(new SingleLetter('c'));
    built.add(group);
    built.add(new TokenLetter("em"));
    EXPECT_EQ(built.content(Plain), "A{b c}\\em");
    EXPECT_EQ(built.content(NoBraces), "Ab c\\em");
    EXPECT_EQ(built.content(NoTokens), "A{b c}");
    EXPECT_EQ(built.content(NoBraces | NoTokens), "Ab c");
    EXPECT_TRUE(built.hasPseudoLetters());
    // Letter 2 is the command, after the A and the group, and its rendering includes the backslash
    // that its stored name lacks.
    EXPECT_TRUE(built[2]->hasContent("\\em", Plain));
    EXPECT_FALSE(parse("plain")[0]->hasPseudoLetters());
}

TEST(Letters, KindsAndTests) {
    const SingleLetter seven('7');
    // isSingle asks whether the character is an unaccented letter from A to Z or a to z, while
    // asSingle asks only for the kind of object. The digit 7 therefore fails the first and passes
    // the second.
    EXPECT_FALSE(seven.isSingle());
    EXPECT_TRUE(seven.isTheSingle('7'));
    EXPECT_EQ(seven.asSingle(), &seven);
    EXPECT_FALSE(SingleLetter('-').isSingle());
    EXPECT_FALSE(SingleLetter('\xE9').isSingle());
    EXPECT_TRUE(SingleLetter('Q').isSingle());
    EXPECT_TRUE(SingleLetter('z').isSingle());
    EXPECT_FALSE(SingleLetter('[').isSingle()); // between Z and a

    const TokenLetter em("em");
    EXPECT_TRUE(em.isToken());
    EXPECT_TRUE(em.isTheToken("em"));
    EXPECT_FALSE(em.isTheToken("EM"));
    EXPECT_FALSE(em.isTheSingle('e'));
    EXPECT_EQ(em.asSingle(), nullptr);
    EXPECT_EQ(em.asPseudo(), nullptr);
    EXPECT_FALSE(em.isSingle());

    const PseudoLetter group;
    EXPECT_TRUE(group.isPseudo());
    EXPECT_FALSE(group.isToken());
    EXPECT_EQ(group.asToken(), nullptr);
    EXPECT_FALSE(group.isTheToken(""));
    // A new group already has a text of its own, empty but not null, so callers can add words to
    // it at once.
    ASSERT_NE(group.text(), nullptr);
    EXPECT_EQ(group.text()->nbWords(), 0u);
}

// Copies must own every object, down to the texts of nested groups: the source is changed and
// then destroyed, and the sanitizer build catches any object the copies still share with it.
TEST(DeepCopies, ShareNothingWithTheSource) {
    const std::string value = "A{b {c \\em}} x{}";
    auto source = std::make_unique<Text>(parse(value));

    Text copied(*source);
    Text assigned = parse("old words");
    assigned = *source;
    std::unique_ptr<Text> cloned(source->clone());
    Word wordCopy(*(*source)[0]);
    // The temporary text lives until the end of this statement, so its word must be copied here
    // and not merely pointed to. The next line then assigns over a word that already has a letter.
    Word wordAssigned = *parse("z")[0];
    wordAssigned = *(*source)[0];
    std::unique_ptr<Word> wordClone((*source)[0]->clone());
    std::unique_ptr<Letter> groupClone((*(*source)[0])[1]->clone());

    // Change the innermost group of the source, then destroy the source.
    const PseudoLetter* outer = (*(*source)[0])[1]->asPseudo();
    // Word 1 of the outer group is {c \em}, and its letter 0 is the inner group.
    const PseudoLetter* inner = (*(*outer->text())[1])[0]->asPseudo();
    inner->text()->add(nullptr)->add(new SingleLetter('!'));
    // This proves that the change reached the source; otherwise the unchanged copies below would
    // prove nothing.
    EXPECT_EQ(source->content(Plain), "A{b {c \\em !}} x{}");
    // From here on outer and inner point to destroyed letters and must not be used.
    source.reset();

    for (const Text* t : {&copied, &assigned, cloned.get()})
        EXPECT_EQ(t->content(Plain), value);
    for (const Word* w : {&wordCopy, &wordAssigned, wordClone.get()})
        EXPECT_EQ(w->content(Plain), "A{b {c \\em}}");
    EXPECT_EQ(groupClone->content(Plain), "{b {c \\em}}");
}

TEST(DeepCopies, SelfAssignmentChangesNothing) {
    Text t = parse("A{b c} \\em");
    Text& same = t;
    // An assignment that cleared its target before copying would lose the words here, since source
    // and target are one object.
    t = same;
    EXPECT_EQ(t.content(Plain), "A{b c} \\em");
    Word& w = *t[0];
    w = *t[0];
    EXPECT_EQ(t.content(Plain), "A{b c} \\em");
}

struct TranslateCase {
    const char* value;
    const char* translated;
};

// In these rows a command followed by a letter or group is looked up together with it. A known
// pair becomes its byte, so \c{c} gives \xE7 and the braces go. An unknown pair loses only the
// command, so \em{Title} gives {Title}. A command that ends its word stays, like \ss. The literal
// after \xF1 is broken in two because a hex escape would otherwise take in the following a as a
// digit.
const TranslateCase translateCases[] = {
    {"r\\'esum\\'e", "r\xE9sum\xE9"},
    {"Fran\\c{c}ois", "Fran\xE7ois"},
    {"{\\'E}mile", "{\xC9}mile"},
    {"Jos{\\'e}", "Jos{\\'e}"},
    {"{\\em Title}", "{\\em Title}"},
    {"\\'x", "x"},
    {"Andr\\'e M\\\"uller \\~na\\^\\i", "Andr\xE9 M\xFCller \xF1"
                                        "a\\i"},
    {"\\'{e}t\\`{a}", "\xE9t\xE0"},
    {"\\A{E}\\a{e}\\r{a}\\r{A}\\s{s}x", "\xC6\xE6\xE5\xC5\xDFx"},
    {"\\ss \\AE \\AA", "\\ss \\AE \\AA"},
    {"\\em{Title}", "{Title}"},
    {"\\'", "\\'"},
    {"{}", "{}"},
    {"", ""},
    // Characters other than letters are kept wherever they stand.
    {"Jean-Fran\\c{c}ois 2\\`a \xE9t\\'e", "Jean-Fran\xE7ois 2\xE0 \xE9t\xE9"},
};

TEST(Translate, WithTheIsoAccents) {
    for (const TranslateCase& c : translateCases) {
        SCOPED_TRACE(c.value);
        Text t = parse(c.value);
        t.translate(isoaccents());
        EXPECT_EQ(t.content(Plain), c.translated);
    }
}

TEST(Translate, ReplacementsBecomeSingleLettersAndEmptyWordsStay) {
    Text t = parse("\\'ea");
    t.add(nullptr);
    t.translate(isoaccents());
    ASSERT_EQ(t.nbWords(), 2u);
    // The command and its e became one letter and the a is the other, which makes two.
    ASSERT_EQ(t[0]->nbLetters(), 2u);
    ASSERT_NE((*t[0])[0]->asSingle(), nullptr);
    EXPECT_EQ((*t[0])[0]->asSingle()->character(), '\xE9');
    EXPECT_EQ(t[1]->nbLetters(), 0u);

    Dictionary d;
    // The key is the command without its backslash, then the argument. The three characters of the
    // replacement become three letters, so with the y the word has four.
    d[{"oe", "x"}] = "OE!";
    Text u = parse("\\oe{x}y");
    u.translate(d);
    EXPECT_EQ(u.content(Plain), "OE!y");
    EXPECT_EQ(u[0]->nbLetters(), 4u);
}

TEST(IsoAccents, OneDictionaryOf57Entries) {
    const Dictionary& d = isoaccents();
    // Comparing addresses checks that each call returns the same object and not an equal copy.
    EXPECT_EQ(&d, &isoaccents());
    EXPECT_EQ(d.size(), 57u);
    const struct {
        const char* command;
        const char* argument;
        const char* byte;
    } samples[] = {
        {"`", "u", "\xF9"}, {"'", "Y", "\xDD"}, {"^", "I", "\xCE"}, {"\"", "o", "\xF6"},
        {"~", "N", "\xD1"}, {"r", "A", "\xC5"}, {"c", "C", "\xC7"}, {"A", "E", "\xC6"},
        {"a", "a", "\xE5"}, {"s", "s", "\xDF"},
    };
    for (const auto& s : samples) {
        auto found = d.find({s.command, s.argument});
        // The test must stop here when a pair is absent, since the end iterator cannot be
        // dereferenced below.
        ASSERT_NE(found, d.end()) << s.command << s.argument;
        EXPECT_EQ(found->second, s.byte);
    }
    EXPECT_EQ(d.count({"~", "e"}), 0u);
    // Each replacement is a single byte, as in ISO 8859-1; a UTF-8 accent would take two.
    for (const auto& entry : d)
        EXPECT_EQ(entry.second.size(), 1u);
}

} // namespace

// Defined outside the unnamed namespace so that the scanner tests can link to it, while the table
// it reads stays private to these tests.
std::vector<std::string> texttest::renderTableValues() {
    std::vector<std::string> out;
    for (const RenderCase& c : renderCases)
        out.push_back(c.value);
    return out;
}
