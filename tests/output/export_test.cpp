// The export library's own behaviour: the text conversion every format relies on, choosing a
// format by extension, and failures that must be reported rather than written as success.
// What the written files hold is checked by check_outputs.py with the tools users read them with.
#include <orvel/error.h>
#include <orvel/export.h>
#include <orvel/graph.h>
#include <orvel/properties.h>

#include "table.h"
#include "text.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One row of the table below. `bytes` is what a property may hold, in no promised encoding; the
// other two are what each conversion must make of it. These are std::string, not C strings,
// because one row has a nul byte inside.
struct TextCase {
    const char* what;
    std::string bytes;
    std::string utf8; // utf8Text(bytes)
    std::string xml;  // xmlText(bytes)
};

// GoogleTest finds this function by argument-dependent lookup and names a failing row with it;
// without it the raw bytes of the struct would be printed.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.what;
}

class TextConversion : public testing::TestWithParam<TextCase> {};

TEST_P(TextConversion, GivesValidUtf8AndXmlText) {
    const TextCase& c = GetParam();
    EXPECT_EQ(orv::output::utf8Text(c.bytes), c.utf8);
    EXPECT_EQ(orv::output::xmlText(c.bytes), c.xml);
}

// U+FFFD, the replacement character, in UTF-8. It stands in the `xml` column for each character
// that XML 1.0 cannot hold.
const std::string fffd = "\xef\xbf\xbd";
// Bytes that do not form valid UTF-8 are read one by one as the code points of the same number:
// \xfc becomes U+00FC, written c3 bc, and \x82 becomes U+0082, written c2 82. An overlong,
// surrogate or cut-short sequence is taken apart in the same way. The last row shows that xmlText
// leaves < and & alone, so its result is not yet escaped for markup.
INSTANTIATE_TEST_SUITE_P(
    Bytes, TextConversion,
    testing::Values(
        TextCase{"ascii", "Plato", "Plato", "Plato"},
        TextCase{"utf8 kept", "H\xc3\xa9l\xc3\xa8ne", "H\xc3\xa9l\xc3\xa8ne",
                 "H\xc3\xa9l\xc3\xa8ne"},
        TextCase{"four-byte kept", "\xf0\x9f\x93\x9a", "\xf0\x9f\x93\x9a", "\xf0\x9f\x93\x9a"},
        TextCase{"latin1 letter", "M\xfcller", "M\xc3\xbcller", "M\xc3\xbcller"},
        TextCase{"cp850 letter", "Ch\x82nier", "Ch\xc2\x82nier", "Ch\xc2\x82nier"},
        TextCase{"overlong", "\xc0\xaf", "\xc3\x80\xc2\xaf", "\xc3\x80\xc2\xaf"},
        TextCase{"surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80",
                 "\xc3\xad\xc2\xa0\xc2\x80"},
        TextCase{"above U+10FFFF", "\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80",
                 "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
        TextCase{"cut short at the end", "a\xe2\x82", "a\xc3\xa2\xc2\x82", "a\xc3\xa2\xc2\x82"},
        TextCase{"lead byte before ascii", "\xc3(", "\xc3\x83(", "\xc3\x83("},
        TextCase{"tab, line feed, return", "a\tb\nc\rd", "a\tb\nc\rd", "a\tb\nc\rd"},
        TextCase{"control character", "B\x01", "B\x01", "B" + fffd},
        TextCase{"nul byte", std::string("a\0b", 3), std::string("a\0b", 3), "a" + fffd + "b"},
        TextCase{"U+FFFE", "\xef\xbf\xbe", "\xef\xbf\xbe", fffd},
        TextCase{"markup stays text", "<a href=\"x\">&amp;</a>", "<a href=\"x\">&amp;</a>",
                 "<a href=\"x\">&amp;</a>"}),
    [](const testing::TestParamInfo<TextCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and wants them
        // unique: "utf8 kept" becomes "utf8_kept", so two labels must differ in more than
        // punctuation. The cast matters because isalnum is undefined for a negative char.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(JsonText, EscapesStringsAsNlohmannDoes) {
    // Explicit lengths keep the nul bytes. Length 13 also counts the literal's closing nul, so
    // that text has one nul inside and one at its end. Each text must be valid UTF-8, since dump()
    // throws on anything else.
    for (const std::string& text :
         {std::string("plain"), std::string("\"quoted\" back\\slash /"), std::string("\b\f\n\r\t"),
          std::string("\x01\x1f\x7f", 3), std::string("nul \0 inside", 13),
          std::string("H\xc3\xa9l\xc3\xa8ne \xf0\x9f\x93\x9a"), std::string()})
        EXPECT_EQ(orv::output::jsonString(text), nlohmann::json(text).dump()) << text;
}

TEST(JsonExport, ColumnsWhoseNamesMeetInUtf8ShareOneMember) {
    // "M\xfcller" in Latin-1 and "M\xc3\xbcller" in UTF-8 both become "Müller": one member,
    // where the first column with a value stands, holding the last column's value.
    orv::Graph graph;
    // One node with a value in both columns, one with a value in the first column only, and one
    // without any: the three ways a shared member can be filled.
    const orv::node both = graph.addNode(), first = graph.addNode(), none = graph.addNode();
    auto* utf8 = graph.getLocalProperty<orv::StringProperty>("M\xc3\xbcller");
    auto* latin1 = graph.getLocalProperty<orv::StringProperty>("M\xfcller");
    utf8->setNodeValue(both, "utf8");
    latin1->setNodeValue(both, "latin1");
    utf8->setNodeValue(first, "utf8 only");
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(orv::exportJSON(graph, out, {}, error)) << error;
    const std::string text = out.str();
    std::size_t members = 0;
    // Counted in the raw text, because a parsed document keeps one member per name and would hide
    // a repeated one.
    for (std::size_t at = text.find("\"M\xc3\xbcller\""); at != std::string::npos;
         at = text.find("\"M\xc3\xbcller\"", at + 1))
        ++members;
    // Once in the node defaults, once in each node with a value.
    EXPECT_EQ(members, 3u) << text;
    const nlohmann::json document = nlohmann::json::parse(text);
    // Node ids serve as positions in the "nodes" array, which holds here because the graph is new
    // and no node was deleted.
    EXPECT_EQ(document["nodes"][both.id]["M\xc3\xbcller"], "latin1");
    EXPECT_EQ(document["nodes"][first.id]["M\xc3\xbcller"], "utf8 only");
    EXPECT_FALSE(document["nodes"][none.id].contains("M\xc3\xbcller"));
}

TEST(ExportFormat, IsChosenByExtensionWithoutRegardToCase) {
    // A null extension marks a path that must be refused. The paths with "v2" have a dot in a
    // folder name, which must not be taken for the extension, and "net.tar.gexf" shows that the
    // last extension counts.
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {{"out.svg", ".svg"},        {"OUT.GraphML", ".graphml"},
                 {"a/b.v2/c.json", ".json"}, {"net.tar.gexf", ".gexf"},
                 {"slides.PNG", ".png"},     {"map.HTML", ".html"},
                 {"picture.pdf", nullptr},   {"a.v2/noextension", nullptr}};
    for (const auto& c : cases) {
        std::string error;
        const orv::ExportFormat* format = orv::findExportFormat(c.path, error);
        if (c.extension) {
            // An assertion, not an expectation, as the next line dereferences the pointer.
            ASSERT_NE(format, nullptr) << c.path;
            EXPECT_STREQ(format->extension, c.extension);
        } else {
            EXPECT_EQ(format, nullptr) << c.path;
            EXPECT_NE(error.find(c.path), std::string::npos) << error;
            // The message lists the known formats in alphabetical order, so adding a format means
            // changing this text too.
            EXPECT_NE(error.find("known: .gexf, .graphml, .html, .json, .png, .svg"),
                      std::string::npos)
                << error;
        }
    }
}

class FileExport : public testing::Test {
protected:
    void SetUp() override {
        // The process number keeps test programs that run at the same time out of each other's
        // folder. Tests of one process share the name, so each relies on TearDown having emptied
        // it.
        dir = fs::temp_directory_path() / ("orvel-export-test-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        graph.addNode();
    }
    // remove_all does not follow symbolic links, so the links to /dev/full made by one test are
    // deleted without touching the device.
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    orv::Graph graph;
};

TEST_F(FileExport, UnknownExtensionOrMissingFolderFailsWithoutLeavingAFile) {
    // Two different failures: the first path has no matching format, the second has one but its
    // folder does not exist. Both must name the path in the error.
    for (const fs::path& path : {dir / "graph.dot", dir / "missing" / "graph.svg"}) {
        std::string error;
        EXPECT_FALSE(orv::exportGraph(graph, path.string(), {}, error));
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST_F(FileExport, WritesEveryFormatToItsFile) {
    // Taken from the library's own list, so a format added there is tested without a change here.
    for (const orv::ExportFormat& format : orv::exportFormats()) {
        const fs::path path = dir / (std::string("graph") + format.extension);
        std::string error;
        EXPECT_TRUE(orv::exportGraph(graph, path.string(), {}, error)) << error;
        EXPECT_GT(fs::file_size(path), 0u) << path;
    }
}

// The names in the folder, sorted.
std::vector<std::string> listing(const fs::path& folder) {
    // directory_iterator gives entries in no specified order, hence the sort; callers must sort
    // what they compare with.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A process number that no process has: the one of a child that has ended.
pid_t endedProcess() {
    // The child leaves by _exit so that it neither flushes the parent's copied buffers nor runs
    // its exit handlers. The wait is needed as well: until it is reaped, an ended child still
    // occupies its process number.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(FileExport, AKilledWriteLeavesNoFileForLong) {
    std::vector<orv::node> nodes;
    // Enough nodes to have the progress callback called while the file is still incomplete.
    graph.addNodes(5000, nodes);
    const fs::path path = dir / "graph.json";
    // SIGTERM is caught and the file removed; SIGKILL cannot be caught: the file has no name
    // yet, or the next write of the same destination removes what the killed one left.
    for (int signal : {SIGTERM, SIGKILL}) {
        // Through this pipe the child tells the parent that it is inside the write, so the signal
        // never arrives too early.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Waits for the signal in the middle of the file.
            orv::ExportOptions options;
            // The callback reports once and then sleeps for good, which freezes the export
            // halfway. The loop is there because pause() returns after a handled signal.
            options.progress = [&](std::uint64_t, std::uint64_t) {
                if (::write(ready[1], "x", 1) == 1)
                    for (;;)
                        ::pause();
            };
            std::string error;
            orv::exportGraph(graph, path.string(), options, error);
            ::_exit(0);
        }
        ::close(ready[1]);
        // The parent has closed its writing end, so if the child ends without calling the
        // callback, read returns 0 and the test fails instead of hanging.
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must die of the signal itself. A handler that cleaned up and then called exit
        // would fail here, as the caller of the program could no longer tell that it was killed.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        // Only SIGTERM lets the child clean up, so only then must the folder be empty at once.
        // After SIGKILL a leftover is allowed until the export below.
        if (signal == SIGTERM) {
            EXPECT_TRUE(fs::is_empty(dir));
        }
        std::string error;
        EXPECT_TRUE(orv::exportGraph(orv::Graph(), path.string(), {}, error)) << error;
        EXPECT_EQ(listing(dir), std::vector<std::string>{"graph.json"}) << signal;
        // Gives the next signal an empty folder to start from.
        fs::remove(path);
    }
}

TEST_F(FileExport, RemovesTheTemporaryFilesOfEndedWritesOfItsDestination) {
    const std::string ended = std::to_string(endedProcess());
    // The form of a temporary name: a dot, the destination's name, the process number, a hyphen,
    // digits and ".tmp". Each name in `kept` breaks one condition for removal.
    const std::string leftover = ".graph.svg." + ended + "-123.tmp";
    // pid 1 always runs; another destination's files and names of another form are not ours.
    const std::vector<std::string> kept = {".graph.svg.1-123.tmp", ".graph.svg." + ended + ".tmp",
                                           ".graph.svg." + ended + "-12x.tmp",
                                           ".other.svg." + ended + "-123.tmp"};
    for (const std::string& name : kept)
        std::ofstream(dir / name) << "kept";
    std::ofstream(dir / leftover) << "left by a killed write";
    std::string error;
    ASSERT_TRUE(orv::exportGraph(graph, (dir / "graph.svg").string(), {}, error)) << error;
    std::vector<std::string> expected = kept;
    expected.push_back("graph.svg");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listing(dir), expected);
}

TEST_F(FileExport, AFullDiskFailsEveryFormatWithItsReason) {
    std::vector<orv::node> nodes;
    graph.addNodes(3000, nodes);
    // The names amount to about 147 kB (3000 of 49 characters), so a format that writes them meets
    // the error during the write and not only at the final flush.
    auto* name = graph.getLocalProperty<orv::StringProperty>("name");
    for (orv::node n : nodes)
        name->setNodeValue(n, "a name that makes the file larger than one buffer");
    for (const orv::ExportFormat& format : orv::exportFormats()) {
        const fs::path path = dir / (std::string("full") + format.extension);
        // On Linux, /dev/full can be opened but fails each write with ENOSPC. The link gives it a
        // name whose extension selects the format.
        fs::create_symlink("/dev/full", path);
        std::string error;
        EXPECT_FALSE(orv::exportGraph(graph, path.string(), {}, error)) << format.extension;
        EXPECT_EQ(error, "cannot write \"" + path.string() + "\": No space left on device");
    }
}

TEST(Exporter, ReportsAStreamThatCannotBeWritten) {
    orv::Graph graph;
    graph.addEdge(graph.addNode(), graph.addNode());
    for (const orv::ExportFormat& format : orv::exportFormats()) {
        std::ostringstream out;
        // The stream is bad before the first byte and carries no system error, so only the
        // presence of a message is checked, not its wording.
        out.setstate(std::ios::badbit);
        std::string error;
        EXPECT_FALSE(format.write(graph, out, {}, error)) << format.extension;
        EXPECT_FALSE(error.empty()) << format.extension;
    }
}

TEST(Exporter, WritesAnEmptyGraphInEveryFormat) {
    const orv::Graph graph;
    for (const orv::ExportFormat& format : orv::exportFormats()) {
        std::ostringstream out;
        std::string error;
        EXPECT_TRUE(format.write(graph, out, {}, error)) << format.extension << ": " << error;
        EXPECT_FALSE(out.str().empty()) << format.extension;
    }
}

TEST(SvgExport, DrawsEveryNodeAsACircleWithoutReadingItsTextureOrShape) {
    // The map shows sizes and colours; the icons and shapes of the graph's own view are not
    // drawn, so a texture that does not exist is not even read.
    orv::Graph graph;
    const orv::node n = graph.addNode();
    graph.getLocalProperty<orv::StringProperty>("viewTexture")
        ->setNodeValue(n, "/no/such/image.png");
    graph.getLocalProperty<orv::IntegerProperty>("viewShape")->setNodeValue(n, 4);
    std::ostringstream messages, out;
    // The error stream is a setting of the whole library and `messages` is local, so it is reset
    // before the test can end and leave a dangling pointer.
    orv::setErrorStream(&messages);
    std::string error;
    const bool written = orv::exportSVG(graph, out, {}, error);
    orv::setErrorStream(nullptr);
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(messages.str(), "");
    EXPECT_EQ(out.str().find("<pattern"), std::string::npos);
    EXPECT_NE(out.str().find("<circle"), std::string::npos);
}

TEST(SvgExport, TheYearLegendTakesAnyYear) {
    orv::Graph graph;
    const orv::node a = graph.addNode(), b = graph.addNode(), c = graph.addNode();
    auto* year = graph.getLocalProperty<orv::IntegerProperty>("year");
    // The years are 2147483600 and 2147483647. Their sum does not fit an int, so a middle computed
    // as (first + last) / 2 in int would overflow. The exact middle, 2147483623.5, is expected
    // rounded down to 2147483623, which is last - 24.
    const int last = std::numeric_limits<int>::max();
    year->setEdgeValue(graph.addEdge(a, b), last - 47);
    year->setEdgeValue(graph.addEdge(b, c), last);
    orv::ExportOptions options;
    options.colorBy = orv::MapColorBy::Year;
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(orv::exportSVG(graph, out, options, error)) << error;
    // The first year, the middle one and the last.
    for (long long shown : {last - 47LL, last - 24LL, static_cast<long long>(last)})
        EXPECT_NE(out.str().find(">" + std::to_string(shown) + "<"), std::string::npos) << shown;
}

TEST(SvgExport, RefusesAPageWidthThatIsNotPositive) {
    const orv::Graph graph;
    // NaN compares false with everything, so a check written as width <= 0 would let it through;
    // the refusal has to cover it too.
    for (double width : {0.0, -5.0, std::nan("")}) {
        orv::ExportOptions options;
        options.pageWidth = width;
        std::ostringstream out;
        std::string error;
        EXPECT_FALSE(orv::exportSVG(graph, out, options, error)) << width;
        EXPECT_NE(error.find("page width"), std::string::npos);
    }
}

} // namespace
