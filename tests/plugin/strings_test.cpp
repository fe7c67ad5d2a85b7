// Tests of the plug-in's string work: UTF-8 forcing, atoi-like numbers, the KoRVA comment,
// author labels and identity keys.
#include "identity.h"
#include "korva.h"
#include "number.h"
#include "utf8.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

using namespace importbibtex;

namespace {

// The values are int because one such as 0xE9 would be a narrowing error in a list of signed char.
// They must lie in 0 to 255, since the cast keeps one byte. A zero gives a real NUL byte, where a
// string literal would end.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// The argument is taken by value, so the in-place conversion never touches the caller's string.
std::string forced(std::string s) {
    forceUtf8String(s);
    return s;
}

// --- forceUtf8String ---------------------------------------------------------------------------

// The single bytes that become a two-byte letter, with the second byte of that letter.
std::map<int, int> convertedBytes() {
    std::map<int, int> m;
    // The letters U+00C0 to U+00FF are written in UTF-8 as C3 followed by the code minus 0x40, so
    // E9 (é) becomes C3 A9. The bytes E6 and FD are absent because they are left as they are.
    for (int b : {0xC8, 0xC9, 0xCA, 0xCB, 0xDF, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5,
                  0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF1, 0xF2,
                  0xF3, 0xF4, 0xF5, 0xF6, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFF})
        m[b] = b - 0x40; // ISO-8859-1
    // Code page 850 orders its letters differently, so no single offset works and each second byte
    // is listed. D2 is read as its Ê (C3 8A), not as the Latin-1 Ò.
    const int cp850[][2] = {{0x81, 0xBC}, {0x82, 0xA9}, {0x83, 0xA2}, {0x84, 0xA4}, {0x85, 0xA0},
                            {0x86, 0xA5}, {0x88, 0xAA}, {0x89, 0xAB}, {0x8A, 0xA8}, {0x8B, 0xAF},
                            {0x8C, 0xAE}, {0x8D, 0xAC}, {0x90, 0x89}, {0x93, 0xB4}, {0x94, 0xB6},
                            {0x95, 0xB2}, {0x96, 0xBB}, {0x97, 0xB9}, {0x98, 0xBF}, {0x9B, 0xB8},
                            {0xA0, 0xA1}, {0xA1, 0xAD}, {0xA2, 0xB3}, {0xA3, 0xBA}, {0xA4, 0xB1},
                            {0xD2, 0x8A}, {0xD3, 0x8B}, {0xD4, 0x88}};
    // The two groups must not share a byte, or this assignment would silently replace an entry
    // made above.
    for (const auto& p : cp850)
        m[p[0]] = p[1];
    return m;
}

TEST(ForceUtf8, EverySingleByte) {
    const auto converted = convertedBytes();
    // 32 Latin-1 bytes and 28 from code page 850 make 60. A byte entered twice would shrink the
    // map and stop the test here.
    ASSERT_EQ(converted.size(), 60u);
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int b = 0; b < 256; ++b) {
        const auto it = converted.find(b);
        // A byte outside the map must come back alone and unchanged, even where it is not valid
        // UTF-8, as with a lone 80.
        const std::string expected = it == converted.end() ? bytes({b}) : bytes({0xC3, it->second});
        EXPECT_EQ(forced(bytes({b})), expected) << "byte " << std::hex << b;
    }
}

struct Utf8Case {
    const char* what;
    // These are strings rather than pointers because bytes() returns a temporary, which the row
    // has to own.
    std::string in, out;
};

TEST(ForceUtf8, Sequences) {
    // A complete sequence wins over the table: E9 80 BF stays, while E9 before a plain a becomes
    // é. In the cut F0 9F 98 the fourth byte is lacking, so each byte is judged alone; F0 and 9F
    // stay and 98 turns into C3 BF. A lone C3 also protects the byte after it, which is why C3 E9
    // does not change.
    const Utf8Case cases[] = {
        {"empty", "", ""},
        {"ASCII", "Plain text, 123.", "Plain text, 123."},
        {"Latin-1 Müller", bytes({0x4D, 0xFC, 0x6C, 0x6C, 0x65, 0x72}),
         bytes({0x4D, 0xC3, 0xBC, 0x6C, 0x6C, 0x65, 0x72})},
        {"cp850 René", bytes({0x52, 0x65, 0x6E, 0x82}), bytes({0x52, 0x65, 0x6E, 0xC3, 0xA9})},
        {"UTF-8 é", bytes({0xC3, 0xA9}), bytes({0xC3, 0xA9})},
        {"é then a", bytes({0xE9, 0x61}), bytes({0xC3, 0xA9, 0x61})},
        {"three-byte sequence", bytes({0xE9, 0x80, 0xBF}), bytes({0xE9, 0x80, 0xBF})},
        {"È then continuation", bytes({0xC9, 0x80}), bytes({0xC9, 0x80})},
        {"É then A", bytes({0xC9, 0x41}), bytes({0xC3, 0x89, 0x41})},
        {"lone C3 shields the next byte", bytes({0xC3, 0xE9}), bytes({0xC3, 0xE9})},
        {"lone C3 at the end", bytes({0x41, 0xC3}), bytes({0x41, 0xC3})},
        {"four-byte emoji stays", bytes({0xF0, 0x9F, 0x98, 0x80}), bytes({0xF0, 0x9F, 0x98, 0x80})},
        {"four-byte with lead F4", bytes({0xF4, 0x8F, 0xBF, 0xBF}),
         bytes({0xF4, 0x8F, 0xBF, 0xBF})},
        {"lead F1 (ñ in Latin-1) as a sequence", bytes({0xF1, 0x80, 0x80, 0x80}),
         bytes({0xF1, 0x80, 0x80, 0x80})},
        {"cut four-byte: bytes on their own", bytes({0xF0, 0x9F, 0x98}),
         bytes({0xF0, 0x9F, 0xC3, 0xBF})},
        {"lead F5 is no sequence", bytes({0xF5, 0x80, 0x80, 0x80}),
         bytes({0xC3, 0xB5, 0x80, 0x80, 0x80})},
        {"ý and æ stay", bytes({0xFD, 0xE6}), bytes({0xFD, 0xE6})},
        {"mixed Latin-1 and UTF-8", bytes({0xE9, 0xC3, 0xA9, 0x82}),
         bytes({0xC3, 0xA9, 0xC3, 0xA9, 0xC3, 0xA9})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(forced(c.in), c.out) << c.what;
}

TEST(ForceUtf8, IdempotentOnAllPairs) {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            // The second pass must see its own output as finished letters. E0 before an A becomes
            // C3 A0, and A0 alone is á in code page 850, so a pass that looked at A0 by itself
            // would convert it again.
            const std::string once = forced(bytes({a, b}));
            // ASSERT stops at the first bad pair, as one broken rule could otherwise print
            // thousands of failures.
            ASSERT_EQ(forced(once), once) << std::hex << a << ' ' << b;
        }
}

TEST(ForceUtf8, IdempotentOnLongerMixes) {
    // One byte of each kind that the rules tell apart: ASCII, continuation bytes in and out of
    // the table, lone and sequence leads of each length, and leads beyond the sequences.
    const int kinds[] = {0x41, 0x80, 0x81, 0x98, 0xA0, 0xBF, 0xC2, 0xC3, 0xC9, 0xD2, 0xDF,
                         0xE0, 0xE6, 0xE9, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xF8, 0xFF};
    // All mixes of five bytes would be about 10^12, so 21 values stand for their kinds and the
    // last place takes just three, which makes 583443 strings. Five places are one more than the
    // longest sequence, so a four-byte one also gets a neighbour.
    for (int a : kinds)
        for (int b : kinds)
            for (int c : kinds)
                for (int d : kinds)
                    for (int e : {0x41, 0x80, 0xC3}) {
                        const std::string once = forced(bytes({a, b, c, d, e}));
                        ASSERT_EQ(forced(once), once)
                            << std::hex << a << ' ' << b << ' ' << c << ' ' << d << ' ' << e;
                    }
}

// --- leadingInt --------------------------------------------------------------------------------

TEST(LeadingInt, ReadsLikeAtoiAndClamps) {
    // Leading white space is skipped, then one sign and the digits up to the first other character
    // are read. "- 3" gives 0 because the blank follows the sign directly. Past the range of int
    // the result stays at the limit: 2147483648 gives INT_MAX, where atoi would have no defined
    // result.
    const std::pair<const char*, int> cases[] = {
        {"", 0},
        {"abc", 0},
        {"1999", 1999},
        {"  \t\n\v\f\r42x", 42},
        {"+7", 7},
        {"-12", -12},
        {"- 3", 0},
        {"+-3", 0},
        {"2014a", 2014},
        {"19 99", 19},
        {"0042", 42},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999999", INT_MAX},
        {"-99999999999999999999999999", INT_MIN},
    };
    // The quotes in the message make the empty text and leading blanks visible.
    for (const auto& [text, value] : cases)
        EXPECT_EQ(leadingInt(text), value) << '"' << text << '"';
}

// --- the KoRVA comment -------------------------------------------------------------------------

struct KorvaCase {
    const char* what;
    std::string comment;
    // How many positions the test asks about, from 0 to authors - 1.
    int authors;
    // Counted from 0, whereas the comment text counts from 1: "KoRVA: 1 3" stands for {0, 2}.
    std::vector<int> members;
    // Kept apart from `teams` because a second marker with nothing after it gives true and an
    // empty list.
    bool hasTeams;
    std::vector<std::string> teams;
};

TEST(Korva, MarkersAndMemberPositions) {
    // Blanks and newlines separate the tokens, but a tab belongs to its token. In "KoRVA: 2 1" the
    // 2 matches the second author, and the 1 is then already behind, so it matches nobody and ends
    // the list. A first token of 0 blocks the 1 after it in the same way. The marker needs its
    // blank: "KoRVA:1 2" has none and gives no members.
    const KorvaCase cases[] = {
        {"no marker", "Some text before the entry\n", 3, {}, false, {}},
        {"members 1 and 3", "KoRVA: 1 3\n", 3, {0, 2}, false, {}},
        {"text around the marker", "see below KoRVA: 2\nend", 3, {1}, false, {}},
        {"a passed position ends the list", "KoRVA: 2 1", 3, {1}, false, {}},
        {"positions with teams",
         "KoRVA: 1 2\nKoRVA: alpha beta\n",
         3,
         {0, 1},
         true,
         {"alpha", "beta"}},
        {"nothing after the marker", "KoRVA: ", 3, {}, false, {}},
        {"only separators", "KoRVA:   \n \n", 3, {}, false, {}},
        {"no blank after the colon", "KoRVA:1 2", 3, {}, false, {}},
        {"first token 0", "KoRVA: 0 1", 3, {}, false, {}},
        {"non-numeric first token", "KoRVA: one 1", 3, {}, false, {}},
        {"digits then letters", "KoRVA: 2nd", 3, {1}, false, {}},
        {"tab belongs to the token and atoi skips it", "KoRVA: \t2", 3, {1}, false, {}},
        {"carriage return ends the digits", "KoRVA: 1\r\n3\r\n", 3, {0, 2}, false, {}},
        {"huge token is clamped, no member", "KoRVA: 99999999999999999999", 3, {}, false, {}},
        {"very negative token", "KoRVA: -99999999999999999999 1", 3, {}, false, {}},
        {"a position past the authors", "KoRVA: 1 5", 3, {0}, false, {}},
        {"second marker with no teams", "KoRVA: 1 KoRVA: ", 2, {0}, true, {}},
        {"teams separated by runs", "KoRVA: 2\nKoRVA:  x \n\n y\tz", 2, {1}, true, {"x", "y\tz"}},
        {"only the first two markers count",
         "KoRVA: 1\nKoRVA: a KoRVA: b",
         2,
         {0},
         true,
         {"a", "KoRVA:", "b"}},
        {"markers found anywhere, teams verbatim",
         "xKoRVA: 1KoRVA: T\xE9",
         1,
         {0},
         true,
         {"T\xE9"}},
    };
    for (const auto& c : cases) {
        // Not const, since asking for members moves through the tokens of this object. Each row
        // therefore reads its comment anew.
        KorvaComment korva = readKorvaComment(c.comment);
        std::vector<int> members;
        // The positions must be asked in rising order, because a token that has been passed does
        // not come back.
        for (int k = 0; k < c.authors; ++k)
            if (korva.members.isMember(k))
                members.push_back(k);
        EXPECT_EQ(members, c.members) << c.what;
        EXPECT_EQ(korva.hasTeams, c.hasTeams) << c.what;
        EXPECT_EQ(korva.teams, c.teams) << c.what;
    }
}

TEST(Korva, SkippedPositionDoesNotUseUpToken) {
    // Asking position 0 for "KoRVA: 2" must leave the token for position 1.
    KorvaComment korva = readKorvaComment("KoRVA: 2 3");
    // The order of these four questions is part of the test. Position 0 leaves the 2 waiting,
    // position 1 uses it, position 2 uses the 3, and position 3 finds no token left.
    EXPECT_FALSE(korva.members.isMember(0));
    EXPECT_TRUE(korva.members.isMember(1));
    EXPECT_TRUE(korva.members.isMember(2));
    EXPECT_FALSE(korva.members.isMember(3));
}

// --- labels and identity keys ------------------------------------------------------------------

struct NameCase {
    const char* what;
    // One element for each word of the first name, and each word that is not empty can give one
    // initial.
    std::vector<std::string> first;
    std::string last;
    // True keeps only the first initial in the key, so Jean Pierre Martin becomes "J. Martin"
    // instead of "J. P. Martin".
    bool member;
    std::string label, key;
};

TEST(Identity, LabelsAndKeys) {
    // These functions work on the raw text, so the initial of {\'E}mile is its brace. An initial
    // is a whole UTF-8 character, or a single byte if the sequence is broken. Some literals are
    // split in two because a hex escape takes every hex digit that follows: "\xC3A" would be read
    // as one escape.
    const NameCase cases[] = {
        {"member keeps one initial",
         {"Jean", "Pierre"},
         "Martin",
         true,
         "Jean Pierre Martin",
         "J. Martin"},
        {"non-member keeps all initials",
         {"Jean", "Pierre"},
         "Martin",
         false,
         "Jean Pierre Martin",
         "J. P. Martin"},
        {"an initial already", {"J."}, "Martin", false, "J. Martin", "J. Martin"},
        {"one-byte name", {"J"}, "Martin", false, "J Martin", "J. Martin"},
        {"no first name", {}, "Plato", false, " Plato", " Plato"},
        {"no first name, member", {}, "Plato", true, " Plato", " Plato"},
        {"empty first name gives no initial", {""}, "Plato", false, " Plato", " Plato"},
        {"UTF-8 names folded in the key",
         {"H\xC3\xA9l\xC3\xA8ne"},
         "Lef\xC3\xA8vre",
         false,
         "H\xC3\xA9l\xC3\xA8ne Lef\xC3\xA8vre",
         "H. Lefevre"},
        {"Latin-1 label made UTF-8, key stays single-byte",
         {"Ren\xE9"},
         "M\xFCller",
         false,
         "Ren\xC3\xA9 M\xC3\xBCller",
         "R. M\xFCller"},
        {"brace group initial", {"{\\'E}mile"}, "Roux", false, "{\\'E}mile Roux", "{. Roux"},
        {"two-byte initial kept whole",
         {"\xC3\x89mile"},
         "Roux",
         false,
         "\xC3\x89mile Roux",
         "\xC3\x89. Roux"},
        {"lower-case accented initial folded",
         {"\xC3\xA9mile"},
         "Roux",
         false,
         "\xC3\xA9mile Roux",
         "e. Roux"},
        {"three-byte initial kept whole",
         {"\xE2\x84\xAA"
          "arl"},
         "Roux",
         false,
         "\xE2\x84\xAA"
         "arl Roux",
         "\xE2\x84\xAA. Roux"},
        {"four-byte initial kept whole",
         {"\xF0\x9D\x90\x80x"},
         "Roux",
         false,
         "\xF0\x9D\x90\x80x Roux",
         "\xF0\x9D\x90\x80. Roux"},
        {"single Latin-1 byte initial",
         {"\xC9mile"},
         "Roux",
         false,
         "\xC3\x89mile Roux",
         "\xC9. Roux"},
        {"broken sequence gives one byte",
         {"\xC3"
          "A"},
         "Roux",
         false,
         "\xC3"
         "A Roux",
         "\xC3. Roux"},
        {"fold table",
         {},
         "\xC3\xA0\xC3\xA5\xC3\xA6\xC3\xA7\xC3\xA8\xC3\xAF\xC3\xB0\xC3\xB1"
         "\xC3\xB2\xC3\xB6\xC3\xB7\xC3\xB8\xC3\xB9\xC3\xBC\xC3\xBD\xC3\xBE\xC3\xBF",
         false,
         " \xC3\xA0\xC3\xA5\xC3\xA6\xC3\xA7\xC3\xA8\xC3\xAF\xC3\xB0\xC3\xB1"
         "\xC3\xB2\xC3\xB6\xC3\xB7\xC3\xB8\xC3\xB9\xC3\xBC\xC3\xBD\xC3\xBE\xC3\xBF",
         " aa\xC3\xA6\xC3\xA7"
         "ei\xC3\xB0\xC3\xB1oo\xC3\xB7ouuy\xC3\xBEy"},
        {"upper-case accented letters are not folded",
         {},
         "\xC3\x80\xC3\x89\xC3\x9F",
         false,
         " \xC3\x80\xC3\x89\xC3\x9F",
         " \xC3\x80\xC3\x89\xC3\x9F"},
        {"al. et", {"al."}, "et", false, "al. et", "a. et"},
    };
    for (const auto& c : cases) {
        // The label is forced to UTF-8 but the key is not. A Latin-1 Müller therefore keeps its FC
        // byte in the key, where the UTF-8 spelling is folded to Muller.
        EXPECT_EQ(authorLabel(c.first, c.last), c.label) << c.what;
        EXPECT_EQ(identityKey(c.first, c.last, c.member), c.key) << c.what;
    }
}

TEST(Identity, FoldLeavesBrokenPairs) {
    // The first C3 is followed by another C3 and forms no pair, the middle C3 A9 is é and becomes
    // e, and the last C3 has nothing after it. Both lone bytes must stay, and the fold must not
    // look past the end of the text.
    std::string text = "\xC3\xC3\xA9\xC3";
    foldVowels(text);
    EXPECT_EQ(text, "\xC3"
                    "e\xC3");
}

} // namespace
