// Tests of StringCollection, DataSet and parameter descriptions.
#include <orvel/parameters.h>

#include <gtest/gtest.h>

namespace {

// Checks how a parameter goes from a textual declaration to a typed value. A StringCollection
// holds a list of choices with one of them current, a DataSet maps names to values of differing
// types, and a ParameterDescriptionList declares names, types and default texts. The list fills a
// DataSet either with its defaults or from a text given by the user, and the tests read the result
// back with a variable of the declared type.
TEST(StringCollection, SplitsAtSemicolonsAndChoosesTheFirst) {
    orv::StringCollection modes("Authors;Authors & Publications;Publications");
    EXPECT_EQ(modes.values(),
              (std::vector<std::string>{"Authors", "Authors & Publications", "Publications"}));
    EXPECT_EQ(modes.getCurrent(), 0u);
    EXPECT_EQ(modes.getCurrentString(), "Authors");
    EXPECT_EQ(orv::StringCollection("a;;b").size(), 3u); // empty texts are values too
}

TEST(StringCollection, SetCurrentRefusesOutOfRangeAndUnknownText) {
    orv::StringCollection c("x;y;z");
    EXPECT_TRUE(c.setCurrent(2u));
    // Index 3 is one past the last of three values. A refused call, by index or by text, leaves
    // the earlier choice in place, so the current value is still "z".
    EXPECT_FALSE(c.setCurrent(3u));
    EXPECT_EQ(c.getCurrent(), 2u);
    EXPECT_FALSE(c.setCurrent(std::string("w")));
    EXPECT_EQ(c.getCurrentString(), "z");
    EXPECT_TRUE(c.setCurrent(std::string("y")));
    EXPECT_EQ(c.getCurrent(), 1u);
    // A collection without values has no current one, and gives an empty text instead.
    EXPECT_EQ(orv::StringCollection().getCurrentString(), "");
}

TEST(DataSet, GetGivesTheValueUnderItsOwnTypeOnly) {
    orv::DataSet data;
    data.set("file::filename", "refs.bib"); // a literal is stored as std::string
    data.set("count", 3);
    orv::StringCollection modes("a;b");
    modes.setCurrent(1u);
    data.set("Nodes to import", modes);

    std::string file = "untouched";
    EXPECT_TRUE(data.get("file::filename", file));
    EXPECT_EQ(file, "refs.bib");
    orv::StringCollection got;
    EXPECT_TRUE(data.get("Nodes to import", got));
    // The choice travels with the stored collection: index 1 comes back, not the initial 0.
    EXPECT_EQ(got.getCurrent(), 1u);

    // Absent names and other types: false, variable untouched, no conversion.
    std::string s = "untouched";
    EXPECT_FALSE(data.get("absent", s));
    EXPECT_FALSE(data.get("count", s));
    EXPECT_EQ(s, "untouched");
    // The count is held as an int. Neither unsigned nor double gets it, though both could
    // represent 3, and the starting 9 would show a silent conversion.
    unsigned u = 9;
    double d = 9;
    EXPECT_FALSE(data.get("count", u));
    EXPECT_FALSE(data.get("count", d));
    EXPECT_EQ(u, 9u);
    EXPECT_EQ(d, 9);
    // A stored string is not split into a collection either, so the one value "keep" stays
    // current.
    orv::StringCollection c("keep");
    EXPECT_FALSE(data.get("file::filename", c));
    EXPECT_EQ(c.getCurrentString(), "keep");
}

TEST(DataSet, SetReplacesAndRemoveDeletes) {
    orv::DataSet data;
    data.set("x", 1);
    data.set("y", true);
    // Setting a name again replaces both value and type: "x" is still listed once, and it is no
    // longer held as an int.
    data.set("x", std::string("now text"));
    EXPECT_EQ(data.names(), (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(data.holds<std::string>("x"));
    EXPECT_FALSE(data.holds<int>("x"));
    data.remove("x");
    EXPECT_FALSE(data.exists("x"));
    EXPECT_EQ(data.size(), 1u);
}

// The list used by the tests below: one parameter of each type.
orv::ParameterDescriptionList sampleList() {
    orv::ParameterDescriptionList list;
    list.add<std::string>("file::filename", "<p>file</p>", "");
    // Defaults are written as text whatever the type. For a collection the text lists the choices,
    // and the first one, "A", becomes current.
    list.add<orv::StringCollection>("Nodes to import", "<p>mode</p>", "A;A & B;B");
    // The fourth argument tells whether the parameter is mandatory, and the fifth, used on the
    // next parameter, gives its direction.
    list.add<bool>("flag", "", "true", false);
    list.add<int>("count", "", "-3", true, orv::OUT_PARAM);
    list.add<unsigned>("size", "", "7");
    list.add<double>("ratio", "", "0.5");
    return list;
}

TEST(ParameterDescriptionList, KeepsTheDeclarationsInOrder) {
    const auto list = sampleList();
    std::vector<std::string> names, types;
    for (const orv::ParameterDescription& p : list) {
        names.push_back(p.name);
        types.push_back(p.typeName);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"file::filename", "Nodes to import", "flag", "count",
                                               "size", "ratio"}));
    // The type names are fixed texts: a std::string is called "string", and an unsigned is spelled
    // out as "unsigned int".
    EXPECT_EQ(types, (std::vector<std::string>{"string", "StringCollection", "bool", "int",
                                               "unsigned int", "double"}));
    const orv::ParameterDescription* flag = list.find("flag");
    // Stops the test here if the name is not found, since the next lines dereference the pointer.
    ASSERT_NE(flag, nullptr);
    EXPECT_FALSE(flag->mandatory);
    EXPECT_EQ(flag->defaultValue, "true");
    EXPECT_EQ(list.find("count")->direction, orv::OUT_PARAM);
    EXPECT_EQ(orv::IN_PARAM, 0);
    EXPECT_EQ(list.find("absent"), nullptr);
}

TEST(ParameterDescriptionList, DefaultDataSetHoldsTypedDefaults) {
    orv::DataSet data;
    sampleList().buildDefaultDataSet(data);
    // The variables start with values other than the expected defaults, such as "x" against "" and
    // 0 against -3, so a get that returned true without writing would be noticed.
    std::string file = "x";
    orv::StringCollection mode;
    bool flag = false;
    int count = 0;
    unsigned size = 0;
    double ratio = 0;
    EXPECT_TRUE(data.get("file::filename", file));
    EXPECT_TRUE(data.get("Nodes to import", mode));
    EXPECT_TRUE(data.get("flag", flag));
    EXPECT_TRUE(data.get("count", count));
    EXPECT_TRUE(data.get("size", size));
    EXPECT_TRUE(data.get("ratio", ratio));
    EXPECT_EQ(file, "");
    EXPECT_EQ(mode.values().size(), 3u);
    EXPECT_EQ(mode.getCurrent(), 0u);
    EXPECT_TRUE(flag);
    EXPECT_EQ(count, -3);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(ratio, 0.5);
}

// Setting parameters from text, as the command's --set does.
struct TextCase {
    const char* name;
    const char* text;
    bool accepted;
    const char* messagePart; // part of the error message when refused
};

// Adds nothing to the gtest base; it gives the test and its table a common name, and the test body
// runs once for each row.
class SetFromText : public ::testing::TestWithParam<TextCase> {};

TEST_P(SetFromText, AcceptsValuesOfTheTypeOnly) {
    const TextCase& c = GetParam();
    orv::DataSet data;
    std::string message;
    EXPECT_EQ(sampleList().setFromText(data, c.name, c.text, message), c.accepted) << message;
    // The set starts empty, so the name is present exactly when a value was stored. A refused text
    // must leave nothing behind.
    EXPECT_EQ(data.exists(c.name), c.accepted);
    if (!c.accepted) {
        EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
    }
}

// Refused rows name the part of the message that tells the user what would be accepted; accepted
// rows leave it empty, as it is not looked at. The same kind of text can go either way by type:
// "-12" suits the int, while "-1" is refused for the unsigned.
INSTANTIATE_TEST_SUITE_P(
    Table, SetFromText,
    ::testing::Values(TextCase{"file::filename", " a b.bib", true, ""},
                      TextCase{"Nodes to import", "A & B", true, ""},
                      TextCase{"Nodes to import", "C", false,
                               R"("C" is not one of its values: "A", "A & B", "B")"},
                      TextCase{"flag", "false", true, ""},
                      TextCase{"flag", "no", false, "true or false"},
                      TextCase{"count", "-12", true, ""},
                      TextCase{"count", "twelve", false, "an integer"},
                      TextCase{"size", "-1", false, "non-negative"},
                      TextCase{"ratio", "1e-3", true, ""}, TextCase{"ratio", "x", false, "number"},
                      TextCase{"absent", "1", false, "no parameter \"absent\""}));

TEST(ParameterDescriptionList, ChosenCollectionValueIsCurrent) {
    orv::DataSet data;
    std::string message;
    // The text selects among the declared choices and does not replace them. "B" is the third of
    // "A;A & B;B", so the index becomes 2 and all three values remain, even though the set was
    // empty before.
    ASSERT_TRUE(sampleList().setFromText(data, "Nodes to import", "B", message));
    orv::StringCollection mode;
    ASSERT_TRUE(data.get("Nodes to import", mode));
    EXPECT_EQ(mode.getCurrent(), 2u);
    EXPECT_EQ(mode.size(), 3u);
}

} // namespace
