// Tests of the orvel command: its help-text rendering, graph summary and exporter table, and
// runs of the real executable on the test plug-ins.
#include "exporters.h"
#include "helptext.h"
#include "summary.h"

#include <orvel/properties.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct HtmlCase {
    const char* html;
    const char* text;
};

class HtmlToText : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlToText, GivesReadableLines) {
    EXPECT_EQ(orv::cli::htmlToText(GetParam().html, 40), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HtmlToText,
    ::testing::Values(
        HtmlCase{"plain  text\n here", "plain text here"},
        HtmlCase{"<html><head><style>.body { font: x; }</style><title>T</title></head>"
                 "<body><p>First</p><p>Second <b>bold</b></p></body></html>",
                 "First\nSecond bold"},
        HtmlCase{"<table><tr><td><b>type</b><td>pathname</td></tr></table>"
                 "<p class=\"help\">The file.</p>",
                 "type: pathname\nThe file."},
        HtmlCase{"<table><tr><td>values</td><td>one<br/>two <i>(2)</i></td></tr></table>",
                 "values: one\n        two (2)"},
        HtmlCase{"a &amp; b &lt;c&gt; &quot;d&quot; &#233; &#x41; &bogus; & e",
                 "a & b <c> \"d\" \xC3\xA9 A &bogus; & e"},
        HtmlCase{"<ul><li>one</li><li>two</li></ul><!-- <p>hidden</p> -->", "- one\n- two"},
        HtmlCase{"<p>a long paragraph that certainly needs to be wrapped at forty</p>",
                 "a long paragraph that certainly needs to\nbe wrapped at forty"},
        HtmlCase{"<table><tr><td>key</td><td>a value that runs on past the width</td></tr>"
                 "</table>",
                 "key: a value that runs on past the width"}));

TEST(HtmlToText, TheBibTeXModeHelpReadsAsATable) {
    const std::string help =
        R"(<!DOCTYPE html><html><head><style type="text/css">.body { font-family: "Segoe UI"; })"
        R"(</style></head><body><table border="0" class="paramtable"><tr><td><b>type</b><td>)"
        R"(String Collection</td></tr><tr><td><b>values</b><td>Authors <i>(Create nodes for )"
        R"(authors only)</i><br/>Publications <i>(Create nodes for publications only)</i></td>)"
        R"(</tr><tr><td><b>default</b><td>Authors</td></tr></table><p class="help">The type of )"
        R"(nodes to create</p></body></html>)";
    EXPECT_EQ(orv::cli::htmlToText(help), "type: String Collection\n"
                                          "values: Authors (Create nodes for authors only)\n"
                                          "        Publications (Create nodes for publications "
                                          "only)\n"
                                          "default: Authors\n"
                                          "The type of nodes to create");
}

TEST(Summary, CountsElementsAndNonDefaultValuesPerProperty) {
    orv::Graph g;
    const orv::node a = g.addNode(), b = g.addNode();
    const orv::edge e = g.addEdge(a, b);
    g.getLocalProperty<orv::StringProperty>("name")->setNodeValue(a, "x");
    auto* year = g.getLocalProperty<orv::IntegerProperty>("year");
    year->setNodeValue(b, 2014);
    year->setEdgeValue(e, 2014);
    std::ostringstream out;
    orv::cli::printSummary(g, out);
    EXPECT_EQ(out.str(), "2 nodes, 1 edge\n"
                         "2 properties (with the number of nodes and edges whose value is not "
                         "the default):\n"
                         "  property  type    nodes  edges\n"
                         "  name      string  1      0\n"
                         "  year      int     1      1\n");
}

TEST(Exporters, AnUnknownExtensionIsRefused) {
    orv::Graph g;
    std::string message;
    EXPECT_FALSE(orv::cli::exportGraph(g, testing::TempDir() + "/graph.unknown", message));
    EXPECT_NE(message.find("no output format for the extension \"unknown\""), std::string::npos)
        << message;
}

// --- the executable ---

struct Outcome {
    int status;
    std::string out, err;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int runs = 0;

// Runs orvel with `args` (each passed as one word) after the environment settings `env`.
Outcome runOrvel(const std::vector<std::string>& args, const std::string& env = "") {
    // Tests may run in parallel: each run has files of its own.
    const std::string base =
        testing::TempDir() + "/orvel-" + std::to_string(getpid()) + "-" + std::to_string(runs++);
    const std::string out = base + ".out", err = base + ".err";
    std::string command = "env -u ORVEL_PLUGIN_PATH " + env + " '" ORVEL_EXECUTABLE "'";
    for (const std::string& a : args)
        command += " '" + a + "'";
    command += " >'" + out + "' 2>'" + err + "' </dev/null";
    const int raw = std::system(command.c_str());
    Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return outcome;
}

struct CommandCase {
    std::vector<std::string> args; // after "--plugins TEST_PLUGIN_DIR"
    int status;
    std::vector<std::string> outParts;
    std::vector<std::string> errParts;
};

class Command : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Command, ExitsAndPrintsAsExpected) {
    const CommandCase& c = GetParam();
    std::vector<std::string> args{"--plugins", TEST_PLUGIN_DIR};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = runOrvel(args);
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const std::string& part : c.outParts)
        EXPECT_NE(run.out.find(part), std::string::npos) << "no \"" << part << "\" in:\n"
                                                         << run.out;
    for (const std::string& part : c.errParts)
        EXPECT_NE(run.err.find(part), std::string::npos) << "no \"" << part << "\" in:\n"
                                                         << run.err;
    EXPECT_EQ(run.err.find('%'), std::string::npos) << "a progress bar on a non-terminal";
}

const std::string kDir = TEST_PLUGIN_DIR;

INSTANTIATE_TEST_SUITE_P(
    Table, Command,
    ::testing::Values(
        CommandCase{{"plugins"},
                    0,
                    {"CATEGORY",
                     "Import    Testing  Test Import  2.5      Builds a path, fails or throws",
                     "Layout", "Test Layout"},
                    {"cannot load " + kDir + "/c-unresolved.so: undefined symbol",
                     "cannot load " + kDir + "/d-not-a-library.so: ", "b-duplicate.so ignored"}},
        CommandCase{{"help", "Test Import"},
                    0,
                    {"Test Import (Import, group Testing)", "Builds a path, fails or throws",
                     "release 2.5, built for orvel 4.6, by The orvel developers, 01/02/2024",
                     "library: " + kDir + "/a-good.so", "reads files: .test",
                     "\"file::filename\"  string, mandatory, default \"\"\n"
                     "      The file, <unused>.\n",
                     "\"nodes\"  int, mandatory, default \"3\"\n      Number of nodes",
                     "\"outcome\"  StringCollection, mandatory, default \"graph\"\n"
                     "      choices: \"graph\", \"fail\", \"throw\"\n"
                     "      values: graph\n              fail\n"},
                    {}},
        CommandCase{{"help", "Nope"}, 1, {}, {"no plug-in named \"Nope\"", "\"Test Layout\""}},
        CommandCase{{"import", "Test Import", "in.test", "--set", "nodes=4"},
                    0,
                    {"4 nodes, 3 edges\n", "  weight    int     0      3\n",
                     "  label     string  1      0\n"},
                    {}},
        CommandCase{{"import", "Test Import", "--set", "outcome=fail"},
                    1,
                    {},
                    {"import \"Test Import\" failed: Deliberate failure.\n"}},
        CommandCase{{"import", "Test Import", "--set", "outcome=throw"},
                    1,
                    {},
                    {"failed with an exception: deliberate exception\n"}},
        CommandCase{{"import", "Test Import", "--set", "outcome=maybe"},
                    2,
                    {},
                    {R"("maybe" is not one of its values: "graph" "fail" "throw")"}},
        CommandCase{{"import", "Test Import", "--set", "nodes"}, 2, {}, {"PARAM=VALUE"}},
        CommandCase{{"import", "Test Import", "--set", "colour=red"},
                    2,
                    {},
                    {"has no parameter \"colour\"", "\"outcome\""}},
        CommandCase{{"import", "Test Layout"}, 1, {}, {"is not an import"}},
        CommandCase{{"import"}, 2, {}, {"NAME is required"}},
        CommandCase{{"import", "--help"}, 0, {"--set PARAM=VALUE", "FILE"}, {}}));

TEST(Command, TheEnvironmentVariableNamesThePluginDirectory) {
    const Outcome run = runOrvel({"plugins"}, "ORVEL_PLUGIN_PATH=/nonexistent:" + kDir);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Test Import"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("cannot read /nonexistent"), std::string::npos) << run.err;
}

TEST(Command, TheOptionOverridesTheEnvironment) {
    const Outcome run =
        runOrvel({"--plugins", kDir + "/absent", "plugins"}, "ORVEL_PLUGIN_PATH=" + kDir);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("No plug-ins loaded from " + kDir + "/absent."), std::string::npos)
        << run.out;
}

} // namespace
