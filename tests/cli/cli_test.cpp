// Tests of the orvel command: help texts, the summary, output files, the layout switch and
// error hand-over of the host, and runs of the real executable on the host's test plug-ins and
// on the BibTeX import of the bundled example, on a pipe and on a terminal.
#include "commands.h"
#include "helptext.h"
#include "summary.h"
#include "table.h"
#include "terminalprogress.h"

#include <orvel/export.h>
#include <orvel/graph.h>
#include <orvel/pluginloader.h>
#include <orvel/progress.h>
#include <orvel/properties.h>

#include <gtest/gtest.h>
#include <lowmemory.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One row of the conversion table: `text` is the complete expected result for `html` at a width of
// 40 columns, line breaks included, so a stray blank line or trailing space fails the case.
struct HtmlCase {
    const char* html;
    const char* text;
};

// The fixture adds nothing to the base; it carries the parameter type and the suite name. Its
// cases run as "Table/HtmlToText.GivesReadableLines/0" and so on, which lets the plain
// TEST(HtmlToText, ...) below use the same name without a clash.
class HtmlToText : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlToText, GivesReadableLines) {
    EXPECT_EQ(orv::cli::htmlToText(GetParam().html, 40), GetParam().text);
}

// The rows fix these rules: runs of white space become one space, the contents of style, title and
// comments vanish, and the two cells of a table row become "name: value". Further lines of a value
// are indented under its start, as the 8 spaces below "values: " show. Numeric references are
// decoded (&#233; gives the UTF-8 bytes C3 A9, &#x41; gives "A"), while an unknown name such as
// &bogus; and a lone & stay as written. The last two rows each hold a line of exactly 40 columns,
// which must not be wrapped any earlier.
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

// The markup is uneven in ways the converter has to bear: the style rule has no closing brace, and
// the name cell of each row is ended by the next <td> rather than by </td>.
TEST(HtmlToText, TheBibTeXModeHelpReadsAsATable) {
    const std::string help =
        R"(<!DOCTYPE html><html><head><style type="text/css">.body { font-family: "Segoe UI"; })"
        R"(</style></head><body><table border="0" class="paramtable"><tr><td><b>type</b><td>)"
        R"(String Collection</td></tr><tr><td><b>values</b><td>Authors <i>(Create nodes for )"
        R"(authors only)</i><br/>Publications <i>(Create nodes for publications only)</i></td>)"
        R"(</tr><tr><td><b>default</b><td>Authors</td></tr></table><p class="help">The type of )"
        R"(nodes to create</p></body></html>)";
    // No width is passed, so this expectation also rests on the default one: the longest line, the
    // one for "Publications", takes 57 columns and has to stay whole.
    EXPECT_EQ(orv::cli::htmlToText(help), "type: String Collection\n"
                                          "values: Authors (Create nodes for authors only)\n"
                                          "        Publications (Create nodes for publications "
                                          "only)\n"
                                          "default: Authors\n"
                                          "The type of nodes to create");
}

// Column widths must be counted in terminal columns, neither in bytes nor in code points. The two
// spellings of the accented name take 15 and 16 bytes in UTF-8 but 14 columns each, and the two
// wide characters take 6 bytes but 4 columns. The second column therefore starts 16 columns after
// the first in each row: the widest cell, 14, and a gap of 2.
TEST(Table, AlignsColumnsAsATerminalShowsThem) {
    orv::cli::Table table({"name", "team"});
    table.addRow({"Chlo\u00e9 Dufresne", "DONNEES"});  // one code point for "é"
    table.addRow({"Chloe\u0301 Dufresne", "DONNEES"}); // "e" and a combining accent
    table.addRow({"\u5f20\u4f1f", "VISU"});            // two wide characters
    std::ostringstream out;
    // The second argument is the indentation put before each line, the heading included. No width
    // is given here, whereas the next test passes one to have the last cell wrapped.
    table.print(out, "  ");
    EXPECT_EQ(out.str(), "  name            team\n"
                         "  Chlo\u00e9 Dufresne  DONNEES\n"
                         "  Chloe\u0301 Dufresne  DONNEES\n"
                         "  \u5f20\u4f1f            VISU\n");
}

// The INFO column starts at column 7: the 5 of "Short" and a gap of 2. The first line then ends at
// 36, since "method:" with its space would bring it to 44, past the limit of 40; the continuation
// is indented by the same 7 and ends at 38.
TEST(Table, WrapsALongLastCellInItsColumn) {
    orv::cli::Table table({"NAME", "INFO"});
    table.addRow({"FM^3", "The fast multipole multilevel method: a force-directed layout"});
    table.addRow({"Short", "fits"});
    std::ostringstream out;
    table.print(out, "", 40);
    EXPECT_EQ(out.str(), "NAME   INFO\n"
                         "FM^3   The fast multipole multilevel\n"
                         "       method: a force-directed layout\n"
                         "Short  fits\n");
}

// The limit of 10 columns includes the indentation. "  four five" would take 11 and is broken,
// while "  five six" takes exactly 10 and stays. The continuation lines of the second line repeat
// its two leading spaces, and the line break already in the input is kept.
TEST(WrapLines, WrapsEachLineUnderItsFirstWord) {
    EXPECT_EQ(orv::cli::wrapLines("one two three\n  four five six seven", 10),
              "one two\nthree\n  four\n  five six\n  seven");
}

// The progress display, drawn on a stream that stands for a terminal of 100 columns.
TEST(TerminalProgress, LabelsEachPhaseWithItsBarAndWhatItCounts) {
    // The bar has 30 cells and both the percentage and the filled cells are rounded down: 3.1 of
    // 6.9 million is 44.9 %, shown as 44, and gives 13 full cells with the head in the fourteenth.
    // At 0 the head stands alone, and at 100 % it has given way to a full bar. The last two phases
    // name no unit, and no count follows their percentage.
    const struct {
        orv::ProgressPhase phase;
        std::uint64_t done, total;
        std::string line;
    } cases[] = {
        {{"Reading tugboat.bib", orv::ProgressUnit::Bytes},
         3100000,
         6900000,
         "Reading tugboat.bib  [=============>                ]  44 %  3.1 MB of 6.9 MB"},
        {{"Building the graph", orv::ProgressUnit::Items, "entries"},
         90000,
         200000,
         "Building the graph  [=============>                ]  45 %  90,000 of 200,000 entries"},
        {{"Laying out"}, 7, 7, "Laying out  [==============================] 100 %"},
        {{"Writing map.svg"}, 0, 10, "Writing map.svg  [>                             ]   0 %"},
    };
    // Each case has a stream and a display of its own. The text is compared while the display
    // still lives, because its destructor erases the line and would add to the stream.
    for (const auto& c : cases) {
        std::ostringstream out;
        // The second argument says whether to draw at all and the third is the width of the
        // terminal. Here 100 columns leave room for the longest of the expected lines, so nothing
        // is cut.
        orv::cli::TerminalProgress progress(out, true, 100);
        progress.setPhase(c.phase);
        progress.progressCount(c.done, c.total);
        // Two drawings are expected: the label with dots as soon as the phase is set, then the bar
        // at the first count. Both start with a carriage return and end with the sequence that
        // erases the rest of the line, so a shorter text leaves no remains of a longer one.
        EXPECT_EQ(out.str(), "\r" + c.phase.label + " ...\033[K\r" + c.line + "\033[K");
    }
}

TEST(TerminalProgress, ReplacesEachPhaseInPlaceAndErasesTheLast) {
    std::ostringstream out;
    {
        // The inner block ends the life of the display before the stream is read: the final
        // "\r\033[K" in the expected text is written when it is destroyed, after a phase that was
        // neither reported on nor finished.
        orv::cli::TerminalProgress progress(out, true, 100);
        progress.setPhase({"Reading a.bib", orv::ProgressUnit::Bytes});
        progress.progressCount(512, 512);
        progress.setPhase({"Laying out"});
        // Plain steps are drawn as a percentage without a count: 500 of 1000 fills 15 of the 30
        // cells. The display also has to answer that the run may go on, since the caller takes the
        // returned state as its order to continue or stop.
        EXPECT_EQ(progress.progress(500, 1000), orv::ORV_CONTINUE);
        progress.setPhase({"Writing map.svg"}); // a writer that does not report
    }
    EXPECT_EQ(out.str(), "\rReading a.bib ...\033[K"
                         "\rReading a.bib  [==============================] 100 %  512 B of 512 B"
                         "\033[K"
                         "\rLaying out ...\033[K"
                         "\rLaying out  [===============>              ]  50 %\033[K"
                         "\rWriting map.svg ...\033[K"
                         "\r\033[K");
}

// A display that is switched off must stay silent through its whole interface: the phase, both
// kinds of progress, a comment, the explicit finish and the destructor, which has run by the time
// the stream is read.
TEST(TerminalProgress, DrawsNothingWhenNotAskedTo) {
    std::ostringstream out;
    {
        orv::cli::TerminalProgress progress(out, false, 100);
        progress.setPhase({"Reading a.bib", orv::ProgressUnit::Bytes});
        progress.progressCount(10, 512);
        progress.setComment("a comment");
        progress.progress(5, 10);
        progress.finish();
    }
    EXPECT_EQ(out.str(), "");
}

// The terminal is 60 columns wide and the label 92 characters long, so both limits apply: the
// label is shortened in its middle first, and the finished line is then cut at its end.
TEST(TerminalProgress, CutsALongLabelAndTheLineToTheTerminal) {
    std::ostringstream out;
    orv::cli::TerminalProgress progress(out, true, 60);
    progress.setPhase({"Writing " + std::string(80, 'x') + ".svg"});
    progress.progress(1, 2);
    const std::string screen = out.str();
    // Each drawing starts with a carriage return, so the last one in the stream is the line with
    // the bar. Its parts add up to 59: 18 columns of the label's start, 3 dots and 19 of its end
    // make 40, the two spaces and the bracket 3 more, and the 15 full cells with the head 16. The
    // rest of the bar and the percentage fall off.
    const std::size_t last = screen.rfind('\r');
    // The label keeps 40 columns, its start and its end, the line 59: the bar's start shows.
    EXPECT_EQ(screen.substr(last), "\rWriting " + std::string(10, 'x') + "..." +
                                       std::string(15, 'x') + ".svg  [===============>\033[K");
}

// Units go up by factors of 1000, not 1024, with one decimal from kB on.
TEST(TerminalProgress, ShowsSizesAtAGlance) {
    // The pairs sit on both sides of each change. 999949 bytes round to 999.9 kB, but 999950 would
    // round to 1000.0 kB and must move on to 1.0 MB, so the unit has to be chosen after rounding.
    // The largest 64-bit number shows that TB is the last unit, however many digits stand before
    // the point.
    const std::pair<std::uint64_t, const char*> cases[] = {{0, "0 B"},
                                                           {999, "999 B"},
                                                           {1000, "1.0 kB"},
                                                           {999949, "999.9 kB"},
                                                           {999950, "1.0 MB"},
                                                           {44500000, "44.5 MB"},
                                                           {1200000000, "1.2 GB"},
                                                           {UINT64_MAX, "18446744.1 TB"}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(orv::cli::sizeText(bytes), text) << bytes;
}

// A host that shows only steps still sees the share of a phase counted in bytes, and may stop it.
TEST(PluginProgress, PassesCountsOnAsThousandths) {
    // Overrides the step form of the report alone and inherits progressCount(), which has to reach
    // this override. It returns ORV_CANCEL so that the test can see the answer travel back through
    // the inherited call.
    struct Steps : orv::PluginProgress {
        int step = -1, maxStep = -1;
        orv::ProgressState progress(int s, int m) override {
            step = s;
            maxStep = m;
            return orv::ORV_CANCEL;
        }
    } steps;
    EXPECT_EQ(steps.progressCount(90000, 200000), orv::ORV_CANCEL);
    // 90,000 of 200,000 is 0.45, hence step 450 of 1000. Scaling to thousandths lets 64-bit counts
    // pass through an interface that takes int.
    EXPECT_EQ(steps.step, 450);
    EXPECT_EQ(steps.maxStep, 1000);
    steps.progressCount(7, 5); // more than the whole, as a file that grew
    // 7 of 5 would be 1400 thousandths; the step is held at the maximum, so a host that draws a
    // bar from it does not run past its end.
    EXPECT_EQ(steps.step, 1000);
}

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
fs::path freshFolder() {
    // A parameterised test's name ends in "/<index>".
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // Left in, the slash would make the index a folder below one named after the test, so the
    // cases of a suite would share a parent. With the dash, case 3 of a test ends in "-3" and has
    // a folder beside the others.
    std::replace(name.begin(), name.end(), '/', '-');
    // The process id keeps test programs that run at the same time apart, and the test's name
    // keeps the tests within one program apart. The suite is not part of the path, so two tests of
    // equal name in different suites would be given the same folder.
    const fs::path folder =
        fs::path(testing::TempDir()) / ("orvel-cli-" + std::to_string(getpid()) + "-" + name);
    // Clears what an earlier process of the same id may have left. It also means that a second
    // call within one test returns the same path, emptied: a test must not call this, directly or
    // through onATerminal(), after putting files there that it still needs.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Reads in binary mode, so that the bytes compare exactly. A file that cannot be opened gives an
// empty string rather than a failure, so a test that expects an empty result has to check
// separately that the file exists.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void spit(const std::string& path, const std::string& text) {
    // The stream is a temporary: it is flushed and closed at the end of this statement, so a
    // command started on the next line sees the whole text. An existing file is truncated first,
    // and a failure to open or write goes unreported.
    std::ofstream(path, std::ios::binary) << text;
}

// The names directly inside `folder`, without descending into subfolders; a symbolic link is
// listed under its own name, even when its target does not exist.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is read in no particular order, so the names are sorted to compare equal to the
    // fixed lists in the tests, which have to be written in sorted order as well.
    std::sort(names.begin(), names.end());
    return names;
}

// The search goes on one character after the start of a match, not after its end, so overlapping
// matches count separately: "aa" occurs twice in "aaa". The markers counted in these tests cannot
// overlap themselves.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// --- the summary ---

struct SummaryCase {
    // The name becomes the last part of the test's name through the function at the end of the
    // instantiation below, so it must be unique in the table and made of letters, digits and
    // underscores, as GoogleTest requires.
    const char* name;
    // Fills a graph that is empty when it arrives; the summary is then expected to match `text` to
    // the last character.
    std::function<void(orv::Graph&)> build;
    const char* text;
};

class Summary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(Summary, NamesWhatAReaderWantsFirst) {
    orv::Graph graph;
    GetParam().build(graph);
    std::ostringstream out;
    orv::cli::printSummary(graph, out);
    EXPECT_EQ(out.str(), GetParam().text);
}

// Three authors, the first a laboratory member; two publications as co-author edges.
void coauthorGraph(orv::Graph& g) {
    auto* name = g.getLocalProperty<orv::StringProperty>("name");
    auto* key = g.getLocalProperty<orv::StringProperty>("key");
    auto* year = g.getLocalProperty<orv::IntegerProperty>("year");
    auto* member = g.getLocalProperty<orv::BooleanProperty>("from KoRVA");
    auto* team = g.getLocalProperty<orv::StringProperty>("KoRVA team");
    // The node without a laboratory team is created first although it comes last in the expected
    // table, so a summary in order of creation instead of degree would fail. coauthorCommunities()
    // indexes an array by these ids, and so depends on the order c, a, b.
    const orv::node c = g.addNode(), a = g.addNode(), b = g.addNode();
    name->setNodeValue(a, "Ann Lee");
    name->setNodeValue(b, "Bo Ray");
    name->setNodeValue(c, "Cy Dal");
    member->setNodeValue(a, true);
    team->setNodeValue(a, "VISU");
    // a and b are joined twice, once for each publication. This gives 4 edges but 3 pairs, degree
    // 3 with 2 distinct co-authors for a and for b, and degree 2 with 2 co-authors for c: the
    // numbers of the expected table.
    const std::pair<orv::node, orv::node> ends[] = {{a, b}, {a, b}, {a, c}, {b, c}};
    const char* keys[] = {"k1", "k2", "k2", "k2"};
    for (int i = 0; i < 4; ++i) {
        const orv::edge e = g.addEdge(ends[i].first, ends[i].second);
        key->setEdgeValue(e, keys[i]);
        // The three edges of "k2" carry the same year, as they stand for one publication. The
        // summary has to count distinct keys, giving 2 publications, and to take the range of
        // years over the edges, giving 2001 to 2003.
        year->setEdgeValue(e, i == 0 ? 2001 : 2003);
    }
}

// Two authors of one publication, a second publication without authors or year.
void authorshipGraph(orv::Graph& g) {
    auto* key = g.getLocalProperty<orv::StringProperty>("key");
    auto* year = g.getLocalProperty<orv::IntegerProperty>("year");
    // The property is created but no node is given a value. Its presence alone brings the
    // laboratory section into the summary, with "none found"; the graphs without the property have
    // no such section in their expected text.
    g.getLocalProperty<orv::BooleanProperty>("from KoRVA");
    auto* authors = g.getLocalProperty<orv::StringVectorProperty>("authors");
    auto* name = g.getLocalProperty<orv::StringProperty>("name");
    // q gets a key but neither authors, year nor edges. It must still count as a publication, and
    // it must not add to the years: with 1999 as the single year, the heading reads "Year:" and no
    // range is shown.
    const orv::node p = g.addNode(), q = g.addNode(), a = g.addNode(), b = g.addNode();
    key->setNodeValue(p, "k1");
    key->setNodeValue(q, "k2");
    year->setNodeValue(p, 1999);
    authors->setNodeValue(p, {"Ann Lee", "Bo Ray"});
    name->setNodeValue(a, "Ann Lee");
    name->setNodeValue(b, "Bo Ray");
    // Edges run from the author to the publication. Both authors therefore have degree 1, and the
    // table of this graph has no column of co-authors.
    g.addEdge(a, p);
    g.addEdge(b, p);
}

// The co-author graph with communities: Ann Lee and Bo Ray, then Cy Dal; a fourth author
// without a community (-1) is left out.
void coauthorCommunities(orv::Graph& g) {
    coauthorGraph(g);
    auto* community = g.getLocalProperty<orv::IntegerProperty>("community");
    // The default is changed before any single value is set, so the node added at the end of this
    // function takes -1 without being named again.
    community->setAllNodeValue(-1);
    // Indexed by node id, in the order c, a, b in which coauthorGraph() creates the nodes: c goes
    // to community 1, a and b to community 0.
    const int numbers[] = {1, 0, 0};
    for (orv::node n : g.nodes())
        community->setNodeValue(n, numbers[n.id]);
    // This node has to be added after the loop above, because `numbers` has three elements and a
    // fourth id would read past its end. It raises the authors to 4 and appears with degree 0,
    // while the community sizes still add up to 3.
    g.getLocalProperty<orv::StringProperty>("name")->setNodeValue(g.addNode(), "Di Fox");
}

// Publications joined by edges, named by their labels: two in community 0, one in 1.
void labelledCommunities(orv::Graph& g) {
    auto* authors = g.getLocalProperty<orv::StringVectorProperty>("authors");
    auto* label = g.getLocalProperty<orv::StringProperty>("viewLabel");
    auto* community = g.getLocalProperty<orv::IntegerProperty>("community");
    // The ids of p, q and r are 0, 1 and 2, which the loop below uses to pick their labels.
    const orv::node p = g.addNode(), q = g.addNode(), r = g.addNode();
    const char* labels[] = {"Lee2001", "Ray2003", "Dal2005"};
    for (orv::node n : {p, q, r}) {
        authors->setNodeValue(n, {"Ann Lee"});
        label->setNodeValue(n, labels[n.id]);
        community->setNodeValue(n, n == r ? 1 : 0);
    }
    // q has degree 3, r 2 and p 1. Community 0 therefore lists the label of q before that of p,
    // although p was created first: members are ordered by their degree in the whole graph, as two
    // of the edges at q lead to the other community.
    g.addEdge(p, q);
    g.addEdge(q, r);
    g.addEdge(r, q);
}

// Authors and publications where each publication has one author: every community holds one
// author and the publication beside it, joined by an edge.
void soloAuthorCommunities(orv::Graph& g) {
    auto* key = g.getLocalProperty<orv::StringProperty>("key");
    g.getLocalProperty<orv::BooleanProperty>("from KoRVA");
    auto* authors = g.getLocalProperty<orv::StringVectorProperty>("authors");
    auto* name = g.getLocalProperty<orv::StringProperty>("name");
    auto* community = g.getLocalProperty<orv::IntegerProperty>("community");
    // p and a are given no community and share the property's default, so setting the other number
    // on b and q alone is enough to make two communities of one author and one publication each.
    // The summary then replaces the table by a single sentence, as a list of single authors would
    // say nothing.
    const orv::node p = g.addNode(), q = g.addNode(), a = g.addNode(), b = g.addNode();
    key->setNodeValue(p, "k1");
    key->setNodeValue(q, "k2");
    authors->setNodeValue(p, {"Ann Lee"});
    authors->setNodeValue(q, {"Bo Ray"});
    name->setNodeValue(a, "Ann Lee");
    name->setNodeValue(b, "Bo Ray");
    g.addEdge(a, p);
    g.addEdge(b, q);
    community->setNodeValue(b, 1);
    community->setNodeValue(q, 1);
}

void plainGraph(orv::Graph& g) {
    // No property is created, so nothing tells authors from publications and the summary falls
    // back to bare counts. One edge also checks the singular, "1 edge". Which of the two nodes is
    // made first is not fixed by the language and does not matter here.
    g.addEdge(g.addNode(), g.addNode());
}

// The expected texts are complete, so a new section or a changed column width affects several rows
// at once. Three of them differ in one respect to set off a rule: co-author graphs have the extra
// column "co-authors", graphs of authors and publications do not, and the graph named by labels
// speaks of nodes instead of authors. The function at the end turns each row's name into the
// suffix of its test, such as "Table/Summary.NamesWhatAReaderWantsFirst/coauthors".
INSTANTIATE_TEST_SUITE_P(
    Table, Summary,
    ::testing::Values(SummaryCase{"coauthors", coauthorGraph,
                                  "Authors:       3\n"
                                  "Publications:  2 with co-authors\n"
                                  "Edges:         4 between co-authors (3 pairs of authors)\n"
                                  "Years:         2001\u20132003\n"
                                  "\n"
                                  "Most connected authors:\n"
                                  "  degree  co-authors  name\n"
                                  "  3       2           Ann Lee\n"
                                  "  3       2           Bo Ray\n"
                                  "  2       2           Cy Dal\n"
                                  "\n"
                                  "Laboratory members (KoRVA): 1\n"
                                  "  name     team\n"
                                  "  Ann Lee  VISU\n"},
                      SummaryCase{"authorship", authorshipGraph,
                                  "Authors:       2\n"
                                  "Publications:  2\n"
                                  "Edges:         2 from authors to their publications\n"
                                  "Year:          1999\n"
                                  "\n"
                                  "Most connected authors:\n"
                                  "  degree  name\n"
                                  "  1       Ann Lee\n"
                                  "  1       Bo Ray\n"
                                  "\n"
                                  "Laboratory members (KoRVA): none found\n"},
                      SummaryCase{"coauthorCommunities", coauthorCommunities,
                                  "Authors:       4\n"
                                  "Publications:  2 with co-authors\n"
                                  "Edges:         4 between co-authors (3 pairs of authors)\n"
                                  "Years:         2001\u20132003\n"
                                  "\n"
                                  "Most connected authors:\n"
                                  "  degree  co-authors  name\n"
                                  "  3       2           Ann Lee\n"
                                  "  3       2           Bo Ray\n"
                                  "  2       2           Cy Dal\n"
                                  "  0       0           Di Fox\n"
                                  "\n"
                                  "Largest communities (2 in all, 1 with more than one author):\n"
                                  "  community  size  most connected authors\n"
                                  "  0          2     Ann Lee, Bo Ray\n"
                                  "  1          1     Cy Dal\n"
                                  "\n"
                                  "Laboratory members (KoRVA): 1\n"
                                  "  name     team\n"
                                  "  Ann Lee  VISU\n"},
                      SummaryCase{"labelledCommunities", labelledCommunities,
                                  "Publications:  3\n"
                                  "Edges:         3\n"
                                  "Years:         none given\n"
                                  "\n"
                                  "Largest communities (2 in all, 1 with more than one node):\n"
                                  "  community  size  most connected\n"
                                  "  0          2     Ray2003, Lee2001\n"
                                  "  1          1     Dal2005\n"},
                      SummaryCase{"soloAuthorCommunities", soloAuthorCommunities,
                                  "Authors:       2\n"
                                  "Publications:  2\n"
                                  "Edges:         2 from authors to their publications\n"
                                  "Years:         none given\n"
                                  "\n"
                                  "Most connected authors:\n"
                                  "  degree  name\n"
                                  "  1       Ann Lee\n"
                                  "  1       Bo Ray\n"
                                  "\n"
                                  "Communities: 2, one author each: no publication joins two "
                                  "authors\n"
                                  "\n"
                                  "Laboratory members (KoRVA): none found\n"},
                      SummaryCase{"plain", plainGraph, "2 nodes, 1 edge\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Notes are counted by level and kind, in the order first met, with at most three examples.
TEST(Notes, CountsByLevelAndKindWithAFewExamples) {
    orv::Notes notes;
    // Twelve notes of one kind, of which the first three examples are printed, followed by "..."
    // for the rest; the count still says 12.
    for (int i = 1; i <= 12; ++i)
        notes.add(orv::NoteLevel::Warning, "repeated field", "refs.bib:" + std::to_string(i));
    notes.add(orv::NoteLevel::Error, "commands skipped", "refs.bib:3:1: expecting RBRACE");
    // A note without an example: its line is printed and nothing below it.
    notes.add(orv::NoteLevel::Warning, "undefined macro");
    // The same kind as the twelve warnings but at another level. It has to become an entry of its
    // own, placed by when this pair of level and kind was first met, and must not be added to the
    // warnings.
    notes.add(orv::NoteLevel::Error, "repeated field", "an error of a kind also warned about");
    // The totals count notes, not kinds: 12 repeated fields and 1 undefined macro make 13
    // warnings, and the two errors are of different kinds.
    EXPECT_EQ(notes.total(orv::NoteLevel::Warning), 13u);
    EXPECT_EQ(notes.total(orv::NoteLevel::Error), 2u);
    std::ostringstream out;
    orv::cli::printNotes(notes, out);
    EXPECT_EQ(out.str(), "\nImport notes:\n"
                         "  warning  12  repeated field\n"
                         "                 refs.bib:1\n"
                         "                 refs.bib:2\n"
                         "                 refs.bib:3\n"
                         "                 ...\n"
                         "  error     1  commands skipped\n"
                         "                 refs.bib:3:1: expecting RBRACE\n"
                         "  warning   1  undefined macro\n"
                         "  error     1  repeated field\n"
                         "                 an error of a kind also warned about\n");
    // The phrase for the final error message takes the errors and leaves the warnings out, with
    // the count after each kind and the kinds in the order first met.
    EXPECT_EQ(orv::cli::errorNotesPhrase(notes), "commands skipped: 1, repeated field: 1");
    std::ostringstream none;
    // Without notes not even the heading or its blank line may appear, so the caller can print the
    // notes unconditionally.
    orv::cli::printNotes(orv::Notes(), none);
    EXPECT_EQ(none.str(), "");
}

// Notes that each name something the user must see keep all their examples.
TEST(Notes, KeepsEveryExampleWhenAskedTo) {
    orv::Notes notes;
    // The last argument raises the number of examples kept for the kind, so all five are printed
    // and no "..." follows. With a count of one digit the examples are indented by 16 columns, one
    // less than in the test above, where the count 12 widens its column.
    for (int i = 1; i <= 5; ++i)
        notes.add(orv::NoteLevel::Warning, "long author lists", "refs.bib:" + std::to_string(i),
                  orv::Notes::allExamples);
    std::ostringstream out;
    orv::cli::printNotes(notes, out);
    EXPECT_EQ(out.str(), "\nImport notes:\n"
                         "  warning  5  long author lists\n"
                         "                refs.bib:1\n"
                         "                refs.bib:2\n"
                         "                refs.bib:3\n"
                         "                refs.bib:4\n"
                         "                refs.bib:5\n");
}

TEST(Properties, CountsNonDefaultValuesPerProperty) {
    orv::Graph g;
    const orv::node a = g.addNode(), b = g.addNode();
    const orv::edge e = g.addEdge(a, b);
    // The value is set on one node alone, so the line for "name" reads 1 and 0; "year" is set on
    // the other node and on the edge and reads 1 and 1. Nodes left at the default do not count,
    // although the property exists for them too.
    g.getLocalProperty<orv::StringProperty>("name")->setNodeValue(a, "x");
    auto* year = g.getLocalProperty<orv::IntegerProperty>("year");
    year->setNodeValue(b, 2014);
    year->setEdgeValue(e, 2014);
    std::ostringstream out;
    orv::cli::printProperties(g, out);
    EXPECT_EQ(out.str(), "2 properties (with the number of nodes and edges whose value is not "
                         "the default):\n"
                         "  property  type    nodes  edges\n"
                         "  name      string  1      0\n"
                         "  year      int     1      1\n");
}

// --- output files ---

struct OutputCheckCase {
    const char* path; // in the test's folder, except an absolute one
    // A part of the expected message; the empty string means that the path has to be accepted.
    const char* message;
};

class OutputCheck : public ::testing::TestWithParam<OutputCheckCase> {};

TEST_P(OutputCheck, RefusesWhatCannotBeWrittenAndLeavesNothing) {
    const fs::path folder = freshFolder();
    // The case "file.bib/graph.svg" uses this ordinary file as if it were a folder.
    spit(folder / "file.bib", "@misc{a,}");
    fs::create_directory(folder / "folder.svg");
    // The link names itself, so following it cannot end and the system gives up with its error for
    // too many links.
    fs::create_symlink("loop.svg", folder / "loop.svg");
    // The folder this link leads into does not exist. The check has to report that folder, not the
    // test's own one, which exists and can be written to.
    fs::create_symlink("missing/graph.svg", folder / "dangling.svg");
    // Taken before the check and compared afterwards: a check that tries to create a file must
    // remove it again, whether it accepts or refuses the path.
    const std::vector<std::string> before = listing(folder);
    const std::string path =
        GetParam().path[0] == '/' ? GetParam().path : (folder / GetParam().path).string();
    std::string message;
    const bool ok = orv::checkExportPath(path, message);
    // The table states acceptance through the empty message, so both sides are true or both false.
    EXPECT_EQ(ok, *GetParam().message == '\0') << message;
    // For an accepted path this holds whatever the message is, since an empty string is found in
    // any string; the line above is what decides such a case.
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
    if (!ok) {
        // A refusal has to quote the path as the user gave it, even when the reason concerns
        // another place, such as the folder a link leads to.
        EXPECT_NE(message.find(path), std::string::npos) << message;
    }
    EXPECT_EQ(listing(folder), before);
}

// "graph.SVG" shows that the case of the extension does not matter. The list of known formats is
// spelled out in one row, in alphabetical order, so a format added to the exporter changes that
// row.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputCheck,
    ::testing::Values(
        OutputCheckCase{"graph.SVG", ""}, OutputCheckCase{"graph.gexf", ""},
        OutputCheckCase{"graph.pdf", "unknown output format \".pdf\" of \"" /* path */},
        OutputCheckCase{"graph", "has no extension"},
        OutputCheckCase{"graph.dot", "known: .gexf, .graphml, .html, .json, .png, .svg"},
        OutputCheckCase{"missing/graph.svg", "/missing\" does not exist"},
        OutputCheckCase{"file.bib/graph.svg", "/file.bib\" is not a folder"},
        OutputCheckCase{"folder.svg", "it is a folder"},
        // A link is followed to the file it names.
        OutputCheckCase{"dangling.svg", "/missing\" does not exist"},
        OutputCheckCase{"loop.svg", "Too many levels of symbolic links"},
        // sysfs lets nobody, not even root, create a file.
        OutputCheckCase{"/sys/graph.svg", "cannot create a file in the folder \"/sys\""}));

TEST(OutputFile, ReplacesAFileInOneStepAndKeepsItsPermissions) {
    const fs::path folder = freshFolder();
    const std::string path = (folder / "graph.json").string();
    spit(path, "old");
    // A mode that a newly made file would not have under the usual umask of 022, which gives 0644.
    // If the new file simply took the place of the old one without its mode being copied, the
    // comparison below would fail.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    orv::Graph graph;
    graph.addNode();
    std::string message;
    ASSERT_TRUE(orv::exportGraph(graph, path, {}, message)) << message;
    // A JSON graph starts with a brace, so the first character tells the new contents from "old".
    EXPECT_EQ(slurp(path).substr(0, 1), "{");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the bits for the type of file and keeps the permissions together with the
    // set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // Whatever file the new contents were first written to must be gone, and the destination must
    // be the one entry left.
    EXPECT_EQ(listing(folder), std::vector<std::string>{"graph.json"});
}

TEST(OutputFile, WritesThroughASymbolicLinkAndKeepsTheLink) {
    const fs::path folder = freshFolder();
    fs::create_directory(folder / "site");
    spit(folder / "site" / "graph.json", "old");
    // The target is relative, so it has to be resolved from the folder of the link and not from
    // the current one, which is a different folder here.
    fs::create_symlink("site/graph.json", folder / "graph.json");
    // The link gives the device a name with an extension, from which the format is chosen;
    // "/dev/null" itself has none.
    fs::create_symlink("/dev/null", folder / "null.svg");
    orv::Graph graph;
    graph.addNode();
    std::string message;
    ASSERT_TRUE(orv::exportGraph(graph, (folder / "graph.json").string(), {}, message)) << message;
    // Renaming a new file onto the path itself would replace the link by a regular file and leave
    // the target at "old". The two checks here tell these outcomes apart.
    EXPECT_TRUE(fs::is_symlink(folder / "graph.json"));
    EXPECT_EQ(slurp(folder / "site" / "graph.json").substr(0, 1), "{");
    // A device is written in place: nothing may replace it.
    ASSERT_TRUE(orv::exportGraph(graph, (folder / "null.svg").string(), {}, message)) << message;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // So is a pipe, named by a link that only the system can follow (as /dev/stdout is).
    int pipeEnds[2];
    // The pipe is an open descriptor without a path of its own in the file system; the link made
    // below reaches it through /proc.
    ASSERT_EQ(pipe(pipeEnds), 0);
    fs::create_symlink("/proc/self/fd/" + std::to_string(pipeEnds[1]), folder / "pipe.json");
    // Nothing reads the pipe until the export has returned, so the whole output must fit in the
    // pipe's buffer. One node does; a much larger graph would block here for ever.
    ASSERT_TRUE(orv::exportGraph(graph, (folder / "pipe.json").string(), {}, message)) << message;
    // The writing end is closed before the read: had nothing been written, read() would then
    // return 0 and fail the check, instead of waiting without end.
    close(pipeEnds[1]);
    char first = 0;
    EXPECT_EQ(read(pipeEnds[0], &first, 1), 1);
    EXPECT_EQ(first, '{');
    close(pipeEnds[0]);
    fs::remove(folder / "pipe.json");
    // The folder of the links and the folder of the target are both listed, since a temporary file
    // could have been left in either.
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"graph.json", "null.svg", "site"}));
    EXPECT_EQ(listing(folder / "site"), std::vector<std::string>{"graph.json"});
}

TEST(OutputFile, AFailedRenameLeavesTheDestinationAndNoTemporaryFile) {
    const fs::path folder = freshFolder();
    // A folder that is not empty cannot be replaced by a file.
    fs::create_directories(folder / "graph.svg" / "inside");
    orv::Graph graph;
    std::string message;
    // The export is called directly, without checkExportPath(), which would already have refused
    // the folder. This way the failure comes from the write itself.
    EXPECT_FALSE(orv::exportGraph(graph, (folder / "graph.svg").string(), {}, message));
    // The check stops at the colon; the reason after it is the system's and is left open.
    EXPECT_NE(message.find("cannot write \"" + (folder / "graph.svg").string() + "\": "),
              std::string::npos)
        << message;
    // The failed export must clean up after itself, and the folder in the way must keep its
    // contents, as the next line confirms.
    EXPECT_EQ(listing(folder), std::vector<std::string>{"graph.svg"});
    EXPECT_TRUE(fs::is_directory(folder / "graph.svg" / "inside"));
}

// --- the host: layouts switched off, and why an algorithm did not run ---

class Host : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The plug-ins are registered for the whole
    // process, so the tests here share them and each makes its own graph.
    static void SetUpTestSuite() { orv::loadPlugins(ORVEL_PLUGIN_DIR); }
};

TEST_F(Host, AGraphWithLayoutsDisabledKeepsItsPositions) {
    // The enabled case is the control: without it, a layout algorithm that places nothing would
    // also pass the disabled case.
    for (const bool enabled : {true, false}) {
        orv::Graph graph;
        graph.setLayoutEnabled(enabled);
        std::vector<orv::node> nodes;
        // `nodes` receives the five new nodes; the loop below joins consecutive ones into a path
        // of four edges.
        graph.addNodes(5, nodes);
        for (std::size_t i = 1; i < nodes.size(); ++i)
            graph.addEdge(nodes[i - 1], nodes[i]);
        auto* layout = graph.getLocalProperty<orv::LayoutProperty>("viewLayout");
        std::string message;
        // A layout that is switched off still counts as a success: the call returns true and
        // leaves the positions at their default, so callers need no special case.
        ASSERT_TRUE(graph.applyPropertyAlgorithm("FM^3 (OGDF)", layout, message)) << message;
        EXPECT_EQ(layout->numberOfNonDefaultValuatedNodes() > 0, enabled);
        // The checks still apply: a name that is no algorithm, a property of the wrong type.
        EXPECT_FALSE(graph.applyPropertyAlgorithm("FM^3", layout, message));
        EXPECT_FALSE(graph.applyPropertyAlgorithm(
            "FM^3 (OGDF)", graph.getLocalProperty<orv::IntegerProperty>("n"), message));
    }
}

// Cancels the run at its first progress report.
class Cancelling : public orv::PluginProgress {
public:
    orv::ProgressState progress(int, int) override {
        cancel();
        return orv::ORV_CANCEL;
    }
};

TEST_F(Host, AFailedAlgorithmLeavesItsReasonInTheProgressObject) {
    // `algorithm` is the name asked for, `cancel` chooses the progress object that stops the run,
    // and `error` is a part of the reason expected. The three rows cover a name that is not
    // loaded, a plug-in of another category and an algorithm that starts and is then stopped.
    struct Case {
        const char* algorithm;
        bool cancel;
        const char* error;
    };
    for (const Case& c : {Case{"Missing", false, "no algorithm named \"Missing\" is loaded"},
                          Case{"BibTeX", false, "\"BibTeX\" is a plug-in of category \"Import\""},
                          // The algorithm's own reason stays.
                          Case{"FM^3 (OGDF)", true, "The layout was cancelled."}}) {
        orv::Graph graph;
        graph.addEdge(graph.addNode(), graph.addNode());
        auto* layout = graph.getLocalProperty<orv::LayoutProperty>("viewLayout");
        Cancelling cancelling;
        orv::PluginProgress plain;
        // Both operands are lvalues and one type derives from the other, so the reference binds to
        // the object itself and not to a copy, and virtual calls still reach Cancelling.
        orv::PluginProgress& progress = c.cancel ? cancelling : plain;
        std::string message;
        EXPECT_FALSE(graph.applyPropertyAlgorithm(c.algorithm, layout, message, &progress));
        EXPECT_NE(progress.getError().find(c.error), std::string::npos) << progress.getError();
        // The reason is handed over twice, through the message argument and through the progress
        // object, and the two must agree whether the host or the algorithm gave it.
        EXPECT_EQ(message, progress.getError());
    }
}

// --- the executable ---

struct Outcome {
    // The exit status, or -1 when the process that std::system() waited for did not exit normally.
    // Since no case expects -1, such a run fails its test.
    int status;
    std::string out, err;
};

// Numbers the runs within this process. Together with the process id it gives each run its own
// pair of output files, even when one test runs the command several times.
int runs = 0;

// Runs orvel with `args` (each passed as one word) after the environment settings `env`; the
// shell runs `before` first.
Outcome runOrvel(const std::vector<std::string>& args, const std::string& env = "",
                 const std::string& before = "") {
    // Tests may run in parallel: each run has files of its own.
    const std::string base =
        testing::TempDir() + "/orvel-" + std::to_string(getpid()) + "-" + std::to_string(runs++);
    const std::string out = base + ".out", err = base + ".err";
    // ORVEL_PLUGIN_PATH is removed first, so a setting in the developer's environment cannot
    // change a result, and `env` may then set it again. `before` is pasted in front as it stands:
    // shell commands need their closing "; ", and a wrapper such as setpriv its trailing space.
    std::string command = before + "env -u ORVEL_PLUGIN_PATH " + env + " '" ORVEL_EXECUTABLE "'";
    // Single quotes keep spaces, "&" and "$" from the shell, as in "Nodes to import=Authors &
    // Publications". An argument must therefore not contain a single quote itself.
    for (const std::string& a : args)
        command += " '" + a + "'";
    // Both outputs go to files, so the command sees no terminal, and the empty input keeps it from
    // waiting for a key.
    command += " >'" + out + "' 2>'" + err + "' </dev/null";
    const int raw = std::system(command.c_str());
    // The files are read here, before they are removed below; a command that printed nothing gives
    // empty strings.
    Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return outcome;
}

struct CommandCase {
    // The words after the program's name. The parts below are substrings that must occur in the
    // output, in whatever order; an empty list checks nothing, so an unexpected text on that
    // stream does not fail the case by itself.
    std::vector<std::string> args;
    int status;
    std::vector<std::string> outParts;
    std::vector<std::string> errParts;
};

// Names a failing case by its command line.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << "orvel";
    for (const std::string& a : c.args)
        *os << " '" << a << "'";
}

// The last line of `text`, its line end included.
std::string lastLine(const std::string& text) {
    // The search starts before the last character, so the line end that closes the text is not
    // taken for the one before its last line. For "a\nb\n" it starts at 2, finds 1 and the result
    // is "b\n". The length is tested first because size() - 2 would wrap round for a shorter text.
    const std::size_t last =
        text.size() < 2 ? std::string::npos : text.rfind('\n', text.size() - 2);
    // With no earlier line end the whole text is the last line.
    return text.substr(last == std::string::npos ? 0 : last + 1);
}

void expectOutcome(const CommandCase& c, const Outcome& run) {
    // The status comes first and is shown with the error output, which usually explains a wrong
    // one.
    EXPECT_EQ(run.status, c.status) << run.err;
    for (const std::string& part : c.outParts)
        EXPECT_NE(run.out.find(part), std::string::npos) << "no \"" << part << "\" in:\n"
                                                         << run.out;
    for (const std::string& part : c.errParts)
        EXPECT_NE(run.err.find(part), std::string::npos) << "no \"" << part << "\" in:\n"
                                                         << run.err;
    // A percent sign is taken as the mark of a progress bar, so no message expected on the error
    // output of these runs may contain one.
    EXPECT_EQ(run.err.find('%'), std::string::npos) << "a progress bar on a non-terminal";
    // The last line gives the command's verdict, naming the command or pointing to its help.
    if (c.status != 0 && !run.err.empty()) {
        // Warnings about plug-ins and lines from the parser may come before; the reader of a
        // terminal looks at the end, so the verdict has to stand there.
        const std::string verdict = lastLine(run.err);
        EXPECT_TRUE(verdict.starts_with("orvel: ") || verdict.find("--help") != std::string::npos)
            << run.err;
    }
}

// The command with the host's test plug-ins.
class Command : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Command, ExitsAndPrintsAsExpected) {
    // The option stands before the sub-command here. The table below also has cases with other
    // options after it, and the BibTeX table has one with --plugins itself at the end.
    std::vector<std::string> args{"--plugins", TEST_PLUGIN_DIR};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    expectOutcome(GetParam(), runOrvel(args));
}

const std::string kDir = TEST_PLUGIN_DIR;

// The statuses follow one rule: 0 for success, 2 for a command line that is wrong in itself (an
// unknown option, a missing name, a value outside its choices), and 1 for a request that could not
// be met, such as an unknown plug-in or a failed import. Libraries that cannot be loaded are
// reported on the error output and do not change the status of "plugins". The test import builds a
// path, so nodes=4 gives 3 edges and the default of 3 nodes gives 2.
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
        CommandCase{
            {"help", "import"}, 1, {}, {"no plug-in named \"import\"", "\"orvel import --help\""}},
        CommandCase{{"import", "Test Import", "in.test", "--set", "nodes=4"},
                    0,
                    {"4 nodes, 3 edges\n"},
                    {}},
        CommandCase{{"import", "Test Import", "in.test", "--properties"},
                    0,
                    {"3 nodes, 2 edges\n", "edges\n\n2 properties",
                     "  weight    int     0      2\n", "  label     string  1      0\n"},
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
                    {R"("maybe" is not one of its values: "graph", "fail", "throw")"}},
        CommandCase{{"import", "Test Import", "--set", "nodes"}, 2, {}, {"PARAM=VALUE"}},
        CommandCase{{"import", "Test Import", "--set", "colour=red"},
                    2,
                    {},
                    {"has no parameter \"colour\"", "\"outcome\""}},
        CommandCase{{"import", "Test Layout"}, 1, {}, {"is not an import"}},
        CommandCase{{"import"}, 2, {}, {"orvel: NAME is required\n"}},
        CommandCase{
            {"frobnicate"},
            2,
            {},
            {"orvel: unknown command \"frobnicate\"; the commands: plugins, help, import\n"}},
        CommandCase{
            {"--bogus"}, 2, {}, {"orvel: The following argument was not expected: --bogus\n"}},
        CommandCase{{"import", "Test Import", "in.test", "b.test", "c.test"},
                    2,
                    {},
                    {"orvel: The following arguments were not expected: b.test c.test\n"}},
        CommandCase{{"--help"}, 0, {"Usage: orvel [OPTIONS] SUBCOMMAND\n"}, {}},
        CommandCase{{"plugins", "extra"},
                    2,
                    {},
                    {"orvel: The following argument was not expected: extra\n",
                     "Run \"orvel plugins --help\""}},
        CommandCase{
            {"import", "Test Import", "-in.test"},
            2,
            {},
            {"is written as \"./-in.test\" or after \"--\"", "Run \"orvel import --help\""}},
        CommandCase{{"import", "Test Import", "--", "-in.test"}, 0, {"3 nodes, 2 edges\n"}, {}},
        CommandCase{{"import", "--help"},
                    0,
                    {"--set PARAM=VALUE", "FILE", "-o,--output FILE", "--merge-edges",
                     "--no-layout", "--properties", "-q,--quiet",
                     "  .graphml  GraphML, for networkx, igraph, Cytoscape and yEd\n"},
                    {}}));

// Every write to /dev/full fails as on a full disk. Output to a file or device is usually
// buffered, so the failure may come to light only when the buffer is flushed at the end; the
// command has to look for it there to return 1.
TEST(Command, AnUnwritableStandardOutputIsAFailure) {
    for (const char* args : {"plugins", "--help", "help 'Test Import'"}) {
        // Built by hand because runOrvel() redirects the standard output to a file. `args` is
        // pasted without quotes, as it may hold several shell words and brings its own quotes.
        const std::string command = "'" ORVEL_EXECUTABLE "' --plugins '" + kDir + "' " + args +
                                    " >/dev/full 2>/dev/null </dev/null";
        const int raw = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << args;
    }
}

TEST(Command, TheEnvironmentVariableNamesThePluginDirectory) {
    // The variable holds several folders separated by colons. The first does not exist: that is
    // reported, and the search goes on to the second with the status still 0.
    const Outcome run = runOrvel({"plugins"}, "ORVEL_PLUGIN_PATH=/nonexistent:" + kDir);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Test Import"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("cannot read /nonexistent"), std::string::npos) << run.err;
}

TEST(Command, TheOptionOverridesTheEnvironment) {
    // The variable names a folder with working plug-ins and the option one that does not exist. If
    // the two were combined, the test import would be found and the message about no plug-ins
    // would not appear.
    const Outcome run =
        runOrvel({"--plugins", kDir + "/absent", "plugins"}, "ORVEL_PLUGIN_PATH=" + kDir);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("No plug-ins loaded from " + kDir + "/absent."), std::string::npos)
        << run.out;
}

// --- the command with the BibTeX import and the build's plug-ins, found by default ---

const std::string kExample = EXAMPLE_BIB;
// A folder given where a file is expected: opening it for reading can succeed on Linux and fail
// only at the first read, so the error has its own case in the table.
const std::string kExampleFolder = fs::path(EXAMPLE_BIB).parent_path().string();

class BibTeXCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(BibTeXCommand, ExitsAndPrintsAsExpected) {
    // No plug-in folder is passed and the variable is unset, so these runs also test that the
    // command finds the build's own plug-ins by itself.
    expectOutcome(GetParam(), runOrvel(GetParam().args));
}

// The same bibliography gives 23 publications in the co-author graph and 24 in the graph with
// publications as nodes, because the first counts those that have co-authors. The summary's
// counts, 75 edges and 58 pairs, return in the test of merged edges below. The cases with a
// missing input and a bad output check the order of work: the message must be about the output, so
// the outputs are examined before anything is read. An unknown format is bad use and gives 2; a
// folder that is missing or refuses the file gives 1.
INSTANTIATE_TEST_SUITE_P(
    Table, BibTeXCommand,
    ::testing::Values(
        CommandCase{{"import", "BibTeX", kExample},
                    0,
                    {"Authors:       23\n"
                     "Publications:  23 with co-authors\n"
                     "Edges:         75 between co-authors (58 pairs of authors)\n"
                     "Years:         2014\u20132024\n",
                     "Most connected authors:\n  degree  co-authors  name\n"
                     "  13      9           Chlo\u00e9 Dufresne\n",
                     "Laboratory members (KoRVA): 7\n", "  Yasmine Haddad        GRAPHES\n",
                     // The example's second Brunner2018 is left out, and counted.
                     "\nImport notes:\n  warning  1  entries left out for a key already used\n"
                     "                " +
                         kExample + ":106: repeated entry Brunner2018\n"},
                    {}},
        CommandCase{
            {"import", "BibTeX", kExample, "--set", "Nodes to import=Authors & Publications"},
            0,
            {"Publications:  24\n", "Edges:         71 from authors to their publications\n"},
            {}},
        // An option of orvel itself may follow the sub-command.
        CommandCase{{"help", "Test Import", "--plugins", kDir},
                    0,
                    {"Test Import (Import, group Testing)"},
                    {}},
        CommandCase{{"import", "BibTeX", kExample, "extra.bib", "--plugins", kDir},
                    2,
                    {},
                    {"orvel: The following argument was not expected: extra.bib\n",
                     "Run \"orvel import --help\""}},
        CommandCase{
            {"help", "FM^3 (OGDF)"},
            0,
            {"  The fast multipole multilevel method of Hachul and Juenger: a force-directed\n"
             "  layout for large graphs"},
            {}},
        CommandCase{{"import", "BibTeX", kExample, "--properties"},
                    0,
                    {"  viewLayout         layout  23     0\n"},
                    {}},
        CommandCase{{"import", "BibTeX", kExample, "--properties", "--no-layout"},
                    0,
                    {"Authors:       23\n", "  viewLayout         layout  0      0\n"},
                    {}},
        CommandCase{{"import", "BibTeX", kExample, "--no-layout", "--communities"},
                    0,
                    {"\nLargest communities (4 in all):\n"
                     "  community  size  most connected authors\n"
                     "  0          7     Wei Zhang, Priya Raman, Kenji Watanabe\n"},
                    {}},
        // Bad use: each gives one clear message and a non-zero status.
        CommandCase{
            {"import", "Nope", kExample}, 1, {}, {"no plug-in named \"Nope\"", "\"BibTeX\""}},
        CommandCase{{"import", "BibTeX", kExample, "--resolution", "2"},
                    2,
                    {},
                    {"orvel: --resolution requires --communities\n"}},
        CommandCase{{"import", "BibTeX", kExample, "--communities", "--resolution", "0"},
                    2,
                    {},
                    {"orvel: --resolution: expects a positive number, got \"0\"\n"}},
        CommandCase{{"import", "BibTeX", kExample, "--set", "Nodes=Authors"},
                    2,
                    {},
                    {"\"BibTeX\" has no parameter \"Nodes\"; its parameters: \"file::filename\", "
                     "\"Nodes to import\", \"Names\", \"Co-author limit\"\n"}},
        CommandCase{{"import", "BibTeX", kExample, "--set", "Co-author limit=many"},
                    2,
                    {},
                    {"orvel: parameter \"Co-author limit\": \"many\" is not a non-negative "
                     "integer\n"}},
        CommandCase{{"import", "BibTeX", kExample, "--set", "Nodes to import=Editors"},
                    2,
                    {},
                    {"\"Editors\" is not one of its values"}},
        CommandCase{{"import", "BibTeX", kExample, "--color-by", "month"},
                    2,
                    {},
                    {"orvel: --color-by: month not in {community,year,own}\n"}},
        CommandCase{{"import", "BibTeX", "/nonexistent/refs.bib"},
                    1,
                    {},
                    {"orvel: import \"BibTeX\" failed: Cannot open file /nonexistent/refs.bib: No "
                     "such file or directory\n"}},
        CommandCase{{"import", "BibTeX", kExampleFolder},
                    1,
                    {},
                    {"Cannot open file " + kExampleFolder + ": Is a directory\n"}},
        CommandCase{{"import", "BibTeX"}, 1, {}, {"failed: Filename is empty.\n"}},
        // Output files are checked before the import: the missing input is not reached.
        CommandCase{{"import", "BibTeX", "/nonexistent/refs.bib", "-o", "graph.pdf"},
                    2,
                    {},
                    {"orvel: unknown output format \".pdf\" of \"graph.pdf\"; known: .gexf, "
                     ".graphml, .html, .json, .png, .svg\n"}},
        CommandCase{{"import", "BibTeX", "/nonexistent/refs.bib", "-o", "/nonexistent/graph.svg"},
                    1,
                    {},
                    {"orvel: cannot write \"/nonexistent/graph.svg\": the folder \"/nonexistent\" "
                     "does not exist\n"}},
        CommandCase{{"import", "BibTeX", "/nonexistent/refs.bib", "-o", "/sys/graph.svg"},
                    1,
                    {},
                    {"orvel: cannot write \"/sys/graph.svg\": cannot create a file in the folder "
                     "\"/sys\": "}}));

TEST(BibTeXCommand, AMissingLayoutPluginIsNamed) {
    const fs::path plugins = freshFolder() / "plugins";
    fs::create_directory(plugins);
    // The folder holds a link to the import library and nothing else, so the import is found but
    // the layout it asks for is not.
    fs::create_symlink(IMPORT_PLUGIN, plugins / fs::path(IMPORT_PLUGIN).filename());
    const Outcome run = runOrvel({"--plugins", plugins.string(), "import", "BibTeX", kExample});
    EXPECT_EQ(run.status, 1);
    // The whole error output is compared: one line, in which the import passes on the host's
    // reason instead of a general failure.
    EXPECT_EQ(run.err,
              "orvel: import \"BibTeX\" failed: no algorithm named \"FM^3 (OGDF)\" is loaded\n");
}

TEST(BibTeXCommand, AMissingCommunitiesPluginIsNamed) {
    const fs::path plugins = freshFolder() / "plugins";
    fs::create_directory(plugins);
    for (const fs::path library : {IMPORT_PLUGIN, LAYOUT_PLUGIN})
        fs::create_symlink(library, plugins / library.filename());
    // The import and the layout are both present and the layout is switched off, so the one thing
    // missing is the algorithm for the communities.
    const Outcome run = runOrvel({"--plugins", plugins.string(), "import", "BibTeX", kExample,
                                  "--no-layout", "--communities"});
    EXPECT_EQ(run.status, 1);
    // Unlike in the test above, the message does not start with a failed import: the import has
    // succeeded by then, and the step after it is what failed.
    EXPECT_EQ(run.err, "orvel: no algorithm named \"Leiden communities\" is loaded\n");
}

// A bibliography whose entries have a field "community" gives the graph that property: the
// communities do not overwrite it, whether it is a number or text, and say why.
TEST(BibTeXCommand, CommunitiesLeaveAPropertyOfTheInputAlone) {
    // The bare number and the braced word give a property of a different type each, and both have
    // to be refused with the same message.
    for (const char* value : {"7", "{north}"}) {
        SCOPED_TRACE(value);
        // The folder is emptied in each round, so a graph written in the first could not be
        // mistaken for one of the second.
        const fs::path bib = freshFolder() / "community.bib";
        std::ofstream(bib) << "@misc{a, author = {Ann Ames and Bob Burr}, community = " << value
                           << "}\n";
        const fs::path json = bib.parent_path() / "graph.json";
        const Outcome run =
            runOrvel({"import", "BibTeX", bib.string(), "--no-layout", "--communities", "--set",
                      "Nodes to import=Authors & Publications", "-o", json.string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "orvel: cannot write the communities: the graph already has a "
                           "property \"community\"\n");
        // The refusal comes before the export, so a failed run leaves no graph that lacks the
        // communities asked for.
        EXPECT_FALSE(fs::exists(json));
    }
}

TEST(BibTeXCommand, AnUnreadableInputIsNamed) {
    // Permission bits do not stop root from opening a file, so the run would succeed and the test
    // would fail for no fault of the command.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const std::string path = (freshFolder() / "secret.bib").string();
    spit(path, "@misc{a, author = {A. B}}");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    const Outcome run = runOrvel({"import", "BibTeX", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Cannot open file " + path + ": Permission denied"), std::string::npos)
        << run.err;
}

TEST(BibTeXCommand, LabelsWithLaTeXAreCountedAndTheSettingThatReadsThemNamed) {
    const std::string path = (freshFolder() / "tug.bib").string();
    // After the C++ escapes the file holds {\"u} and {\l}. The first author of both entries is
    // written alike, so the two entries name three authors in all, of which two have a LaTeX
    // command in their label.
    spit(path, "@article{a, author = {Marcel Kr{\\\"u}ger and Bogus{\\l}aw Jackowski and "
               "Karl Berry}}\n@article{b, author = {Marcel Kr{\\\"u}ger and Karl Berry}}\n");
    const Outcome written = runOrvel({"import", "BibTeX", path, "--no-layout"});
    EXPECT_EQ(written.status, 0) << written.err;
    // Labels are counted, not places: the author who appears in both entries adds one. The hint
    // must also occur exactly once, with its blank line before it.
    EXPECT_EQ(occurrences(written.out, "\n\n2 author labels hold LaTeX commands; --set "
                                       "\"Names=Readable\" reads them\n"),
              1u)
        << written.out;
    const Outcome readable =
        runOrvel({"import", "BibTeX", path, "--no-layout", "--set", "Names=Readable"});
    EXPECT_EQ(readable.status, 0) << readable.err;
    EXPECT_EQ(occurrences(readable.out, "LaTeX"), 0u) << readable.out;
    // The decoded name stands once in the whole output, as both entries lead to one author and no
    // hint repeats the label.
    EXPECT_EQ(occurrences(readable.out, "Marcel Kr\u00fcger"), 1u) << readable.out;
}

// The summary names each entry of more than 100 authors with the share of the edges it gives,
// and "Co-author limit", set like any parameter, leaves those edges out.
TEST(BibTeXCommand, LongAuthorListsAreNamedAndTheirEdgesLeftOutOnRequest) {
    const std::string path = (freshFolder() / "consortium.bib").string();
    std::string authors = "P0, A.";
    // Adds P1 to P119 to P0, which makes 120 authors, enough to pass the 100 above which an entry
    // is reported.
    for (int i = 1; i < 120; ++i)
        authors += " and P" + std::to_string(i) + ", A.";
    spit(path, "@article{pair, author = {Ann Ames and Bob Burr}}\n"
               "@article{cern, author = {" +
                   authors + "}}\n");
    // The part of the note that both runs share; the endings differ and are added below. A list of
    // n authors gives n(n-1)/2 edges, so 120 give 7140, and with the one edge of the other entry
    // the total is 7141. The 2 after the path is the line on which the long entry starts.
    const std::string kind = "\nImport notes:\n  warning  1  entries with more than 100 authors "
                             "(see the parameter \"Co-author limit\")\n                " +
                             path + ":2: entry cern: 120 authors, 7140 co-author edges";
    const Outcome all = runOrvel({"import", "BibTeX", path, "--no-layout"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("Edges:         7141 between co-authors"), std::string::npos) << all.out;
    EXPECT_NE(all.out.find(kind + ", over 99.9 % of all edges\n"), std::string::npos) << all.out;
    // With a limit of 25 the entry of 120 is over it and the entry of 2 is not.
    const Outcome limited =
        runOrvel({"import", "BibTeX", path, "--no-layout", "--set", "Co-author limit=25"});
    EXPECT_EQ(limited.status, 0) << limited.err;
    // The limit takes away edges and keeps the nodes: all 120 authors and the 2 of the other entry
    // are still there, and one edge remains.
    EXPECT_NE(limited.out.find("Authors:       122\n"), std::string::npos) << limited.out;
    EXPECT_NE(limited.out.find("Edges:         1 between co-authors"), std::string::npos)
        << limited.out;
    EXPECT_NE(limited.out.find(kind + " left out (they would be over 99.9 % of all edges)\n"),
              std::string::npos)
        << limited.out;
}

TEST(BibTeXCommand, QuietWritesTheFilesAndPrintsNothing) {
    const fs::path folder = freshFolder();
    const std::string svg = (folder / "coauthors.svg").string();
    const std::string graphml = (folder / "coauthors.graphml").string();
    // Each -o adds an output, and the format of each follows from its extension, so one import
    // serves both files.
    const Outcome run = runOrvel({"import", "BibTeX", kExample, "-q", "-o", svg, "-o", graphml});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_NE(slurp(svg).find("<svg"), std::string::npos);
    EXPECT_NE(slurp(graphml).find("<graphml"), std::string::npos);
    // The listing also shows that no temporary file stays beside the two outputs.
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"coauthors.graphml", "coauthors.svg"}));
}

// A stray '@' in the free text, a repeated field, an entry that runs into the next, an undefined
// macro and a repeated key: each skipped command is one error line with its place, the rest is
// imported, the warnings are counted in the summary and never printed on standard output, the
// file is written and the status is that of an import that left input out.
TEST(BibTeXCommand, SkippedCommandsAreNamedAndGiveTheirOwnStatus) {
    const fs::path folder = freshFolder();
    const std::string bib = (folder / "refs.bib").string();
    const std::string graphml = (folder / "g.graphml").string();
    spit(bib, "% mail me at a@b.org\n"
              "@misc{one, author = {Ada Lovelace and Alan Turing}, title = {x}, title = {y}}\n"
              "@misc{two, author = {Ada Lovelace and Bob Byte}, title = {x}\n"
              "@misc{three, author = {Alan Turing and Bob Byte}, month = spring}\n"
              "@misc{one, author = {Zed Zed and Yan Yan}}\n");
    const std::string errors =
        "BibTeX file parsing error: " + bib + ":2:1: unexpected token: misc\n" +
        "BibTeX file parsing error: " + bib + ":4:1: unexpected token: misc\n" +
        "orvel: import \"BibTeX\" left out part of its input: commands skipped after a syntax "
        "error: 2\n";
    // Quiet silences the summary and the progress but not the errors: the error output, the status
    // and the written file have to be the same in both rounds.
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        std::vector<std::string> args{"import", "BibTeX", bib, "--no-layout", "-o", graphml};
        if (quiet)
            args.push_back("-q");
        const Outcome run = runOrvel(args);
        EXPECT_EQ(run.status, orv::cli::kPartialImportStatus);
        EXPECT_EQ(run.err, errors);
        EXPECT_NE(slurp(graphml).find("<graphml"), std::string::npos);
        if (quiet) {
            EXPECT_EQ(run.out, "");
            continue;
        }
        // The first element is made a std::string explicitly because the second one is such a sum:
        // a list of mixed types would give the loop no element type. The second part is one
        // unbroken text, so it also fixes the order and the alignment of the notes.
        for (const std::string& part :
             {std::string("Authors:       3\nPublications:  3 with co-authors\n"),
              "\nImport notes:\n"
              "  error    2  commands skipped after a syntax error\n"
              "                " +
                  bib +
                  ":2:1: unexpected token: misc\n"
                  "                " +
                  bib +
                  ":4:1: unexpected token: misc\n"
                  "  warning  1  repeated field\n"
                  "                " +
                  bib +
                  ":2: multiple field title in one -> extra ignored\n"
                  "  warning  1  undefined macro\n"
                  "                " +
                  bib +
                  ":4: string name \"spring\" is undefined\n"
                  "  warning  1  entries left out for a key already used\n"
                  "                " +
                  bib + ":5: repeated entry one\n"})
            EXPECT_NE(run.out.find(part), std::string::npos) << part << "\nnot in\n" << run.out;
        // The parser's own form of a warning must not reach the standard output, where the summary
        // already counts and words it.
        EXPECT_EQ(run.out.find("Warning--"), std::string::npos) << run.out;
    }
}

TEST(BibTeXCommand, MergingEdgesGivesOneWeightedEdgePerPair) {
    const fs::path folder = freshFolder();
    const std::string multi = (folder / "multi.graphml").string();
    const std::string merged = (folder / "merged.graphml").string();
    const Outcome first = runOrvel({"import", "BibTeX", kExample, "--no-layout", "-o", multi});
    const Outcome second =
        runOrvel({"import", "BibTeX", kExample, "--no-layout", "--merge-edges", "-o", merged});
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(first.out.find("Wrote " + multi + "\n"), std::string::npos) << first.out;
    // The numbers are those of the summary of the same example: 75 edges between co-authors, and
    // 58 once the parallel edges of each pair are merged.
    EXPECT_EQ(occurrences(slurp(multi), "<edge "), 75u);
    EXPECT_EQ(occurrences(slurp(merged), "<edge "), 58u);
    // The merged edges keep their multiplicity as an attribute, without which the merge would lose
    // how often two authors wrote together.
    EXPECT_NE(slurp(merged).find("attr.name=\"weight\""), std::string::npos);
}

TEST(BibTeXCommand, ThePictureOptionsReachTheMap) {
    const fs::path folder = freshFolder();
    const std::string bib = (folder / "refs.bib").string();
    // Two authors with a joint entry and one with an entry alone, ten years apart: the least that
    // shows both the treatment of isolated nodes and the colouring by year.
    std::ofstream(bib) << "@article{a, author = {Ann Ames and Bob Burr}, year = 2001}\n"
                          "@article{b, author = {Cy Cole}, year = 2011}\n";
    const std::string svg = (folder / "map.svg").string();
    // Runs the command with further options and returns the picture. Each call writes the same
    // path, so a result has to be taken as text before the next call replaces the file.
    const auto picture = [&](std::vector<std::string> options) {
        std::vector<std::string> args = {"import", "BibTeX", bib, "-q", "-o", svg};
        args.insert(args.end(), options.begin(), options.end());
        const Outcome run = runOrvel(args);
        EXPECT_EQ(run.status, 0) << run.err;
        return slurp(svg);
    };
    const std::string byDefault = picture({});
    // Each author drawn has a title element, so the count gives the nodes in the picture: 2 by
    // default, with a note that accounts for the third, and 3 when isolated ones are kept.
    EXPECT_EQ(occurrences(byDefault, "<title>"), 2u);
    EXPECT_NE(byDefault.find("1 author without co-author"), std::string::npos);
    EXPECT_EQ(byDefault.find("mean year"), std::string::npos);
    const std::string kept = picture({"--keep-isolated", "--color-by", "year"});
    EXPECT_EQ(occurrences(kept, "<title>"), 3u);
    EXPECT_NE(kept.find("<title>Cy Cole</title>"), std::string::npos);
    EXPECT_NE(kept.find("Colour: mean year of publication"), std::string::npos);
}

TEST(BibTeXCommand, AFileNamedTwiceIsWrittenOnce) {
    const fs::path folder = freshFolder();
    const std::string path = (folder / "g.json").string();
    // The same file under another spelling. Comparing the arguments as text would catch the third
    // -o below but not this one, so the paths have to be compared by the file they name.
    const std::string again = (folder / "." / "g.json").string();
    const Outcome run = runOrvel(
        {"import", "BibTeX", kExample, "--no-layout", "-o", path, "-o", again, "-o", path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(occurrences(run.out, "Wrote "), 1u) << run.out;
    EXPECT_EQ(listing(folder), std::vector<std::string>{"g.json"});
}

TEST(BibTeXCommand, TheFileToImportIsNeverWritten) {
    const fs::path folder = freshFolder();
    const std::string input = (folder / "refs.bib").string();
    fs::copy_file(kExample, input);
    // The output has another name and a known extension, so the usual checks accept it; following
    // the link is what shows that it is the input.
    fs::create_symlink("refs.bib", folder / "refs.json");
    const std::string output = (folder / "refs.json").string();
    const Outcome run = runOrvel({"import", "BibTeX", input, "-o", output});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "orvel: cannot write \"" + output + "\": it is the file to import, \"" +
                           input + "\"\n");
    // The input is a copy, so the bundled example is not at risk, and it is compared with the
    // original to show that not a byte was changed.
    EXPECT_EQ(slurp(input), slurp(kExample));
}

TEST(BibTeXCommand, AReadOnlyFileIsKept) {
    const fs::path folder = freshFolder();
    // The folder is open to everyone, so the unprivileged user can create and rename files in it.
    // A rename needs write permission for the folder and not for the file it replaces, so the
    // command has to look at the file's own mode to respect it.
    fs::permissions(folder, fs::perms::all);
    const std::string path = (folder / "graph.svg").string();
    spit(path, "the previous picture");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Root may write every file: the command runs as nobody then.
    const std::string as =
        geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
    // Only a run as root needs setpriv; for another user the prefix is empty and the test goes on
    // without it.
    if (!as.empty() && std::system("command -v setpriv >/dev/null") != 0)
        GTEST_SKIP() << "no setpriv to run orvel as another user";
    // The prefix is passed as what comes before the command without a semicolon, so that it starts
    // the command under the other user instead of running on its own.
    const Outcome run = runOrvel({"import", "BibTeX", kExample, "-o", path}, "", as);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "orvel: cannot write \"" + path + "\": Permission denied\n");
    EXPECT_EQ(slurp(path), "the previous picture");
    // The refusal must not leave behind a new file that was waiting to take the old one's place.
    EXPECT_EQ(listing(folder), std::vector<std::string>{"graph.svg"});
}

TEST(BibTeXCommand, AFailedWriteKeepsTheOldFileAndLeavesNoOther) {
    const fs::path folder = freshFolder();
    const std::string path = (folder / "graph.svg").string();
    spit(path, "the previous picture");
    // The shell limits the size of files written to a few kilobytes; the SVG is larger.
    const Outcome run =
        runOrvel({"import", "BibTeX", kExample, "-o", path}, "", "ulimit -f 4; trap '' XFSZ; ");
    // A write past the limit normally sends SIGXFSZ, which ends the process. The trap makes the
    // shell ignore it, and the command inherits that, so the write returns an error instead and
    // the command can report it and clean up.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("orvel: cannot write \"" + path + "\": File too large\n"),
              std::string::npos)
        << run.err;
    // The old picture survives because the new one is completed elsewhere before it replaces the
    // file; writing in place would have truncated it first.
    EXPECT_EQ(slurp(path), "the previous picture");
    EXPECT_EQ(listing(folder), std::vector<std::string>{"graph.svg"});
}

// Running out of memory while reading fails the command: status 1, the reason, and every output
// as it was, with no file beside it.
TEST(BibTeXCommand, OutOfMemoryWhileReadingReplacesNoOutput) {
#if ORVEL_TEST_SANITIZED
    GTEST_SKIP() << "an address space limit leaves the sanitizers no room";
#endif
    const fs::path folder = freshFolder();
    const std::string input = (folder / "huge.bib").string();
    std::ofstream(input, std::ios::binary)
        << "@misc{k, author = {A. B and C. D}, title = {" << std::string(64u << 20, 'x') << "}}\n";
    const std::string graphml = (folder / "graph.graphml").string();
    const std::string json = (folder / "graph.json").string();
    // Both outputs exist beforehand, so the test can tell an untouched file from one that was
    // emptied or replaced by a graph cut short.
    spit(graphml, "the previous graph");
    spit(json, "the previous data");
    // The command and its libraries need some 60 MB of address space, the field 64 MB at least.
    const Outcome run =
        runOrvel({"import", "BibTeX", input, "-o", graphml, "-o", json}, "", "ulimit -v 110000; ");
    // ulimit -v counts in units of 1024 bytes: 110000 is about 113 MB. That leaves room for the
    // command itself, some 60 MB, but not for the 67 MB of the title as well, so the failure falls
    // into the reading.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "orvel: import \"BibTeX\" failed: Not enough memory to import " + input + "\n");
    EXPECT_EQ(slurp(graphml), "the previous graph");
    EXPECT_EQ(slurp(json), "the previous data");
    EXPECT_EQ(listing(folder),
              (std::vector<std::string>{"graph.graphml", "graph.json", "huge.bib"}));
    // The input is removed at the end because of its size, 64 MB, which would otherwise stay in
    // the temporary folder.
    fs::remove(input);
}

// Memory running out anywhere, in the renderer of the picture too (librsvg ends its process
// when an allocation fails), fails the command with its reason: never a signal, and the outputs
// that were written are whole.
TEST(BibTeXCommand, RunningOutOfMemoryAnywhereFailsWithTheReason) {
#if ORVEL_TEST_SANITIZED
    GTEST_SKIP() << "an address space limit leaves the sanitizers no room";
#endif
    const fs::path folder = freshFolder();
    const std::string json = (folder / "graph.json").string();
    const std::string png = (folder / "graph.png").string();
    // A run without a limit gives the reference. The comparison below relies on the same input
    // giving the same JSON, byte for byte, in each run.
    ASSERT_EQ(runOrvel({"import", "BibTeX", kExample, "-q", "-o", json}).status, 0);
    const std::string whole = slurp(json);
    std::set<std::string> failures;
    // 21 limits, from 100 to 300 MB in steps of 10, let the allocation that fails fall at
    // different points of the run: loading, reading, layout or drawing.
    for (int megabytes = 100; megabytes <= 300; megabytes += 10) {
        // Removed before each round, so a file found afterwards was written in that round.
        fs::remove(json);
        const Outcome run = runOrvel({"import", "BibTeX", kExample, "-q", "-o", json, "-o", png},
                                     "", "ulimit -v " + std::to_string(megabytes * 1000) + "; ");
        SCOPED_TRACE(std::to_string(megabytes) + " MB: " + run.err);
        // A shell reports a command that signal n ended as 128 + n, for example 134 for an abort,
        // so a crash fails here and is not mistaken for an orderly failure.
        ASSERT_TRUE(run.status == 0 || run.status == 1);
        if (run.status == 0)
            continue;
        const std::string last = lastLine(run.err);
        EXPECT_TRUE(last.starts_with("orvel: ")) << last;
        // The search for the colon starts at 7, after "orvel: ", so the text is cut before the
        // detailed reason. Failures at the same step then fall together in the set; with no second
        // colon the whole line is kept.
        failures.insert(last.substr(0, last.find(':', 7)));
        if (fs::exists(json)) {
            // A run may fail on the picture after the JSON was written. The file may be absent
            // then, but if it is there it has to be complete.
            EXPECT_EQ(slurp(json), whole);
        }
        // No round may leave a temporary file, even one that ran out of memory in the middle of
        // writing.
        for (const std::string& name : listing(folder))
            EXPECT_TRUE(name == "graph.json" || name == "graph.png") << name;
    }
    // The limits reach from failures to success.
    EXPECT_FALSE(failures.empty());
}

// The typescript of `arguments` (shell words) given to orvel on a terminal, or nullopt when
// there is no script command to give it one.
std::optional<std::string> onATerminal(const std::string& arguments) {
    if (std::system("command -v script >/dev/null") != 0)
        return std::nullopt;
    // This call empties the folder of the test that is running, so a caller may have chosen paths
    // in it but must not have put files there yet.
    const std::string typescript = (freshFolder() / "typescript").string();
    // script runs the command on a terminal of its own: -q leaves out its start and end messages,
    // -e passes on the command's status and -c names the command. Its record goes to /dev/null and
    // what the terminal showed is taken from its output. The command stands in double quotes, so
    // `arguments` may use single quotes but no double ones.
    const std::string command = "env -u ORVEL_PLUGIN_PATH script -qec \"'" ORVEL_EXECUTABLE "' " +
                                arguments + "\" /dev/null >'" + typescript + "' </dev/null";
    // Fails the test for a status other than 0, so this helper suits runs that are meant to
    // succeed.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return slurp(typescript);
}

TEST(BibTeXCommand, ShowsEachPhaseLabelledOnATerminal) {
    const fs::path folder = freshFolder();
    const std::string svg = (folder / "g.svg").string(), json = (folder / "g.json").string();
    const std::optional<std::string> screen =
        onATerminal("import BibTeX '" + kExample + "' -o '" + svg + "' -o '" + json + "'");
    if (!screen)
        GTEST_SKIP() << "no script command to run orvel on a terminal";
    // Each phase in turn, its label first, redrawn in place over the one before; a long path
    // keeps its end.
    std::size_t at = 0;
    // The labels are looked for in this order, each from where the one before was found. The path
    // of an output may be shortened in the middle, so its end is searched for separately from
    // "Writing". The SVG shows dots because its writer reports no progress, while the JSON has a
    // bar.
    for (const std::string& label : std::vector<std::string>{
             "\rReading laboratory.bib  [", "\rBuilding the graph  [", "\rLaying out  [",
             "\rWriting ", "/g.svg ...", "\rWriting ", "/g.json  ["}) {
        const std::size_t found = screen->find(label, at);
        ASSERT_NE(found, std::string::npos)
            << "no \"" << label.substr(1) << "\" after " << at << " in:\n"
            << *screen;
        // The next search starts at the match itself and not after it, which is enough because no
        // label in the list equals the one before it.
        at = found;
    }
    EXPECT_NE(screen->find("100 %  "), std::string::npos) << *screen;
    // The count of entries ends its line, directly before the rest of the line is erased, so
    // nothing of an earlier, longer text stays behind it.
    EXPECT_NE(screen->find(" entries\033[K"), std::string::npos) << *screen;
    // The layout's bars of growing percentages, then the line erased before the summary.
    const std::size_t summary = screen->find("Authors:");
    // The checks below subtract from this position, so the test stops here if the summary is
    // missing.
    ASSERT_NE(summary, std::string::npos) << *screen;
    EXPECT_GT(occurrences(screen->substr(screen->find("\rLaying out"), summary), "%"), 2u);
    // The sequence is four characters long: the carriage return, the escape, the bracket and the
    // K. They must stand right before the summary, so that its first line starts on an empty one.
    EXPECT_EQ(screen->substr(summary - 4, 4), "\r\033[K");
    EXPECT_NE(screen->find("Wrote " + svg), std::string::npos);
}

TEST(BibTeXCommand, ShowsTheCommunitiesPhaseAfterTheLayout) {
    const std::optional<std::string> screen =
        onATerminal("import BibTeX '" + kExample + "' --communities");
    if (!screen)
        GTEST_SKIP() << "no script command to run orvel on a terminal";
    const std::size_t layout = screen->find("\rLaying out  [");
    const std::size_t communities = screen->find("\rFinding the communities  [");
    const std::size_t summary = screen->find("Authors:");
    // Checked before the comparisons, while a missing layout needs no check of its own: npos is
    // the largest value and fails the first of them.
    ASSERT_NE(communities, std::string::npos) << *screen;
    EXPECT_LT(layout, communities);
    EXPECT_LT(communities, summary);
    EXPECT_EQ(screen->substr(summary - 4, 4), "\r\033[K");
}

TEST(BibTeXCommand, QuietOnATerminalDrawsNothing) {
    // The folder is made again inside onATerminal() under the same path, so this output path stays
    // valid there.
    const std::string svg = (freshFolder() / "g.svg").string();
    const std::optional<std::string> screen =
        onATerminal("import BibTeX -q '" + kExample + "' -o '" + svg + "'");
    if (!screen)
        GTEST_SKIP() << "no script command to run orvel on a terminal";
    // Nothing at all may be drawn, not even the sequence that erases a line. This also relies on
    // script adding no messages of its own.
    EXPECT_EQ(*screen, "");
    // An empty screen alone could also come from a command that did nothing; the picture shows
    // that the import ran.
    EXPECT_TRUE(fs::exists(svg));
}

TEST(BibTeXCommand, KeepsTheProgressWithinANarrowTerminal) {
    if (std::system("command -v script >/dev/null") != 0)
        GTEST_SKIP() << "no script command to run orvel on a terminal";
    const fs::path folder = freshFolder() / "a-folder-whose-name-is-longer-than-the-terminal";
    // The folder's name has 47 characters, more than the 40 columns set below, so the path cannot
    // be shown whole and the label has to be shortened.
    fs::create_directory(folder);
    const std::string typescript = (folder / "typescript").string();
    // onATerminal() is not used because the width has to be set on the new terminal first: stty
    // runs inside it, before the command asks for its size.
    const std::string command =
        "env -u ORVEL_PLUGIN_PATH script -qec \"stty cols 40; '" ORVEL_EXECUTABLE
        "' import BibTeX '" +
        kExample + "' -o '" + (folder / "g.svg").string() + "'\" /dev/null >'" + typescript +
        "' </dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string screen = slurp(typescript);
    // Each text drawn in place, from a carriage return to the erasure of the line's rest, leaves
    // the last column free, so that it never wraps onto a line of its own.
    std::size_t drawn = 0;
    // Goes through the carriage returns in the record, among them those of ordinary line ends,
    // which the terminal turns from "\n" into "\r\n".
    for (std::size_t at = screen.find('\r'); at != std::string::npos;
         at = screen.find('\r', at + 1)) {
        const std::size_t end = screen.find("\033[K", at);
        // A line end before the next erasure means that this carriage return did not start a text
        // drawn in place but ended a line of the summary, whose length is not limited. Without an
        // erasure after it there is no drawing left to measure.
        if (end == std::string::npos || screen.find('\n', at) < end)
            continue;
        ++drawn;
        // The length between the carriage return and the erasure, in bytes: at most 39 of the 40
        // columns. A bare erasure measures 0 and passes.
        EXPECT_LE(end - at - 1, 39u) << screen.substr(at + 1, end - at - 1);
    }
    // Guards against an empty test: with nothing drawn, the loop would check nothing and still
    // succeed.
    EXPECT_GT(drawn, 2u) << screen;
}

} // namespace
