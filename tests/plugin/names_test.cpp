// Tests of the readable names: the LaTeX decoder, and the labels and identity keys that the name
// style "Readable" gives to authors written as real bibliographies write them.
#include "identity.h"
#include "latex.h"

#include <author.h>

#include <gtest/gtest.h>

#include <string>

using namespace importbibtex;

namespace {

// --- decodeLatex -------------------------------------------------------------------------------

TEST(DecodeLatex, Table) {
    // Each text is written with C++ escapes, so "M\\\"uller" reaches the decoder as M\"uller. The
    // first accent rows spell one name with the braces and the blank in different places, and all
    // must end as the same Müller.
    const struct {
        const char* what;
        // The comparison is by bytes. The accented literals therefore need a compiler that stores
        // them as UTF-8, and a letter followed by a combining mark does not equal its composed
        // form: o plus U+0308 has to come out as the single ö.
        std::string text, decoded;
    } cases[] = {
        {"plain text stays", "Graph Drawing 2019", "Graph Drawing 2019"},
        {"accent, no braces", "M\\\"uller", "Müller"},
        {"accent, braced letter", "M\\\"{u}ller", "Müller"},
        {"accent in braces", "M{\\\"u}ller", "Müller"},
        {"accent and letter braced", "M{\\\"{u}}ller", "Müller"},
        {"accent, blank, letter", "M{\\\" u}ller", "Müller"},
        {"accents Latin-1 lacks", "\\v{r}\\H{o}\\k{a}\\u{g}\\={e}\\.{z}\\r{u}\\c{s}\\d{h}",
         "řőąğēżůşḥ"},
        {"accent of a letter name, blank", "Ji\\v r\\'\\i", "Jiří"},
        {"accent on a capital", "{\\v{Z}}ubrini{\\'c}", "Žubrinić"},
        {"dotless i and j under accents", "{\\'\\i}{\\^{\\j}}{\\\"{\\i}}", "íĵï"},
        {"two accents on one letter", "\\'{\\\"u}", "ǘ"},
        {"special letters",
         "\\ss{} \\o{} \\O{} \\l{} \\L{} \\aa{} \\AA{} \\ae{} \\AE{} \\oe{} \\OE{} \\i{} \\j",
         "ß ø Ø ł Ł å Å æ Æ œ Œ ı ȷ"},
        {"special letter inside a word", "Bogus{\\l}aw Sch\\o rder", "Bogusław Schørder"},
        {"escaped characters", "A \\& B, 50\\% \\$ \\# \\_ \\{\\}", "A & B, 50% $ # _ {}"},
        {"ties, dashes, quotes", "C.~G. 1--2---3 ``q''", "C. G. 1–2—3 “q”"},
        {"other command gives its argument", "{{\\acro{TUG} Elections committee}}",
         "TUG Elections committee"},
        {"command without argument gives its name", "{\\TeX} and \\TeX{} and \\LaTeXe",
         "TeX and TeX and LaTeX2ε"},
        {"font switches and sort keys print nothing", "{\\em stress} {\\noopsort{b}}van Dam",
         "stress van Dam"},
        {"addresses as written",
         "\\url{http://tug.org/~karl/a--b} \\href{http://x.org}{\\TeX{} site}",
         "http://tug.org/~karl/a--b TeX site"},
        {"mathematics", "$\\alpha$-Shapes in $O(n)$", "α-Shapes in O(n)"},
        {"blanks collapse and ends go", "  a \\relax  b  ", "a b"},
        {"decomposed input composed (NFC)", "Jo\u0308rg", "Jörg"},
        {"UTF-8 and a broken byte kept", "Jörg \xFF M\\\"{u}", "Jörg \xFF Mü"},
        {"unclosed and stray braces", "{a}}{b", "ab"},
        {"backslash at the end", "a\\", "a"},
        {"unclosed address", "\\url{a~b", "a~b"},
        {"accent with nothing after it", "a\\\"", "a"},
        {"accent on an empty group is dropped", "x\\'{}y \\hbox{\\'{\\relax}}z", "xy z"},
        {"lengths of spacing commands dropped",
         "a\\kern-.05em b\\raise 0.5ex\\hbox{c}\\hspace{1em}d", "abcd"},
        {"unknown control symbol", "a\\*b", "a*b"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after one fails, and `what` names the
    // failing row.
    for (const auto& c : cases)
        EXPECT_EQ(decodeLatex(c.text), c.decoded) << c.what;
}

TEST(DecodeLatex, DeepNestingAndLongCommands) {
    // A decoder that called itself once for each brace could run out of stack at 100000 levels, so
    // this row holds it to a bounded call depth. The accent in the middle shows that the content
    // still gets through.
    const std::string deep = std::string(100000, '{') + "\\\"u" + std::string(100000, '}');
    EXPECT_EQ(decodeLatex(deep), "ü");
    // The braces are never closed here. The argument of \noopsort prints nothing, so an unclosed
    // one swallows everything to the end of the text, the x included.
    const std::string dropped = "\\noopsort" + std::string(50000, '{') + "x";
    EXPECT_EQ(decodeLatex(dropped), "");
    // A command without an argument gives its name, and that name must not be cut at some fixed
    // length.
    EXPECT_EQ(decodeLatex("\\" + std::string(10000, 'z')), std::string(10000, 'z'));
}

// The promise runs one way. A false answer means that decodeLatex would return the text unchanged,
// while a true answer may be a false alarm: Jörg in UTF-8 answers true although decoding leaves it
// as it is.
TEST(DecodeLatex, MayHoldLatexIsFalseOnlyForTextLeftAlone) {
    for (const std::string text : {"Graph Drawing", "O(n) & more: 2019.", "", "x"}) {
        EXPECT_FALSE(mayHoldLatex(text)) << text;
        // This is what gives the false answer its meaning. If mayHoldLatex said false for a text
        // that decoding changes, a caller that skipped the decoder on that answer would keep the
        // raw LaTeX.
        EXPECT_EQ(decodeLatex(text), text);
    }
    // Blanks count as well as commands, because decoding collapses runs of them and trims the
    // ends: "a  b" becomes "a b". A hyphen counts because two in a row turn into a dash.
    for (const std::string text :
         {"a  b", " a", "a ", "a-b", "a~b", "a\\&b", "{a}", "J\xC3\xB6rg", "it's", "a\tb", "$x$"})
        EXPECT_TRUE(mayHoldLatex(text)) << text;
}

// --- labels and keys of real names -------------------------------------------------------------

// The readable label and identity key of the one person of the author field `field`.
std::pair<std::string, std::string> readable(const std::string& field, bool member = false) {
    // The field takes the whole path of a real one: the author list splits it into name parts,
    // ReadableName reads these, and the label and the key are then written from the same reading.
    qenbib::AuthorList list;
    list.readFrom(field.c_str(), qenbib::WordCase::BibTeX);
    // A fatal ASSERT can't stand in a function that returns a value, so the count is checked with
    // EXPECT and then tested again by hand.
    EXPECT_EQ(list.size(), 1u) << field;
    // Without this return, list[0] would be read from a list that may be empty. The pair of empty
    // strings makes the caller's own comparisons fail too.
    if (list.size() != 1)
        return {};
    ReadableName name;
    name.read(list[0].first(), list[0].von(), list[0].last(), list[0].jr());
    // Both strings start empty, so nothing from an earlier name can get into the result.
    std::pair<std::string, std::string> result;
    name.writeLabel(result.first);
    // Only the key depends on `member`, which cuts the initials down to one. The label is the same
    // either way.
    name.writeIdentityKey(result.second, member);
    return result;
}

TEST(ReadableNames, LabelsAndKeysOfRealNames) {
    // Spellings of one person must meet in one key. Jörg Müller in LaTeX, composed UTF-8,
    // decomposed UTF-8 and Latin-1 bytes gives "J. Muller" each time. A homonym number stays in
    // the key, so "W. Wang 0001" remains apart from other people called Wei Wang, whereas a suffix
    // such as Jr. shows in the label alone.
    const struct {
        // For "Dos Santos, Ana Da Silva" the first name has three words and gives A. D. S., and
        // the particle Dos is lowered in the key but not in the label. A name without a first name
        // has a key that starts with a blank, as in " Aristotle".
        std::string field, label, key;
    } cases[] = {
        // tugboat.bib
        {"Marcel Kr{\\\"u}ger", "Marcel Krüger", "M. Kruger"},
        {"Fran{\\c{c}}ois Jalbert", "François Jalbert", "F. Jalbert"},
        {"Ji{\\v{r}}{\\'\\i} Vesel{\\'y}", "Jiří Veselý", "J. Vesely"},
        {"Bogus{\\l}aw Jackowski", "Bogusław Jackowski", "B. Jackowski"},
        {"Darko {\\v{Z}}ubrini{\\'c}", "Darko Žubrinić", "D. Zubrinic"},
        {"{Adobe Systems, Inc.}", "Adobe Systems, Inc.", " Adobe Systems, Inc."},
        {"{{\\acro{TUG} Elections committee}}", "TUG Elections committee",
         " TUG Elections committee"},
        {"C. G. van der Laan", "C. G. van der Laan", "C. G. van der Laan"},
        {"C. G. {van der Laan}", "C. G. van der Laan", "C. G. van der Laan"},
        {"Pawe{\\l} {\\L}uczak", "Paweł Łuczak", "P. Luczak"},
        {"Zolt{\\'a}n K{\\H{o}}v{\\'a}ri", "Zoltán Kővári", "Z. Kovari"},
        {"{\\O}yvind {\\AA}sen", "Øyvind Åsen", "O. Asen"},
        {"{\\\"O}zg{\\\"u}r {\\\"U}lusoy", "Özgür Ülusoy", "O. Ulusoy"},
        // particles and suffixes
        {"Ludwig van Beethoven", "Ludwig van Beethoven", "L. van Beethoven"},
        {"Steele, Jr., Guy L.", "Guy L. Steele Jr.", "G. L. Steele"},
        {"van der Berg, Pieter", "Pieter van der Berg", "P. van der Berg"},
        {"Aristotle", "Aristotle", " Aristotle"},
        {"{\\'E}mile Zola", "Émile Zola", "E. Zola"},
        // a suffix without its comma, and DBLP's homonym numbers
        {"Guy L. Steele Jr.", "Guy L. Steele Jr.", "G. L. Steele"},
        {"Ludwig van der Waals Sr.", "Ludwig van der Waals Sr.", "L. van der Waals"},
        {"King, III, Martin Luther", "Martin Luther King III", "M. L. King"},
        {"Jr.", "Jr.", " Jr."},
        {"Wei Wang 0001", "Wei Wang 0001", "W. Wang 0001"},
        {"J{\\\"{o}}rg M{\\\"{u}}ller 0002", "Jörg Müller 0002", "J. Muller 0002"},
        {"{Report 2020}", "Report 2020", " Report 2020"},
        // particles with capitals
        {"{Van der Waals}, Ludwig", "Ludwig Van der Waals", "L. van der Waals"},
        {"De La Fontaine, Jean-Pierre", "Jean-Pierre De La Fontaine", "J. de la Fontaine"},
        {"Dos Santos, Ana Da Silva", "Ana Da Silva Dos Santos", "A. D. S. dos Santos"},
        {"Ludwig Van", "Ludwig Van", "L. Van"},
        // UTF-8 first names start with a capital as their LaTeX spellings do
        {"Émile Zola", "Émile Zola", "E. Zola"},
        {"Åsa Åberg", "Åsa Åberg", "A. Aberg"},
        {"Željko de Ávila", "Željko de Ávila", "Z. de Avila"},
        // texbook3.bib: a sort key, kerning and a raised accent
        {"{\\noopsort{Han}H{\\`a}n Th{\\^e}{\\kern-.05em}\\llap{\\raise 0.5ex\\hbox{\\'{\\relax}}} "
         "Th{\\`a}nh}",
         "Hàn Thê Thành", " Han The Thanh"},
        // one person from DBLP, ACM and Zotero, and from an old Latin-1 file
        {"J{\\\"{o}}rg M{\\\"{u}}ller", "Jörg Müller", "J. Muller"},
        {"M\\\"{u}ller, J\\\"{o}rg", "Jörg Müller", "J. Muller"},
        {"Jörg Müller", "Jörg Müller", "J. Muller"},
        {"Jo\u0308rg Mu\u0308ller", "Jörg Müller", "J. Muller"},
        {"J\xF6rg M\xFCller", "Jörg Müller", "J. Muller"},
        // letters of other scripts keep their marks
        {"Ελένη Καλλέργη", "Ελένη Καλλέργη", "Ε. Καλλέργη"},
    };
    // These rows have no description, so the raw field is printed to identify a failure.
    for (const auto& c : cases) {
        const auto [label, key] = readable(c.field);
        EXPECT_EQ(label, c.label) << c.field;
        EXPECT_EQ(key, c.key) << c.field;
    }
}

TEST(ReadableNames, AMemberKeepsOneInitial) {
    // A hyphenated name counts as one word, so Jean-Pierre gives J. and not J. P. in both calls.
    // The second word, Étienne, adds its folded E. only for a non-member.
    EXPECT_EQ(readable("Jean-Pierre {\\'E}tienne Dupont", true).second, "J. Dupont");
    EXPECT_EQ(readable("Jean-Pierre {\\'E}tienne Dupont", false).second, "J. E. Dupont");
}

TEST(ReadableNames, FirstLengthCountsCharacters) {
    qenbib::AuthorList list;
    list.readFrom("M. Sakamoto and Munekazu Sakamoto and {\\'E}mile Zola",
                  qenbib::WordCase::BibTeX);
    // This one is fatal because the loop indexes three authors without checking again.
    ASSERT_EQ(list.size(), 3u);
    std::size_t lengths[3];
    for (std::size_t i = 0; i < 3; ++i) {
        // A new object for each author keeps the parts of one name out of the next.
        ReadableName name;
        name.read(list[i].first(), list[i].von(), list[i].last(), list[i].jr());
        lengths[i] = name.firstLength();
    }
    // The period counts, so "M." has length 2.
    EXPECT_EQ(lengths[0], 2u);
    EXPECT_EQ(lengths[1], 8u);
    // Émile is five characters, but six bytes in UTF-8 and nine characters as written in LaTeX, so
    // this value fails if the length is taken from bytes or from the undecoded text.
    EXPECT_EQ(lengths[2], 5u);
}

TEST(FoldDiacritics, LatinLettersOnly) {
    // Ł, Ø and Đ have no Unicode decomposition, so dropping combining marks alone would not fold
    // them. Letters such as æ and ß stay, the Greek ά keeps its accent, and the bytes C3 28 stay
    // because 28 can't continue a sequence.
    const struct {
        std::string text, folded;
    } cases[] = {
        {"Ångström Łódź Ørsted Đorđević", "Angstrom Lodz Orsted Dordevic"},
        {"ÀÉÎÕÜÝ àéîõüÿ ŞşŢţ", "AEIOUY aeiouy SsTt"},
        {"u\u0308 e\u0301\u0301", "u e"},
        {"æ œ ß ð þ", "æ œ ß ð þ"},
        {"Zhang 张 ά", "Zhang 张 ά"},
        {"\xC3\x28 M\xFC", "\xC3\x28 M\xFC"},
    };
    for (const auto& c : cases) {
        // foldDiacritics changes its argument in place, so it gets a copy and the row keeps the
        // original for the message.
        std::string text = c.text;
        foldDiacritics(text);
        EXPECT_EQ(text, c.folded) << c.text;
    }
}

} // namespace
