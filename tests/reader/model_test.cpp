// The bibliography document model: field keys and handles, value joining with macros, macros,
// preamble, and the two forms of parsing_error.
#include "base.h"
#include "file.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qenbib;

namespace {

// The name is taken once more after the loop ends, so the list closes with what a handle past the
// last field answers, "{null}". An entry without fields would give that one name alone.
std::vector<std::string> fieldNames(Entry& entry) {
    std::vector<std::string> names;
    FieldHandle handle = entry.firstField();
    for (; handle; ++handle)
        names.push_back(handle.name());
    names.push_back(handle.name());
    return names;
}

} // namespace

// A handle has two names: handle.name() is the lower-cased key, while handle->name() is the
// field's own name as it was first written. Lookups do not fold case, so a caller has to pass the
// lower-cased key.
TEST(Model, FieldKeysAreLowerCasedAndLookupsExact) {
    Entry entry("article", "k", 1);
    entry.addField("Title", 3);
    entry.addField("author", 4);

    // Fields come in key order, not in the order they were added: author was added second and is
    // listed first.
    EXPECT_EQ(fieldNames(entry), (std::vector<std::string>{"author", "title", "{null}"}));
    FieldHandle title = entry.field("title");
    EXPECT_FALSE(title.isMissing());
    EXPECT_EQ(title.name(), "title");
    EXPECT_EQ(title->name(), "Title");
    EXPECT_EQ(title->line(), 3);
    FieldHandle asWritten = entry.field("Title");
    EXPECT_TRUE(asWritten.isMissing());
    // A missing handle still converts to true, unlike the handle past the last field, which ends a
    // walk. A test of the handle alone therefore does not tell whether the field exists;
    // isMissing() or hasField() does.
    EXPECT_TRUE(static_cast<bool>(asWritten));
    EXPECT_EQ(asWritten.name(), "Title");
    EXPECT_EQ(asWritten.value(), "");
    EXPECT_FALSE(entry.hasField("Title"));
    EXPECT_TRUE(entry.hasField("title"));
}

TEST(Model, AddFieldKeepsTheFirstNameAndLine) {
    Entry entry("book", "k", 1);
    entry.addField("Year", 10) << ValuePart(Number, "1999");
    FieldHandle again = entry.addField("YEAR", 20);

    ASSERT_EQ(entry.fields().size(), 1u);
    EXPECT_EQ(again.name(), "year");
    EXPECT_EQ(again->name(), "Year");
    EXPECT_EQ(again->line(), 10);
    EXPECT_EQ(again.value(), "1999");
}

TEST(Model, ValueJoinsPartsAndExpandsMacrosOfTheFile) {
    struct Case {
        const char* name;
        bool defineIeee;
        bool inFile;
        const char* value;
    };
    // An undefined macro adds empty text, so the blank that ends "Proc. of " and the " " part
    // after the macro meet: two blanks stand before 2001. In the third case the macro is defined
    // in a File, but the entry itself was not added to that File.
    const Case cases[] = {
        {"defined macro in a file entry", true, true, "Proc. of IEEE 2001"},
        {"undefined macro in a file entry", false, true, "Proc. of  2001"},
        {"plain entry never expands", true, false, "Proc. of  2001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File file;
        if (c.defineIeee) {
            std::vector<ValuePart> ieee{ValuePart(Braced, "IEEE")};
            file.defineString("ieee", ieee.begin(), ieee.end());
        }
        Entry plain("inproceedings", "k", 1);
        std::vector<ValuePart> parts{ValuePart(Quoted, "Proc. of "), ValuePart(StringName, "ieee"),
                                     ValuePart(Quoted, " "), ValuePart(Number, "2001")};
        plain.addField("booktitle", 2).append(parts.begin(), parts.end(), -1);
        // addEntry stores a copy and returns a pointer to it. The local entry stays outside the
        // file, which is what the last case reads.
        Entry* entry = c.inFile ? file.addEntry(plain) : &plain;
        EXPECT_EQ(entry->field("booktitle").value(), c.value);
    }
}

// Each step builds on the macros left by the ones before it, so the order of the blocks matters.
TEST(Model, MacroLookupFoldsCaseExpandsDefinitionsAndRedefinitionReplaces) {
    File file;
    std::vector<ValuePart> first{ValuePart(Braced, "IEEE")};
    std::vector<ValuePart> second{ValuePart(Quoted, "I"), ValuePart(Braced, "EEE")};
    file.defineString("ieee", first.begin(), first.end());
    // The second argument settles what an undefined name does: with true the text is empty, with
    // false a std::range_error is thrown that carries the name as the caller spelled it.
    EXPECT_EQ(file.stringText("IEEE", true), "IEEE");
    EXPECT_EQ(file.stringText("unknown", true), "");
    EXPECT_THROW(
        {
            try {
                file.stringText("Unknown", false);
            } catch (const std::range_error& e) {
                EXPECT_STREQ(e.what(), "Unknown");
                // Thrown again so that the enclosing EXPECT_THROW sees the exception; caught here
                // for good, it would count as not thrown.
                throw;
            }
        },
        std::range_error);
    file.defineString("ieee", second.begin(), second.end());
    // Both definitions give the text "IEEE", so the part count shows the replacement: two parts
    // mean that the new ones took the place of the old, where appending would have left three.
    EXPECT_EQ(file.strings().at("ieee").size(), 2u);
    EXPECT_EQ(file.stringText("ieee", false), "IEEE");
    // A macro's own references are expanded when it is defined: a later redefinition of the
    // macro it uses leaves its text as it was.
    std::vector<ValuePart> nested{ValuePart(Braced, "see "), ValuePart(StringName, "Ieee")};
    file.defineString("ref", nested.begin(), nested.end());
    EXPECT_EQ(file.stringText("ref", false), "see IEEE");
    file.defineString("ieee", first.begin(), first.end());
    EXPECT_EQ(file.stringText("ref", false), "see IEEE");
    // strings() keeps the parts as they were given, the reference among them, next to the expanded
    // text that stringText returns.
    EXPECT_EQ(file.strings().at("ref").size(), 2u);

    // Adding to a macro that does not exist yet creates it. "X" and "x" fold to one key, so the
    // second part joins the first and nothing is listed under "X".
    file.addToString("X", ValuePart(Quoted, "a"));
    file.addToString("x", ValuePart(Braced, "b"));
    EXPECT_EQ(file.stringText("x", false), "ab");
    EXPECT_EQ(file.strings().count("X"), 0u);

    // The months are predefined, in any letter case, and not listed among the file's macros.
    EXPECT_EQ(file.stringText("jan", false), "January");
    EXPECT_EQ(file.stringText("SEP", false), "September");
    EXPECT_TRUE(file.hasString("Dec"));
    EXPECT_FALSE(file.hasString("janu"));
    EXPECT_EQ(file.strings().count("jan"), 0u);
    std::vector<ValuePart> mars{ValuePart(Quoted, "Mars")};
    file.defineString("MAR", mars.begin(), mars.end());
    EXPECT_EQ(file.stringText("mar", false), "Mars");
    // The file's own "mar" had hidden the predefined month. Clearing removes the file's
    // definitions alone, so March shows again.
    file.clearStrings();
    EXPECT_TRUE(file.strings().empty());
    EXPECT_FALSE(file.hasString("ieee"));
    EXPECT_EQ(file.stringText("mar", false), "March");
}

// Entries between the redefinitions of a macro each see the last definition made before them,
// and the predefined month before the file's first.
TEST(Model, EachEntrySeesTheLastDefinitionBeforeIt) {
    File file;
    const std::vector<ValuePart> month{ValuePart(StringName, "jan")};
    // The keys k0, k1 and so on come from the number of entries stored so far, so they stay
    // distinct.
    const auto addEntry = [&] {
        Entry entry("misc", "k" + std::to_string(file.entries().size()), 1);
        entry.addField("month", 1).append(month.begin(), month.end(), -1);
        file.addEntry(entry);
    };
    const auto define = [&](const char* text) {
        const std::vector<ValuePart> parts{ValuePart(Quoted, text)};
        file.defineString("jan", parts.begin(), parts.end());
    };
    addEntry();
    define("J1");
    addEntry();
    define("J2");
    addEntry();
    addEntry();
    define("J3");
    addEntry();
    // The values are read after the last definition was made, so each has to depend on the entry's
    // place among the definitions and not on what the macro means now. The two entries added
    // between J2 and J3 share J2.
    std::vector<std::string> seen;
    for (const FileEntry& entry : file.entries())
        seen.push_back(entry.valueOf("jan"));
    EXPECT_EQ(seen, (std::vector<std::string>{"January", "J1", "J2", "J2", "J3"}));
}

// A definition whose text would pass the limit of one macro, or of all macros together, is
// refused and defines nothing.
TEST(Model, MacroTextsAreLimited) {
    File file;
    // Exactly maxMacroText characters are still accepted. The macro "more" expands to that text
    // and one character, which is the first length refused.
    const std::vector<ValuePart> full{ValuePart(Braced, std::string(maxMacroText, 'x'))};
    file.defineString("full", full.begin(), full.end());
    const std::vector<ValuePart> more{ValuePart(StringName, "full"), ValuePart(Quoted, "y")};
    try {
        file.defineString("more", more.begin(), more.end());
        ADD_FAILURE() << "no error";
    } catch (const parsing_error& e) {
        EXPECT_EQ(e.what(), std::string(macroTextMessage) + "more");
        EXPECT_TRUE(e.isInline());
    }
    EXPECT_FALSE(file.hasString("more"));
    EXPECT_EQ(file.strings().count("more"), 0u);

    const std::vector<ValuePart> copy{ValuePart(StringName, "full")};
    // The macro "full" takes one share of the total and the loop the other fit - 1, so the
    // expanded text counts for a copy even though it is a single reference. The next character is
    // refused only because maxMacroTexts is a whole multiple of maxMacroText; with a remainder,
    // "z" would still fit.
    const std::size_t fit = maxMacroTexts / maxMacroText;
    for (std::size_t i = 1; i < fit; ++i) {
        const std::string name = "copy" + std::to_string(i);
        file.defineString(name, copy.begin(), copy.end());
    }
    const std::vector<ValuePart> one{ValuePart(Quoted, "z")};
    EXPECT_THROW(file.defineString("one", one.begin(), one.end()), parsing_error);
    EXPECT_FALSE(file.hasString("one"));
    // A redefinition that no entry sees yet gives its room to the one that replaces it.
    file.defineString("full", one.begin(), one.end());
    // "full" now holds one character instead of maxMacroText, so the definition refused above goes
    // through.
    file.defineString("one", one.begin(), one.end());
    EXPECT_EQ(file.stringText("one", false), "z");
}

// With true the part begins a new component; with false it joins the current one, or begins the
// first if there is none. The three parts thus form {a} and {b, m}. The undefined macro m appears
// in the joined text under its own name, where a field's value would have nothing.
TEST(Model, PreambleComponentsJoinEveryPart) {
    File file;
    file.addToPreamble(ValuePart(Quoted, "a"), false);
    file.addToPreamble(ValuePart(Braced, "b"), true);
    file.addToPreamble(ValuePart(StringName, "m"), false);
    ASSERT_EQ(file.preambleComponents().size(), 2u);
    EXPECT_EQ(file.preambleComponents()[1].size(), 2u);
    EXPECT_EQ(file.preamble(), "abm");
}

// "editor" and "author" both have six letters, and the tie goes to the one earlier in key order,
// though it was added last.
TEST(Model, LongestFieldNameIsTheFirstInKeyOrder) {
    Entry none;
    Entry other;
    const std::string& empty = none.longestFieldName();
    EXPECT_EQ(empty, "");
    // The result is a reference, so an entry without fields needs a string that lives somewhere:
    // both entries refer to the same empty one.
    EXPECT_EQ(&empty, &other.longestFieldName());

    Entry entry("book", "k", 1);
    entry.addField("editor", 1);
    entry.addField("year", 1);
    entry.addField("author", 1);
    EXPECT_EQ(entry.longestFieldName(), "author");
}

// A handle is empty (no field to point at, false), missing (a name without a field yet, true) or
// bound to a field.
TEST(Model, HandleStatesAndClear) {
    Entry entry("misc", "k", 1);
    FieldHandle empty = entry.firstField();
    EXPECT_EQ(empty.name(), "{null}");
    EXPECT_FALSE(empty.isMissing());
    EXPECT_FALSE(static_cast<bool>(empty));
    EXPECT_EQ(empty.entry(), nullptr);

    FieldHandle note = entry.field("note");
    // Adding through a missing handle creates the field with the given line and binds the handle,
    // so the += below appends to that same field.
    note.add(ValuePart(Quoted, "n"), 7);
    note += ValuePart(Braced, "m");
    ASSERT_TRUE(entry.hasField("note"));
    EXPECT_EQ(entry.field("note")->line(), 7);
    EXPECT_EQ(entry.field("note").value(), "nm");

    FieldHandle bound = entry.field("note");
    // Clearing drops the parts but not the field, so hasField stays true and the handle remains
    // usable.
    bound.clear();
    EXPECT_TRUE(entry.hasField("note"));
    EXPECT_EQ(bound.value(), "");
    EXPECT_TRUE(bound->valueParts().empty());
}

// A field added before a bound handle's field in key order does not move the handle off it.
TEST(Model, HandlesStayOnTheirFieldWhenFieldsAreAdded) {
    Entry entry("misc", "k", 1);
    FieldHandle title = entry.addField("Title", 1);
    FieldHandle walker = entry.firstField();
    // All nine names sort before "title", so each insertion shifts the place of the field that
    // both handles are bound to.
    for (const char* name : {"author", "abstract", "note", "a0", "a1", "a2", "a3", "a4", "a5"})
        entry.addField(name, 2);
    title << ValuePart(Braced, "T");
    EXPECT_EQ(title.name(), "title");
    EXPECT_EQ(title->name(), "Title");
    EXPECT_EQ(title.value(), "T");
    // Had the handle slipped to a neighbour, the "T" written through it would have landed in
    // another field.
    EXPECT_EQ(entry.field("author").value(), "");
    EXPECT_EQ(walker->name(), "Title");
    // next() moves the handle on and returns the name it then has. "title" is the last key, so the
    // walk ends here.
    EXPECT_EQ(walker.next(), "{null}");
    title.clear();
    EXPECT_EQ(entry.field("title").value(), "");
}

// addEntry returns the address of the stored copy, which carries the type, key, sort key, comment
// and line of its source and points back to the file.
TEST(Model, EntryCopiesAreBoundToTheirFile) {
    File file;
    Entry entry("article", "key", 5);
    entry.setComment("before");
    entry.setSortKey("sort");
    const Entry* stored = file.addEntry(entry);
    ASSERT_EQ(file.entries().size(), 1u);
    EXPECT_EQ(stored, &file.entries()[0]);
    EXPECT_EQ(file.entries()[0].file, &file);
    EXPECT_EQ(stored->type(), "article");
    EXPECT_EQ(stored->key(), "key");
    EXPECT_EQ(stored->sortKey(), "sort");
    EXPECT_EQ(stored->comment(), "before");
    EXPECT_EQ(stored->line(), 5);
    // Without setSortKey, the sort key is the entry's key.
    EXPECT_EQ(Entry("t", "k2", 1).sortKey(), "k2");
}

namespace {

// Every field of `entry` as "key=name:line:parts", in key order; the handles walk the same keys.
std::string fieldsOf(Entry& entry) {
    std::string out, keys, handles;
    for (const auto& [key, field] : entry.fields()) {
        std::string parts;
        for (ValuePartView part : field.valueParts())
            parts += std::to_string(part.type()) + std::string(part.content());
        out += key + "=" + field.name() + ":" + std::to_string(field.line()) + ":" + parts + " ";
        keys += key + " ";
    }
    for (FieldHandle handle = entry.firstField(); handle; ++handle)
        handles += handle.name() + " ";
    EXPECT_EQ(handles, keys);
    return out;
}

} // namespace

// The fields of an entry live in storage the entry shares with nothing but the names' pool:
// copies are independent and outlive their source, and changing one field keeps the others.
TEST(Model, FieldStorageKeepsValueSemantics) {
    // Held in an optional so that the source can be destroyed midway, while the copies taken from
    // it are still to be read.
    std::optional<Entry> original(std::in_place, "book", "k", 1);
    // More fields than the first room holds, added out of key order, each with a part longer
    // than a short string.
    const std::string longText(40, 'x');
    // The last letter tells the fields apart: F11 ends in 'l', F3 in 'd', F0 in 'a'. A part read
    // from the wrong place would show.
    for (int i = 11; i >= 0; --i) {
        std::string name = "F", text = longText;
        name += std::to_string(i);
        text.push_back(static_cast<char>('a' + i));
        original->addField(name, i) << ValuePart(Braced, text);
    }
    // Appending to an early field moves its parts behind the others'; parts of any length.
    original->field("f11") << ValuePart(Number, "7");
    original->field("f10") << ValuePart(Quoted, std::string(70000, 'q'));
    const std::string expected = fieldsOf(*original);
    // After F11's own text, which ends in 'l', comes the appended Number part: type 2, content 7.
    EXPECT_NE(expected.find("f11=F11:11:0" + longText + "l27 "), std::string::npos);
    EXPECT_NE(expected.find("f10=F10:10:0" + longText + "k1" + std::string(70000, 'q') + " "),
              std::string::npos);
    EXPECT_EQ(original->fields().size(), 12u);
    // Keys sort as text, not by number: f0, f1, f10, f11, f2 and on to f9.
    EXPECT_EQ(original->fields().begin()->first, "f0");
    EXPECT_EQ(std::prev(original->fields().end())->first, "f9");

    Entry copy = *original;
    // A single Field is copied out as well. Its name, line and parts have to survive the reset
    // below without any entry behind them.
    Field field = original->fields().find("f3")->second;
    original.reset();
    EXPECT_EQ(fieldsOf(copy), expected);
    EXPECT_EQ(field.name(), "F3");
    EXPECT_EQ(field.line(), 3);
    ASSERT_EQ(field.valueParts().size(), 1u);
    EXPECT_EQ(field.valueParts().front().content(), longText + 'd');

    copy.field("f0").clear();
    copy.field("f0") << ValuePart(Quoted, "new");
    EXPECT_EQ(copy.field("f0").value(), "new");
    // f0 was emptied and refilled; its neighbour in key order must still have its own text.
    EXPECT_EQ(copy.field("f1").value(), longText + 'b');
}

// Many fields in no key order, repeated names, parts appended to earlier fields and look-ups in
// between give the same map as an ordered std::map does, in copies made along the way too.
TEST(Model, ManyFieldsInAnyOrderKeepMapSemantics) {
    Entry entry("misc", "k", 1);
    std::map<std::string, std::string> expected, expectedEarly; // key -> "name:line:parts"
    std::optional<Entry> early;
    std::optional<FieldHandle> kept;
    std::string keptKey;
    // A field of ever more parts, appended to between the other fields and in runs.
    FieldHandle many = entry.addField("many", 0);
    std::string manyParts;
    // A linear congruential generator with a fixed seed, so a failing run can be repeated exactly.
    // The unsigned product wraps by definition, and the shift drops the low bits, which have short
    // periods.
    unsigned random = 12345;
    const auto next = [&random] { return random = random * 1103515245u + 12345u, random >> 8; };
    for (int i = 0; i < 3000; ++i) {
        const unsigned n = next() % 2000;
        // The first letter's case depends on n alone, so a repeated n comes back with the same
        // spelling. With 3000 draws from 2000 numbers, repeats are certain, and they exercise the
        // refusal.
        const std::string name = (n % 3 == 0 ? "F" : "f") + std::to_string(n);
        const std::string key = "f" + std::to_string(n);
        const std::vector<ValuePart> parts{ValuePart(Braced, std::to_string(i)),
                                           ValuePart(Number, "7")};
        // Returns whether the field was added. When the key is taken, the stored name, line and
        // parts stay as they were, so the expected text is set for new keys only.
        const bool added = entry.addFieldIfAbsent(name, i, parts.begin(), parts.end());
        EXPECT_EQ(added, !expected.contains(key)) << name;
        if (added)
            expected[key] = name + ":" + std::to_string(i) + ":0" + std::to_string(i) + "27";
        EXPECT_TRUE(entry.hasField(key));
        if (i % 7 == 0) {
            // A part for an earlier field, through a handle that stays on it.
            const std::string other = "f" + std::to_string(next() % 2000);
            if (expected.contains(other)) {
                entry.field(other) << ValuePart(Quoted, "q");
                expected[other] += "1q";
            }
        }
        // A handle bound early stays on its field while fields are added before and after it.
        if (i == 100) {
            keptKey = key;
            // The key is present at this point whether this round added it or an earlier one did,
            // so the handle is bound and not missing.
            kept = entry.field(key);
        } else if (i > 100 && i % 500 == 0) {
            *kept << ValuePart(Braced, "h");
            expected[keptKey] += "0h";
        }
        // Every tenth round appends twelve parts in a row, the others a single one, so the field
        // grows both in runs and between insertions of other fields.
        for (int k = 0; k < (i % 10 == 0 ? 12 : 1); ++k) {
            many << ValuePart(Braced, std::to_string(k));
            manyParts += "0" + std::to_string(k);
        }
        if (i == 1500) {
            // Copied after the round's changes, so that the copy and the expected map agree. The
            // handles stay with `entry`: what they append later must not show in this copy.
            early = entry;
            expectedEarly = expected;
            // `expected` gets its "many" field only after the loop, so the copy of the map needs
            // its own, with the parts added up to now.
            expectedEarly["many"] = "many:0:" + manyParts;
        }
    }
    const auto described = [](const std::map<std::string, std::string>& fields) {
        std::string out;
        for (const auto& [key, field] : fields)
            out += key + "=" + field + " ";
        return out;
    };
    expected["many"] = "many:0:" + manyParts;
    EXPECT_EQ(fieldsOf(entry), described(expected));
    EXPECT_EQ(fieldsOf(*early), described(expectedEarly));
    EXPECT_EQ(entry.fields().size(), expected.size());
    EXPECT_EQ(entry.fields().find("f1999") == entry.fields().end(), !expected.contains("f1999"));
    std::string longest;
    // The strict comparison keeps the first of equally long keys in key order, the same rule as
    // longestFieldName.
    for (const auto& field : expected)
        if (field.first.size() > longest.size())
            longest = field.first;
    // Five characters is the length of f1000 to f1999, the longest keys that can occur here.
    EXPECT_EQ(Entry(*early).longestFieldName().size(), 5u);
    EXPECT_EQ(entry.longestFieldName(), longest);
}

// The two entries share a key but spell the name differently, and each must keep its own spelling.
// One gets its field before it is stored, the other through the pointer into the file.
TEST(Model, EntriesOutliveTheirFileAndShareNothingVisible) {
    std::optional<File> file(std::in_place);
    Entry first("misc", "a", 1);
    first.addField("Title", 2) << ValuePart(Braced, "one");
    file->addEntry(first);
    Entry* second = file->addEntry(Entry("misc", "b", 3));
    second->addField("title", 4) << ValuePart(Braced, "two");
    second->setSortKey("z");
    Entry kept = file->entries()[1];
    Entry alsoKept = file->entries()[0];
    // `second` points into the file and must not be used after this; the two copies are what may
    // still be read.
    file.reset();
    EXPECT_EQ(fieldsOf(kept), "title=title:4:0two ");
    EXPECT_EQ(fieldsOf(alsoKept), "title=Title:2:0one ");
    EXPECT_EQ(kept.sortKey(), "z");
    EXPECT_EQ(alsoKept.sortKey(), "a");
}

// An inline error has a message but no place: the file name is empty, line and column are 0. A
// located one keeps its place in separate members, and what() stays the bare message, so whoever
// prints it has to add the place.
TEST(Model, ParsingErrorForms) {
    parsing_error inlineError("msg");
    EXPECT_STREQ(inlineError.what(), "msg");
    EXPECT_TRUE(inlineError.isInline());
    EXPECT_EQ(inlineError.fileName(), "");
    EXPECT_EQ(inlineError.line(), 0u);
    EXPECT_EQ(inlineError.column(), 0u);

    parsing_error located("a.bib", "msg", 3, 4);
    EXPECT_STREQ(located.what(), "msg");
    EXPECT_FALSE(located.isInline());
    EXPECT_EQ(located.fileName(), "a.bib");
    EXPECT_EQ(located.line(), 3u);
    EXPECT_EQ(located.column(), 4u);
}
