// Tests of author-list parsing: the three name forms, the "and" rule, the case rule of the von
// part, the joins and the errors.
#include "author.h"

#include "base.h"
#include "tables.h"
#include "valuescanner.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace qenbib;

namespace {

std::string part(const std::vector<std::string>& list) {
    if (list.empty())
        return "-";
    std::string out;
    for (const std::string& s : list)
        out += (out.empty() ? "" : ",") + s;
    return out;
}

// Each person as first/von/last/jr, lists joined by commas, "-" for an empty list.
std::string describe(const AuthorList& list) {
    std::string out;
    for (const Author& a : list) {
        if (!out.empty())
            out += " ; ";
        out += part(a.first()) + "/" + part(a.von()) + "/" + part(a.last()) + "/" + part(a.jr());
    }
    return out;
}

struct NameCase {
    const char* value;
    const char* persons;
};

const NameCase nameCases[] = {
    {"", ""},
    {"Anna B. Carter", "Anna,B./-/Carter/-"},
    {"Pieter van Dijk", "Pieter/van/Dijk/-"},
    {"van Dijk, Pieter", "Pieter/van/Dijk/-"},
    {"Miller, Jr., Paul", "Paul/-/Miller/Jr."},
    {"Louis de la Tour", "Louis/de,la/Tour/-"},
    {"louis de la tour", "-/louis,de,la/tour/-"},
    {"Marie Claire Anne de la Vall{\\'e}e Martin", "Marie,Claire,Anne/de,la/Vall{\\'e}e,Martin/-"},
    {"{\\'E}mile Roux", "-/{\\'E}mile/Roux/-"},
    {"{Smith and Sons}", "-/-/{Smith and Sons}/-"},
    {"Carter and Miller", "-/-/Carter/- ; -/-/Miller/-"},
    {"Doe, John and Smith, Jane", "John/-/Doe/- ; Jane/-/Smith/-"},
    // the "and" rule
    {"A and B and C", "-/-/A/- ; -/-/B/- ; -/-/C/-"},
    {"Smith and", "Smith/-/and/-"},
    // in any letter case, as a whole word between blanks at the top level, as BibTeX finds it
    {"A. One AND B. Two", "A./-/One/- ; B./-/Two/-"},
    {"Smith And Jones aNd Lee", "-/-/Smith/- ; -/-/Jones/- ; -/-/Lee/-"},
    {"Smith {and} Jones", "Smith,{and}/-/Jones/-"},
    {"{Barnes AND Noble} and Lee", "-/-/{Barnes AND Noble}/- ; -/-/Lee/-"},
    {"Smith band Anderson", "Smith/band/Anderson/-"},
    {"Smith \\and Jones", "Smith/\\and/Jones/-"},
    {"Smith and{} Jones", "Smith/and{}/Jones/-"},
    {"and Smith", "-/and/Smith/-"},
    {"AND Smith", "AND/-/Smith/-"},
    {"Smith and and Jones", "-/-/Smith/- ; -/-/Jones/-"},
    {"Carter\n\tand  Miller", "-/-/Carter/- ; -/-/Miller/-"},
    // an "and" that touches a comma does not separate, one between blanks does
    {"Smith,and Jones", "and,Jones/-/Smith/-"},
    {"Smith and, Jones", "Jones/-/Smith,and/-"},
    {"Smith , and , Jones", "-/-/Smith/- ; Jones/-/-/-"},
    // the comma forms
    {"{Smith, Sons}", "-/-/{Smith , Sons}/-"},
    {", John", "John/-/-/-"},
    {"Smith,", "-/-/Smith/-"},
    {"Smith,John", "John/-/Smith/-"},
    {"Smith, , John", "John/-/Smith/-"},
    {"van, John", "John/-/van/-"},
    {"De la Fontaine, Jean", "Jean/De,la/Fontaine/-"},
    {"van der Berg, Jr, Jan Piet", "Jan,Piet/van,der/Berg/Jr"},
    // the case of words: the first ASCII letter decides, groups never do
    {"Jean de La Fontaine", "Jean/de/La,Fontaine/-"},
    {"Pieter \\relax Dijk", "Pieter/\\relax/Dijk/-"},
    {"Jean 2nd Martin", "Jean/2nd/Martin/-"},
    {"Jean \\AA \\'Emile Martin", "Jean,\\AA,\\'Emile/-/Martin/-"},
    {"Jean {IEEE} 1984 Martin", "Jean,{IEEE},1984/-/Martin/-"},
    {"\\'emile Zola", "-/\\'emile/Zola/-"},
    {"Jean \xE9mile Zola", "Jean/\xE9mile/Zola/-"},
    {"Ana {de} Silva dos Santos", "Ana,{de},Silva/dos/Santos/-"},
};

TEST(AuthorList, NameForms) {
    for (const NameCase& c : nameCases) {
        SCOPED_TRACE(c.value);
        // A list read before, with every part of its persons filled, is refilled in place.
        AuthorList list;
        list.readFrom("van Berg, Jr, Anna and Someone Else and de la Tour, Jr., Jean Paul");
        list.readFrom(c.value);
        EXPECT_EQ(describe(list), c.persons);
    }
}

TEST(AuthorList, BibTeXCaseLetsSpecialCharactersDecide) {
    const NameCase cases[] = {
        {"{\\'E}mile Roux", "{\\'E}mile/-/Roux/-"},
        {"{\\O}yvind {\\AA}sen and {\\o}ystein Ore",
         "{\\O}yvind/-/{\\AA}sen/- ; -/{\\o}ystein/Ore/-"},
        {"{\\relax Ch}ristine de {\\'{E}}cole", "{\\relax Ch}ristine/de/{\\'{E}}cole/-"},
        {"Jean {\\noopsort{a}}van Dam", "Jean/{\\noopsort{a}}van/Dam/-"},
        {"{\\'{E}}cole, {\\v{Z}}eljko", "{\\v{Z}}eljko/-/{\\'{E}}cole/-"},
        // groups that start with no command still do not decide
        {"Ana {de} Silva dos Santos", "Ana,{de},Silva/dos/Santos/-"},
        {"Jean \\AA \\'Emile Martin", "Jean,\\AA,\\'Emile/-/Martin/-"},
        // letters written in UTF-8 decide by their Unicode case
        {"Émile Roux and Øyvind Åsen and Željko de Ávila",
         "Émile/-/Roux/- ; Øyvind/-/Åsen/- ; Željko/de/Ávila/-"},
        {"Ólafur ŋgo éclair Dvořák and Ελένη Καλλέργη",
         "Ólafur/ŋgo,éclair/Dvořák/- ; Ελένη/-/Καλλέργη/-"},
        {"Jean 2ème Martin", "Jean/2ème/Martin/-"},
        {"Jean \xC9mile Martin", "Jean/\xC9mile/Martin/-"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.value);
        AuthorList list;
        list.readFrom(c.value, WordCase::BibTeX);
        EXPECT_EQ(describe(list), c.persons);
        // The reading over the grammar, for values the direct scanner rejects, finds the same.
        list.clear();
        detail::readAuthorsWithGrammar(list, c.value, WordCase::BibTeX);
        EXPECT_EQ(describe(list), c.persons);
    }
}

TEST(AuthorList, Joins) {
    AuthorList list;
    list.readFrom("Jean Paul Martin and Marie de la Vall{\\'e}e Martin and , Solo");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].firstJoin("-"), "Jean-Paul");
    EXPECT_EQ(list[1].lastJoin(" "), "Vall{\\'e}e Martin");
    EXPECT_EQ(list[1].vonJoin("+"), "de+la");
    EXPECT_EQ(list[2].lastJoin(" "), "");
    EXPECT_EQ(list[2].firstJoin(" "), "Solo");

    Author a;
    a.pushJr("Jr.");
    a.pushJr("III");
    a.pushVon("van");
    a.pushFirst("Ann");
    a.pushLast("Berg");
    EXPECT_EQ(a.jrJoin(", "), "Jr., III");
    EXPECT_EQ(a.vonJoin(" "), "van");
    EXPECT_EQ(a.firstJoin(" ") + " " + a.lastJoin(" "), "Ann Berg");
}

TEST(AuthorList, MoreThanTwoCommas) {
    AuthorList list;
    try {
        list.readFrom("Carter and Smith, John, Jr, Sr and Miller");
        ADD_FAILURE() << "no error";
    } catch (const parsing_error& e) {
        EXPECT_STREQ(e.what(), "more than 2 comas in name");
        EXPECT_TRUE(e.isInline());
    }
    EXPECT_EQ(describe(list), "-/-/Carter/-");
    EXPECT_THROW(list.readFrom("Smith, John, Jr, Sr"), parsing_error);
    EXPECT_TRUE(list.empty());
}

// The words of a PersonList, described as describe() describes an AuthorList.
std::string describe(const PersonList& list) {
    auto part = [](PersonList::Part words) {
        return ::part(std::vector<std::string>(words.begin(), words.end()));
    };
    std::string out;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const PersonList::Person& a = list[k];
        if (!out.empty())
            out += " ; ";
        out += part(a.first) + "/" + part(a.von) + "/" + part(a.last) + "/" + part(a.jr);
    }
    return out;
}

// A PersonList read again and again holds what an AuthorList holds, in both word cases, and
// after an error the persons before it.
TEST(PersonList, HoldsTheWordsOfAnAuthorList) {
    PersonList persons;
    for (const WordCase wordCase : {WordCase::OutsideBraces, WordCase::BibTeX})
        for (const NameCase& c : nameCases) {
            SCOPED_TRACE(c.value);
            AuthorList list;
            list.readFrom(c.value, wordCase);
            persons.readFrom(c.value, wordCase);
            EXPECT_EQ(describe(persons), describe(list));
        }
    // A value ends at a NUL byte, as its C string does.
    persons.readFrom(std::string_view("Anna Carter\0 and Bob Miller", 27));
    EXPECT_EQ(describe(persons), "Anna/-/Carter/-");
    EXPECT_THROW(persons.readFrom("Carter and Smith, John, Jr, Sr and Miller"), parsing_error);
    EXPECT_EQ(describe(persons), "-/-/Carter/-");
    EXPECT_THROW(persons.readFrom("{Smith"), parsing_error);
    EXPECT_TRUE(persons.empty());
}

const char* const invalidValues[] = {"   ", "{Smith", "Smith}", "Smith { }", "a\rb"};

TEST(AuthorList, InvalidValuesLeaveTheListEmpty) {
    for (const char* value : invalidValues) {
        SCOPED_TRACE(value);
        AuthorList list;
        list.readFrom("Carter");
        try {
            list.readFrom(value);
            ADD_FAILURE() << "no error";
        } catch (const parsing_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("qenbib::Text::readFrom", 0), 0u) << e.what();
        }
        EXPECT_TRUE(list.empty());
    }
}

} // namespace

std::vector<std::string> texttest::authorTableValues() {
    std::vector<std::string> out;
    for (const NameCase& c : nameCases)
        out.push_back(c.value);
    for (const char* value : invalidValues)
        out.push_back(value);
    return out;
}
