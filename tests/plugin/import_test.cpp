// Imports run as a user's import runs: the plug-ins are loaded from the plug-in directory, the
// import "BibTeX" is created through the plug-in lister and run on a new graph. The whole graph
// is compared with a written-out expectation.
#include <orvel/error.h>
#include <orvel/graph.h>
#include <orvel/importmodule.h>
#include <orvel/parameters.h>
#include <orvel/plugin.h>
#include <orvel/pluginloader.h>
#include <orvel/progress.h>
#include <orvel/properties.h>

#include <QFile>

#include <lowmemory.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the import plug-in inside the test process and compares what it leaves behind: graph,
// progress error, error stream, notes and data set. The plug-ins are loaded once by a global test
// environment before the first test. Small helpers fill a data set with the parameters and pass it
// to one common function, which creates the plug-in, runs it and gathers the results; a graph is
// then compared as text or queried property by property. Modes with author nodes end in a layout,
// so their expected result depends on whether the layout plug-in was loaded, while the graph is
// expected to be the same either way. The plug-in lister, the host's error stream and the embedded
// resources belong to the whole process, so a test that changes one of them has to put it back.
const std::string dataDir = PLUGIN_TEST_DIR;
const char* const layoutName = "FM^3 (OGDF)";

// The test framework calls SetUp before it runs the first test, so the tests can assume that the
// lister knows the import. Load failures are added as plain failures, which lets the loop name
// each of them before the assertion on BibTeX ends the set-up.
class PluginEnvironment : public testing::Environment {
public:
    void SetUp() override {
        const orv::PluginLoadReport report = orv::loadPlugins(ORVEL_PLUGIN_DIR);
        for (const auto& failure : report.failures)
            ADD_FAILURE() << failure.path << ": " << failure.reason;
        ASSERT_TRUE(orv::PluginLister::pluginExists("BibTeX"));
    }
};
// The variable exists for its initialiser, which registers the environment before main starts the
// tests. The framework takes ownership of the object, so nothing here deletes it.
const auto* const environment = testing::AddGlobalTestEnvironment(new PluginEnvironment);

// Modes 0 and 1 are expected to return exactly this value: without the layout plug-in their graph
// is still built and compared, but the import reports failure. Mode 2 has no layout and does not
// depend on it.
bool layoutAvailable() {
    return orv::PluginLister::pluginExists(layoutName);
}

// What one import left behind. The graph is kept when the import fails too, so that tests can
// check how far it came; it is null when the caller passed no graph.
struct Outcome {
    bool result = false;
    std::string progressError;
    std::string errorStream;
    std::string notes; // one line "LEVEL COUNT KIND: EXAMPLE; ..." per kind of note
    std::unique_ptr<orv::Graph> graph = std::make_unique<orv::Graph>();
};

// Runs one import with `dataSet` (or none) into `graph` (a new one by default, none when null),
// capturing the host's error stream.
Outcome runImport(orv::DataSet* dataSet, bool withProgress = true,
                  std::unique_ptr<orv::Graph> graph = std::make_unique<orv::Graph>()) {
    Outcome outcome;
    // The outcome owns the graph before the context gets its raw pointer. Returning the outcome
    // moves the owner and not the graph, so the tests see the very object that the import filled.
    outcome.graph = std::move(graph);
    orv::PluginProgress progress;
    // Without progress the plug-in gets a null pointer, yet the local object is still read below.
    // It then holds no error and no notes, which is what the case "no progress object" expects.
    orv::AlgorithmContext context(outcome.graph.get(), dataSet, withProgress ? &progress : nullptr);
    // Declared after the progress object and the context, so it is destroyed before them and the
    // plug-in does not outlive what it was given.
    std::unique_ptr<orv::Plugin> plugin(orv::PluginLister::getPluginObject("BibTeX", &context));
    // The cast gives null for a plug-in of another kind and also when the lister returned none, so
    // the one check below covers both.
    auto* import = dynamic_cast<orv::ImportModule*>(plugin.get());
    if (import == nullptr) {
        ADD_FAILURE() << "BibTeX is not an import";
        return outcome;
    }
    std::ostringstream errors;
    // The host writes to this local stream until it is reset. The reset has to come before the
    // function returns, or later messages would go to a stream that no longer exists.
    orv::setErrorStream(&errors);
    outcome.result = import->importGraph();
    orv::setErrorStream(nullptr);
    outcome.errorStream = errors.str();
    outcome.progressError = progress.getError();
    // Each kind of note becomes one line that starts with its level and count, for example
    // "warning 3 entries left out for a key already used: " followed by the examples.
    for (const orv::NoteCount& count : progress.notes().counts()) {
        outcome.notes += count.level == orv::NoteLevel::Error     ? "error "
                         : count.level == orv::NoteLevel::Warning ? "warning "
                                                                  : "info ";
        outcome.notes += std::to_string(count.count) + " " + count.kind;
        // A colon stands before the first example and semicolons between the others; a kind
        // without examples ends right after its name.
        for (std::size_t i = 0; i < count.examples.size(); ++i)
            outcome.notes += (i == 0 ? ": " : "; ") + count.examples[i];
        outcome.notes += "\n";
    }
    return outcome;
}

// An import of `path`; `mode` is the index chosen in "Nodes to import", none to leave it out.
Outcome importFile(const std::string& path, std::optional<unsigned> mode) {
    orv::DataSet dataSet;
    dataSet.set("file::filename", path);
    // Leaving the parameter out is a case of its own: it shows which mode the import picks by
    // itself, where index 0 would ask for authors outright.
    if (mode) {
        orv::StringCollection modes("Authors;Authors & Publications;Publications");
        modes.setCurrent(*mode);
        dataSet.set("Nodes to import", modes);
    }
    return runImport(&dataSet);
}

// Keeps a value on one line of the dump: a line end inside it becomes \x0A and cannot pass for the
// start of a new entry. Bytes from 0x20 upwards, UTF-8 sequences among them, stay as they are. The
// loop variable must be unsigned, because with a signed char a byte such as 0xC3 would be negative
// and be taken for a control character.
std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The whole graph as text: every property with its type and defaults in creation order, then
// every node and every edge with each value that differs from the default. The positions of
// "viewLayout" are the layout's business and are left out.
std::string dump(const orv::Graph& graph) {
    // The order of properties, nodes and edges is part of the text, so two graphs with the same
    // content made in another order give different dumps. Tests that compare dumps therefore pin
    // the order of creation as well.
    std::ostringstream out;
    std::vector<const orv::PropertyInterface*> properties;
    for (const std::string& name : graph.getLocalPropertyNames()) {
        const orv::PropertyInterface* p = graph.getProperty(name);
        out << "property " << name << " : " << p->getTypename() << " node-default ["
            << printable(p->getNodeDefaultStringValue()) << "] edge-default ["
            << printable(p->getEdgeDefaultStringValue()) << "]\n";
        // The check comes after the header line, so the dump still shows that "viewLayout" exists
        // and which defaults it has; just its values are dropped.
        if (name != "viewLayout")
            properties.push_back(p);
    }
    // A value equal to the default leaves no line. The dump therefore cannot tell a value that was
    // set to the default from one that was not set, and a changed default shows in the header
    // line.
    for (orv::node n : graph.nodes()) {
        out << "node " << n.id << '\n';
        for (const auto* p : properties)
            if (p->getNodeStringValue(n) != p->getNodeDefaultStringValue())
                out << "  " << p->getName() << " = " << printable(p->getNodeStringValue(n)) << '\n';
    }
    for (orv::edge e : graph.edges()) {
        out << "edge " << e.id << ' ' << graph.source(e).id << " -> " << graph.target(e).id << '\n';
        for (const auto* p : properties)
            if (p->getEdgeStringValue(e) != p->getEdgeDefaultStringValue())
                out << "  " << p->getName() << " = " << printable(p->getEdgeStringValue(e)) << '\n';
    }
    return out.str();
}

// Binary mode keeps the bytes as stored, which the comparison of the image needs. A file that
// cannot be opened gives an empty text, so a missing expectation shows up as a failed comparison
// and not as an exception.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// --- registration and metadata -----------------------------------------------------------------

TEST(Registration, MetadataAndParameters) {
    const orv::Plugin& info = orv::PluginLister::pluginInformation("BibTeX");
    EXPECT_EQ(info.name(), "BibTeX");
    EXPECT_EQ(info.group(), "File");
    EXPECT_EQ(info.category(), "Import");
    EXPECT_EQ(info.icon(), ":/orvel/gui/icons/32/plugin_import_export.png");
    EXPECT_EQ(info.date(), "09/01/2014");
    EXPECT_EQ(info.info(), "Import a new graph from BibTeX(.bib) formatted file");
    EXPECT_EQ(info.release(), "1.1");
    EXPECT_EQ(info.orvelRelease(), "4.6");
    EXPECT_EQ(info.major(), "1");
    EXPECT_EQ(info.minor(), "1");
    EXPECT_FALSE(info.author().empty());
    // A cast of a reference throws when the type does not fit, which fails the test here; the
    // lines below can use the result without a check.
    const auto& import = dynamic_cast<const orv::ImportModule&>(info);
    EXPECT_EQ(import.fileExtensions(), std::list<std::string>{"bib"});
    EXPECT_EQ(import.getGroup(), "Import");
    EXPECT_EQ(fs::path(orv::PluginLister::pluginLibrary("BibTeX")).filename(),
              "libImportBibTeX.so");

    // The part that the four help texts share. The texts are compared whole, so a change of one
    // space or one style rule in a description has to be made here too.
    const std::string head =
        R"(<!DOCTYPE html><html><head><style type="text/css">.body { font-family: "Segoe UI", Candara, "Bitstream Vera Sans", "DejaVu Sans", "Bitstream Vera Sans", "Trebuchet MS", Verdana, "Verdana Ref", sans-serif; }    .paramtable { width: 100%; border: 0px; border-bottom: 1px solid #C9C9C9; padding: 5px; }    .help { font-style: italic; font-size: 90%; }</style></head><body><table border="0" class="paramtable">)";
    const std::string fileHelp =
        head +
        R"(<tr><td><b>type</b><td>pathname</td></tr></table><p class="help">This parameter indicates the pathname of the file(.bib) to import.</p></body></html>)";
    const std::string nodesHelp =
        head +
        R"(<tr><td><b>type</b><td>String Collection</td></tr><tr><td><b>values</b><td>Authors <i>(Create nodes for authors only, publications are represented as edges between authors)</i><br/>Authors and Publications <i>(Create nodes for both authors and publications)</i><br/>Publications <i>(Create nodes for publications only)</i></td></tr><tr><td><b>default</b><td>Authors</td></tr></table><p class="help">The type of nodes to create</p></body></html>)";

    const std::string namesHelp =
        head +
        R"(<tr><td><b>type</b><td>String Collection</td></tr><tr><td><b>values</b><td>As written <i>(Keep names and texts as the file writes them, LaTeX commands included; an author is identified by the initials of the first names and the last names, and labelled as first met)</i><br/>Readable <i>(Turn the LaTeX of names and texts into the letters it prints, label authors with their whole name (first names, von part, last names, junior part) in its most complete form met, and identify them by the initials of the first names, the von part and the last names without accents)</i></td></tr><tr><td><b>default</b><td>As written</td></tr></table><p class="help">How names and texts are written in the graph</p></body></html>)";

    const std::string limitHelp =
        head +
        R"(<tr><td><b>type</b><td>unsigned int</td></tr><tr><td><b>default</b><td>0 <i>(no limit)</i></td></tr></table><p class="help">In the node mode Authors, the most authors that a publication may have for co-author edges to link them. A publication with more authors (counted as its author list writes them, a repeated name each time) links none of them, so that one large collaboration does not outweigh the rest of the graph; its authors are still nodes and count it among their publications. 25 is a common choice; 0 sets no limit</p></body></html>)";

    const orv::ParameterDescriptionList& params = info.getParameters();
    // Has to be an assertion that stops the test: the lines below step three places into the list,
    // which would run past the end of a shorter one.
    ASSERT_EQ(params.size(), 4u);
    const orv::ParameterDescription& file = *params.begin();
    const orv::ParameterDescription& nodes = *std::next(params.begin());
    const orv::ParameterDescription& names = *std::next(params.begin(), 2);
    const orv::ParameterDescription& limit = *std::next(params.begin(), 3);
    EXPECT_EQ(file.name, "file::filename");
    EXPECT_EQ(file.typeName, "string");
    EXPECT_EQ(file.defaultValue, "");
    EXPECT_EQ(file.help, fileHelp);
    EXPECT_EQ(nodes.name, "Nodes to import");
    EXPECT_EQ(nodes.typeName, "StringCollection");
    EXPECT_EQ(nodes.defaultValue, "Authors;Authors & Publications;Publications");
    EXPECT_EQ(nodes.help, nodesHelp);
    EXPECT_EQ(names.name, "Names");
    EXPECT_EQ(names.typeName, "StringCollection");
    EXPECT_EQ(names.defaultValue, "As written;Readable");
    EXPECT_EQ(names.help, namesHelp);
    EXPECT_EQ(limit.name, "Co-author limit");
    EXPECT_EQ(limit.typeName, "unsigned int");
    EXPECT_EQ(limit.defaultValue, "0");
    EXPECT_EQ(limit.help, limitHelp);
    // Mandatory does not mean that the data set must hold the parameter: the test
    // ModeDefaultsToAuthors leaves "Nodes to import" out and expects the same graph as with its
    // first entry.
    for (const auto& p : params) {
        EXPECT_TRUE(p.mandatory) << p.name;
        EXPECT_EQ(p.direction, orv::IN_PARAM) << p.name;
    }
}

TEST(Registration, AuthorImageIsEmbedded) {
    // A path that starts with ":/" is looked up among the Qt resources registered in the process,
    // not on disk. That it opens shows that the plug-in registered its image.
    QFile image(":/bibtex/author.png");
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    const QByteArray bytes = image.readAll();
    EXPECT_TRUE(bytes.toStdString() == readText(AUTHOR_PNG)) << "differs from " << AUTHOR_PNG;
    // A PNG starts with 8 bytes of signature and a header chunk of 25: length 4, type 4, data 13
    // and checksum 4. That makes 33 bytes, and the checks below read up to offset 28, so a shorter
    // image must stop the test here.
    ASSERT_GE(bytes.size(), 33);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    // PNG stores its numbers with the highest byte first. The bytes 00 00 00 80 give 128.
    auto be32 = [&](int at) {
        return unsigned(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
    };
    EXPECT_EQ(std::string(bytes.constData(), 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(std::string(bytes.constData() + 12, 4), "IHDR");
    // The header data begins at offset 16, after the signature, the chunk length and the chunk
    // type, and opens with the width and the height at four bytes each.
    EXPECT_EQ(be32(16), 128u); // width
    EXPECT_EQ(be32(20), 128u); // height
    EXPECT_EQ(b[24], 8);       // bits per channel
    EXPECT_EQ(b[25], 6);       // RGBA
    EXPECT_EQ(b[28], 0);       // not interlaced
}

TEST(Registration, ResourceFunctionsAreExported) {
    const std::string library = orv::PluginLister::pluginLibrary("BibTeX");
    // RTLD_NOLOAD gives a handle to the library that is already in the process and null if it is
    // not there. The functions found through it are thus those of the loaded plug-in and not of a
    // second copy.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << dlerror();
    using ResourceFunction = int (*)();
    // The C++ name as the linker sees it: 27 is the length of "qInitResources_ImportBibTeX" and
    // the final v stands for an empty parameter list. The name of the clean-up function has 30
    // characters. A renamed resource file changes both the name and the number.
    auto init =
        reinterpret_cast<ResourceFunction>(dlsym(handle, "_Z27qInitResources_ImportBibTeXv"));
    auto cleanup =
        reinterpret_cast<ResourceFunction>(dlsym(handle, "_Z30qCleanupResources_ImportBibTeXv"));
    ASSERT_NE(init, nullptr);
    ASSERT_NE(cleanup, nullptr);
    EXPECT_NE(dlsym(handle, "ImportBibTeXFactoryInitializer"), nullptr);
    // Cleaning up comes first because the resource is registered at this point; the image must
    // disappear and then come back. The checks here do not stop the test, so the initialisation
    // runs even when one of them fails, and later tests find the image again.
    EXPECT_EQ(cleanup(), 1);
    EXPECT_FALSE(QFile::exists(":/bibtex/author.png"));
    EXPECT_EQ(init(), 1);
    EXPECT_TRUE(QFile::exists(":/bibtex/author.png"));
    // Gives back the reference that dlopen took above. The plug-in stays loaded through the
    // reference of the loader.
    dlclose(handle);
}

// --- whole graphs ------------------------------------------------------------------------------

// Every graphs/NAME.MODE.graph holds the graph that importing graphs/NAME.bib in MODE gives,
// MODE being authors, both or publications (the index 0, 1 or 2 of "Nodes to import").
TEST(Graphs, EachFixtureInEachMode) {
    const std::pair<const char*, unsigned> modes[] = {
        {"authors", 0}, {"both", 1}, {"publications", 2}};
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(dataDir + "/graphs")) {
        if (entry.path().extension() != ".bib")
            continue;
        for (const auto& [modeName, mode] : modes) {
            fs::path expected = entry.path();
            // Replaces ".bib" by mode and extension: library.bib in mode 0 is compared with
            // library.authors.graph.
            expected.replace_extension(std::string(".") + modeName + ".graph");
            // A bibliography may have expectations for some of the modes or for none, as those
            // that other tests import for their errors; what has no such file is passed over.
            if (!fs::exists(expected))
                continue;
            SCOPED_TRACE(expected.filename().string());
            const Outcome outcome = importFile(entry.path().string(), mode);
            // The comparison does not wait for a successful result: in the modes with authors the
            // graph has to be right even when the missing layout makes the import report failure.
            EXPECT_EQ(dump(*outcome.graph), readText(expected));
            if (mode == 2)
                EXPECT_TRUE(outcome.result);
            else
                EXPECT_EQ(outcome.result, layoutAvailable());
            ++checked;
        }
    }
    // Keeps the test from passing on an empty or misplaced folder, where the loop would compare
    // nothing.
    EXPECT_GE(checked, 3);
}

TEST(Graphs, AuthorsCountTheirPublicationsOncePerImportedEntry) {
    const std::string path = dataDir + "/graphs/publications-count.bib";
    for (unsigned mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        const Outcome outcome = importFile(path, mode);
        const auto* name = outcome.graph->findLocalProperty<orv::StringProperty>("name");
        const auto* publications =
            outcome.graph->findLocalProperty<orv::IntegerProperty>("publications");
        ASSERT_TRUE(name && publications);
        std::map<std::string, int> counts;
        // In mode 1 the publications are nodes as well. They have no name, so the check for an
        // empty one leaves the authors, and the same map is expected in both modes.
        for (orv::node n : outcome.graph->nodes())
            if (!name->getNodeValue(n).empty())
                counts[std::string(name->getNodeValue(n))] = publications->getNodeValue(n);
        EXPECT_EQ(counts,
                  (std::map<std::string, int>{{"Ada Lovelace", 2}, {"Charles Babbage", 2}}));
    }
    EXPECT_FALSE(importFile(path, 2).graph->existLocalProperty("publications"));
}

// Only the first entry of a key is imported, also when a field named "key" gives that entry's
// key property another text, and a later entry has that text as its key.
TEST(Graphs, RepeatedKeysAreSkippedWhateverTheKeyFieldSays) {
    const fs::path path = fs::path(testing::TempDir()) / "repeated-keys.bib";
    std::ofstream(path) << "@misc{k1, key = {other}, title = {first}}\n"
                           "@misc{k1, title = {second}}\n"
                           "@misc{other, title = {third}}\n"
                           "@misc{other, title = {fourth}}\n"
                           "@misc{k1, key = {k1}, title = {fifth}}\n";
    for (unsigned mode : {0u, 1u, 2u}) {
        SCOPED_TRACE(mode);
        const Outcome outcome = importFile(path.string(), mode);
        const std::string at = path.string() + ":";
        EXPECT_EQ(outcome.notes, "warning 3 entries left out for a key already used: " + at +
                                     "2: repeated entry k1; " + at + "4: repeated entry other; " +
                                     at + "5: repeated entry k1\n");
        // In mode 0 there are no publication nodes that could carry a title. The entries have no
        // authors either, so in the other two modes each node is a publication and the titles can
        // be read in node order.
        if (mode == 0)
            continue;
        const auto* title = outcome.graph->findLocalProperty<orv::StringProperty>("title");
        ASSERT_NE(title, nullptr);
        std::vector<std::string> titles;
        for (orv::node n : outcome.graph->nodes())
            titles.emplace_back(title->getNodeValue(n));
        EXPECT_EQ(titles, (std::vector<std::string>{"first", "third"}));
    }
}

TEST(Graphs, ModeDefaultsToAuthors) {
    const std::string path = dataDir + "/graphs/library.bib";
    // Compares the graphs and not the results, so the test holds with and without the layout
    // plug-in.
    EXPECT_EQ(dump(*importFile(path, std::nullopt).graph), dump(*importFile(path, 0).graph));
}

TEST(Graphs, UnknownModeIndexBuildsAuthorsAndPublications) {
    const std::string path = dataDir + "/graphs/library.bib";
    orv::DataSet dataSet;
    dataSet.set("file::filename", path);
    // The fourth entry gives index 3 something to point to in the collection, while the import has
    // modes for 0, 1 and 2. The graph is expected to be that of mode 1, not that of the default.
    orv::StringCollection modes("Authors;Authors & Publications;Publications;Other");
    modes.setCurrent(3u);
    dataSet.set("Nodes to import", modes);
    EXPECT_EQ(dump(*runImport(&dataSet).graph), dump(*importFile(path, 1).graph));
}

// A publication of N authors gives N(N-1)/2 co-author edges. Each entry of more than 100 authors
// is noted with its share of the edges, and "Co-author limit" leaves out the co-author edges of
// publications with more authors than it allows, counting repeated names, while their authors
// stay nodes and count the publication.
TEST(Graphs, LongAuthorListsAreNotedAndTheLimitLeavesOutTheirEdges) {
    // The process number in the name keeps test programs that run at the same time from writing
    // into each other's files.
    const fs::path folder =
        fs::temp_directory_path() / ("importbibtex-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string consortium = (folder / "consortium.bib").string();
    const std::string repeated = (folder / "repeated.bib").string();
    {
        std::ofstream out(consortium);
        out << "@article{small, author = {Ann Ames and Bob Burr and Cy Cole}}\n\n"
               "@article{atlas, author = {Person0, A.";
        for (int i = 1; i < 150; ++i)
            out << " and Person" << i << ", A.";
        out << "}}\n";
        // One name 200,000 times: without a limit, 2 * 10^10 self-loops.
        std::ofstream echo(repeated);
        echo << "@article{echo, author = {Doe, J.";
        // With the name written above this gives 200,000 authors and 200000 * 199999 / 2 =
        // 19,999,900,000 pairs. That number does not fit into 32 bits, so the note also shows that
        // the pairs are counted in a wider type.
        for (int i = 1; i < 200000; ++i)
            echo << " and Doe, J.";
        echo << "}}\n";
    }
    const std::string kind =
        "warning 1 entries with more than 100 authors (see the parameter \"Co-author limit\"): ";
    // One row per import. The file is held by reference, so the two path strings above must
    // outlive the table.
    const struct {
        const char* what;
        const std::string& file;
        unsigned mode;
        std::optional<unsigned> limit;
        // Without a limit there are 3 + 150 nodes and 3 + 150 * 149 / 2 = 11178 edges. A limit of
        // 150 still lets the long list through and 149 does not, which leaves the 3 edges of the
        // short one. In mode 1 two publication nodes join the 153 authors, with one edge for each
        // author of a publication. The repeated name gives a single node that counts its
        // publication once.
        std::size_t nodes, edges, publications; // publications: the sum over the authors
        std::string notes;
    } cases[] = {
        {"no limit", consortium, 0, std::nullopt, 153, 11178, 153,
         kind + consortium +
             ":3: entry atlas: 150 authors, 11175 co-author edges, over 99.9 % of all edges\n"},
        {"a limit the list reaches", consortium, 0, 150, 153, 11178, 153,
         kind + consortium +
             ":3: entry atlas: 150 authors, 11175 co-author edges, over 99.9 % of all edges\n"},
        {"a limit the list passes", consortium, 0, 149, 153, 3, 153,
         kind + consortium +
             ":3: entry atlas: 150 authors, 11175 co-author edges left out (they would be over "
             "99.9 % of all edges)\n"},
        {"no co-author edges in another mode", consortium, 1, 25, 155, 153, 153, ""},
        {"a repeated name", repeated, 0, 25, 1, 0, 1,
         kind + repeated +
             ":1: entry echo: 200000 authors, 19999900000 co-author edges left out (they would "
             "be 100.0 % of all edges)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        orv::DataSet dataSet;
        dataSet.set("file::filename", c.file);
        orv::StringCollection modes("Authors;Authors & Publications;Publications");
        modes.setCurrent(c.mode);
        dataSet.set("Nodes to import", modes);
        // Without a value the parameter stays out of the data set, which tests its default of no
        // limit. It is stored as an unsigned int, the type that the parameter is declared with.
        if (c.limit)
            dataSet.set("Co-author limit", *c.limit);
        const Outcome outcome = runImport(&dataSet);
        EXPECT_EQ(outcome.result, layoutAvailable());
        EXPECT_EQ(outcome.graph->numberOfNodes(), c.nodes);
        EXPECT_EQ(outcome.graph->numberOfEdges(), c.edges);
        const auto* publications =
            outcome.graph->findLocalProperty<orv::IntegerProperty>("publications");
        ASSERT_NE(publications, nullptr);
        std::size_t counted = 0;
        // Sums over the whole graph, publication nodes included. In mode 1 the sum is 153 for 155
        // nodes, so the two publications have to contribute nothing.
        for (orv::node n : outcome.graph->nodes())
            counted += static_cast<std::size_t>(publications->getNodeValue(n));
        EXPECT_EQ(counted, c.publications);
        EXPECT_EQ(outcome.notes, c.notes);
    }
    // Comes after the loop because the cases read the same two files again and again.
    fs::remove_all(folder);
}

// --- readable names ---------------------------------------------------------------------------

// An import of `path` in node mode `mode`, with "Names" set to `names` unless it is empty, into
// `dataSet` (which keeps what the import leaves there).
Outcome importNames(orv::DataSet& dataSet, const std::string& path, unsigned mode,
                    const std::string& names) {
    dataSet.set("file::filename", path);
    orv::StringCollection modes("Authors;Authors & Publications;Publications");
    modes.setCurrent(mode);
    dataSet.set("Nodes to import", modes);
    // An empty name leaves "Names" out of the data set, so that the default can be compared with
    // an explicit "As written".
    if (!names.empty()) {
        orv::StringCollection styles("As written;Readable");
        // The result is checked so that a style name that is not in the collection shows up at
        // once, and not as an import with another style.
        EXPECT_TRUE(styles.setCurrent(names));
        dataSet.set("Names", styles);
    }
    return runImport(&dataSet);
}

// Goes through the general property interface, so it reads numbers too: a count of five comes back
// as "5". The property has to exist in the graph, because the pointer is used without a check.
std::string stringValue(const orv::Graph& graph, const char* property, orv::node n) {
    return graph.getProperty(property)->getNodeStringValue(n);
}

// The names of the nodes of an import, sorted.
std::vector<std::string> sortedNames(const Outcome& outcome) {
    std::vector<std::string> names;
    for (orv::node n : outcome.graph->nodes())
        names.push_back(stringValue(*outcome.graph, "name", n));
    // The order is that of the bytes, not of an alphabet. The expected lists follow it: "Åsa" (C3
    // 85) comes before "Émile" (C3 89) and "Željko" (C5 BD), and "Wei Wang" before "Wei Wang
    // 0001".
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReadableNames, OneNodePerPersonFromThreeSources) {
    // DBLP, ACM and Zotero spell each person their own way; the most complete form labels them.
    orv::DataSet dataSet;
    const Outcome outcome =
        importNames(dataSet, dataDir + "/names/three-sources.bib", 0, "Readable");
    std::vector<std::string> labels;
    for (orv::node n : outcome.graph->nodes()) {
        // "name" and "viewLabel" are separate properties. Both have to end up with the most
        // complete form, also when a fuller spelling turns up after the node was made.
        labels.push_back(stringValue(*outcome.graph, "name", n));
        EXPECT_EQ(stringValue(*outcome.graph, "viewLabel", n), labels.back());
    }
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"Bogusław Jackowski", "C. G. van der Laan",
                                                "Guy L. Steele Jr.", "Jörg Müller",
                                                "Munekazu Sakamoto", "Zoltán Kővári"}));
    // Six entries: three, three, three, two, four and two authors.
    EXPECT_EQ(outcome.graph->numberOfEdges(), 3u + 3 + 3 + 1 + 6 + 1);
}

TEST(ReadableNames, AFormMetAgainGivesWhatItGaveTheFirstTime) {
    // Each repeated form keeps its own label in "authors", names the author it named before,
    // whose label stays the most complete form met, and "et al." stays nobody.
    const std::string path = dataDir + "/names/repeated-forms.bib";
    // Two data sets, because an import may write into the one it gets and the second run should
    // start without traces of the first.
    orv::DataSet both, authors;
    const Outcome withPublications = importNames(both, path, 1, "Readable");
    const Outcome coauthors = importNames(authors, path, 0, "Readable");
    const orv::Graph& g = *withPublications.graph;
    const auto* key = g.findLocalProperty<orv::StringProperty>("key");
    const auto* lists = g.findLocalProperty<orv::StringVectorProperty>("authors");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(lists, nullptr);
    using Names = std::vector<std::string>;
    // The lists keep each entry's own spelling, "M. Sakamoto" next to "Munekazu Sakamoto". The
    // names "others" and "al. et" stand in the lists too, but must not become author nodes, which
    // the counts below check.
    const std::map<std::string, Names> expected = {{"a1", {"M. Sakamoto", "others"}},
                                                   {"a2", {"Munekazu Sakamoto", "Jörg Müller"}},
                                                   {"a3", {"M. Sakamoto", "Jörg Müller", "al. et"}},
                                                   {"a4", {"M. Sakamoto", "Jörg Müller", "others"}},
                                                   {"a5", {"M. Sakamoto", "Jörg Müller"}},
                                                   {"a6", {"Jörg Müller"}}};
    std::map<std::string, std::string> counts; // by author label
    for (orv::node n : g.nodes()) {
        // A key that is not empty marks a publication node; the others are authors. An entry that
        // the table does not know makes at() throw and so fails the test.
        if (const std::string_view entry = key->getNodeValue(n); !entry.empty())
            EXPECT_EQ(lists->getNodeValue(n), expected.at(std::string(entry))) << entry;
        else
            counts[stringValue(g, "name", n)] = stringValue(g, "publications", n);
    }
    // Sakamoto is in a1 to a5 and Müller in a2 to a6, five publications each. A short form that
    // made a node of its own would show up as a third name here and take counts away from the full
    // one.
    EXPECT_EQ(counts, (std::map<std::string, std::string>{{"Jörg Müller", "5"},
                                                          {"Munekazu Sakamoto", "5"}}));
    // One edge for each real author of an entry: 1 + 2 + 2 + 2 + 2 + 1 for a1 to a6.
    EXPECT_EQ(g.numberOfEdges(), 10u);
    Names labels;
    for (orv::node n : coauthors.graph->nodes())
        labels.push_back(stringValue(*coauthors.graph, "name", n));
    // Not sorted on purpose of the check: the nodes come in the order in which the authors were
    // first met. Sakamoto's node was made for the short form in a1 and carries the full name from
    // a2.
    EXPECT_EQ(labels, (Names{"Munekazu Sakamoto", "Jörg Müller"}));
    // The entries a2 to a5 have two real authors and give one edge each; a1 and a6 have a single
    // one and give none.
    EXPECT_EQ(coauthors.graph->numberOfEdges(), 4u);
}

TEST(ReadableNames, SuffixesWithoutACommaAndHomonymNumbers) {
    // "Guy L. Steele Jr." (DBLP) is the "Steele, Jr., Guy L." of ACM; DBLP's numbers keep apart
    // the people who share a name or initials.
    orv::DataSet dataSet;
    const Outcome outcome = importNames(dataSet, dataDir + "/names/suffixes.bib", 0, "Readable");
    // "Wei Wang" without a number stays a person of its own beside 0001 and 0002, and the number
    // stays in the label. "Wei Wu 0001" shares initials and number with one of them and is kept
    // apart by the last name.
    EXPECT_EQ(sortedNames(outcome),
              (std::vector<std::string>{"Guy L. Steele Jr.", "Wei Wang", "Wei Wang 0001",
                                        "Wei Wang 0002", "Wei Wu 0001"}));
    EXPECT_EQ(outcome.graph->numberOfEdges(), 3u + 1 + 1);
}

TEST(ReadableNames, UtfEightFirstNamesAreFirstNames) {
    // "Émile" starts with a capital as "{\'{E}}mile" does, so both are the first name of one node.
    orv::DataSet dataSet;
    const Outcome outcome =
        importNames(dataSet, dataDir + "/names/utf8-and-latex.bib", 0, "Readable");
    EXPECT_EQ(sortedNames(outcome),
              (std::vector<std::string>{"Åsa Åberg", "Émile Zola", "Željko de Ávila"}));
    EXPECT_EQ(outcome.graph->numberOfEdges(), 6u);
}

TEST(ReadableNames, ParticlesWithCapitalsAreOnePerson) {
    orv::DataSet dataSet;
    const Outcome outcome = importNames(dataSet, dataDir + "/names/particles.bib", 0, "Readable");
    EXPECT_EQ(sortedNames(outcome),
              (std::vector<std::string>{"Jean-Pierre de la Fontaine", "Ludwig van der Waals"}));
    EXPECT_EQ(outcome.graph->numberOfEdges(), 3u);
}

TEST(ReadableNames, PublicationTextIsDecodedButNotItsAddresses) {
    const std::string path = dataDir + "/names/three-sources.bib";
    // The same file is imported in both styles, so that the decoded title can be set against the
    // text that the file holds.
    orv::DataSet readable, asWritten;
    const Outcome decoded = importNames(readable, path, 1, "Readable");
    const Outcome written = importNames(asWritten, path, 1, "As written");
    const auto* key = decoded.graph->findLocalProperty<orv::StringProperty>("key");
    ASSERT_NE(key, nullptr);
    // Counts the entries that were really checked. Without it a changed key would match neither
    // branch, and the test would pass without having compared anything.
    int found = 0;
    for (orv::node n : decoded.graph->nodes()) {
        const std::string_view entry = key->getNodeValue(n);
        if (entry == "DBLP:conf/gd/MullerKJ19") {
            ++found;
            EXPECT_EQ(stringValue(*decoded.graph, "title", n), "Drawing Über-Graphs – a Survey");
            EXPECT_EQ(stringValue(*decoded.graph, "url", n),
                      "https://example.org/~mueller/gd19.pdf");
            EXPECT_EQ(
                decoded.graph->findLocalProperty<orv::StringVectorProperty>("authors")
                    ->getNodeValue(n),
                (std::vector<std::string>{"Jörg Müller", "Zoltán Kővári", "Bogusław Jackowski"}));
            // The node n comes from the decoded graph and is used here in the other one. This
            // works because the two imports number their publication nodes alike; if the style of
            // names changed that order, this line would compare the wrong entry.
            EXPECT_EQ(stringValue(*written.graph, "title", n),
                      "Drawing {\\\"{U}}ber-Graphs -- a Survey");
        } else if (entry == "10.1145/3397271") {
            ++found;
            EXPECT_EQ(stringValue(*decoded.graph, "title", n), "Typesetting Japanese with LaTeX");
        }
    }
    EXPECT_EQ(found, 2);
}

TEST(ReadableNames, AsWrittenIsTheDefaultAndNamesTheSettingThatReads) {
    const std::string path = dataDir + "/graphs/library.bib";
    for (unsigned mode : {0u, 1u}) {
        // Three data sets, because the import leaves a trace in the one it gets. With a shared
        // one, the setting left by an earlier run could be taken for that of a later run.
        orv::DataSet absent, asWritten, readable;
        EXPECT_EQ(dump(*importNames(absent, path, mode, "").graph),
                  dump(*importNames(asWritten, path, mode, "As written").graph));
        importNames(readable, path, mode, "Readable");
        std::string setting;
        // After an import with names as written, the data set holds the parameter and value that
        // would give readable labels. When "Readable" was already chosen there is nothing to
        // suggest, so the last check expects the setting to be absent.
        EXPECT_TRUE(absent.get(orv::plainLabelsSetting, setting));
        EXPECT_EQ(setting, "Names=Readable");
        EXPECT_FALSE(readable.get(orv::plainLabelsSetting, setting));
    }
}

// --- progress ----------------------------------------------------------------------------------

// Keeps each phase with the last count reported in it.
struct PhaseRecorder : orv::PluginProgress {
    struct Phase {
        orv::ProgressPhase phase;
        std::uint64_t done = 0, total = 0;
    };
    std::vector<Phase> phases;

    // Passes the call on to the base class first, so that recording adds to the usual behaviour
    // and does not replace it. The new record starts with both counts at 0.
    void setPhase(const orv::ProgressPhase& phase) override {
        orv::PluginProgress::setPhase(phase);
        phases.push_back({phase});
    }
    orv::ProgressState progressCount(std::uint64_t done, std::uint64_t total) override {
        // Counts overwrite each other, so a phase ends up with its last one. A count reported
        // before any phase is passed on but not recorded. The comma joins the two assignments into
        // one statement, which puts both under the condition.
        if (!phases.empty())
            phases.back().done = done, phases.back().total = total;
        // The import acts on the returned state, so it has to be that of the base class.
        return orv::PluginProgress::progressCount(done, total);
    }
};

// The import names its phases and measures the reading in bytes, the construction in entries;
// the layout, in the modes that have one, names its own.
TEST(Progress, TheImportNamesEachPhaseWithWhatItCounts) {
    const std::string path = dataDir + "/graphs/library.bib";
    const std::uint64_t size = fs::file_size(path);
    for (unsigned mode : {0u, 2u}) {
        SCOPED_TRACE(mode);
        orv::DataSet dataSet;
        dataSet.set("file::filename", path);
        orv::StringCollection modes("Authors;Authors & Publications;Publications");
        modes.setCurrent(mode);
        dataSet.set("Nodes to import", modes);
        orv::Graph graph;
        // The import is set up by hand here, because the common helper makes its own progress
        // object and this test needs the recording one.
        PhaseRecorder progress;
        orv::AlgorithmContext context(&graph, &dataSet, &progress);
        std::unique_ptr<orv::Plugin> plugin(orv::PluginLister::getPluginObject("BibTeX", &context));
        const bool imported = dynamic_cast<orv::ImportModule&>(*plugin).importGraph();
        EXPECT_EQ(imported, mode == 2 || layoutAvailable());
        const bool layout = mode != 2 && layoutAvailable();
        // Stops the test when the number differs, since the phases are read by index below. Mode 0
        // with the layout has three phases; mode 2, or a run without the layout plug-in, has two.
        ASSERT_EQ(progress.phases.size(), layout ? 3u : 2u);
        const auto& reading = progress.phases[0];
        EXPECT_EQ(reading.phase.label, "Reading library.bib");
        EXPECT_EQ(reading.phase.unit, orv::ProgressUnit::Bytes);
        // The recorder keeps the last count, so this checks that the reading reports the whole
        // file at its end and not just some steps on the way.
        EXPECT_EQ(reading.done, size);
        EXPECT_EQ(reading.total, size);
        const auto& building = progress.phases[1];
        EXPECT_EQ(building.phase.label, "Building the graph");
        EXPECT_EQ(building.phase.unit, orv::ProgressUnit::Items);
        EXPECT_EQ(building.phase.items, "entries");
        EXPECT_EQ(building.done, 7u); // a repeated key counts as an entry read
        EXPECT_EQ(building.total, 7u);
        if (layout) {
            EXPECT_EQ(progress.phases[2].phase.label, "Laying out");
        }
    }
}

// --- BibTeX's rules ---------------------------------------------------------------------------

// The publication node of each key, in mode "Authors & Publications".
std::map<std::string, orv::node> publicationsByKey(const orv::Graph& graph) {
    // Author nodes have an empty key and are left out. The map holds one node per key, which loses
    // nothing as long as the import skips repeated keys.
    std::map<std::string, orv::node> byKey;
    const orv::PropertyInterface* key = graph.getProperty("key");
    for (orv::node n : graph.nodes())
        if (!key->getNodeStringValue(n).empty())
            byKey[key->getNodeStringValue(n)] = n;
    return byKey;
}

TEST(Rules, AndMonthsDatesAndNumberFields) {
    const Outcome outcome = importFile(dataDir + "/rules.bib", 1);
    const orv::Graph& graph = *outcome.graph;
    const auto byKey = publicationsByKey(graph);
    // Stops here when an entry is missing, before the tables below look entries up by their keys.
    ASSERT_EQ(byKey.size(), 6u);
    EXPECT_EQ(outcome.errorStream, "");

    // A field is an integer property only when it is a bare number in every entry.
    const struct {
        const char* property;
        const char* type;
    } types[] = {{"volume", "string"}, {"pages", "string"}, {"number", "int"},
                 {"month", "string"},  {"date", "string"},  {"isbn", "string"}};
    for (const auto& t : types)
        EXPECT_EQ(graph.getProperty(t.property)->getTypename(), t.type) << t.property;

    // Values are compared in their text form, lists included. In the raw strings the outer pair of
    // parentheses belongs to the literal and the inner pair to the value, so the expected text
    // starts with a parenthesis and a quotation mark.
    const struct {
        const char* key;
        const char* property;
        const char* value;
    } values[] = {
        {"upper", "authors", R"(("A. One","B. Two","C. Three"))"},
        {"braced", "authors", R"((" {Barnes and Noble}","D. Four"))"},
        {"range", "authors", R"(("Anderson Band"))"},
        {"upper", "volume", "3"},
        {"braced", "volume", "3A"},
        {"upper", "pages", "5"},
        {"braced", "pages", "112--120"},
        {"range", "number", "9"},
        {"range", "isbn", "9780201362992"},
        // the year, from the date without a year field
        {"upper", "year", "2001"},
        {"braced", "year", "2020"},
        {"range", "year", "2020"},
        {"garbage", "year", "0"},
        {"both", "year", "1999"},
        // the months, predefined in any letter case, replaced by the file's own
        {"upper", "month", "March"},
        {"braced", "month", "March~1"},
        {"range", "month", "December"},
        {"later", "month", "Dec."},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(std::string(v.key) + " " + v.property);
        // Checked first, because at() throws for a key that is not there and the message would not
        // name it.
        ASSERT_EQ(byKey.count(v.key), 1u);
        EXPECT_EQ(graph.getProperty(v.property)->getNodeStringValue(byKey.at(v.key)), v.value);
    }
}

// The months give no warning on the way.
TEST(Rules, PredefinedMonthsGiveNoWarning) {
    // Catches what the process prints, the plug-in's output included, until the captured text is
    // fetched below. The result of the import does not matter here, and mode 2 keeps the layout
    // out of it.
    testing::internal::CaptureStdout();
    importFile(dataDir + "/rules.bib", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// --- failures ----------------------------------------------------------------------------------

TEST(Failures, ParseErrorInAuthorFieldCostsTheRestOfItsEntry) {
    const std::string path = dataDir + "/graphs/broken-author.bib";
    const Outcome outcome = importFile(path, 1);
    // The place: the line of the entry's author field. The entry keeps the fields before it,
    // and the construction goes on with the next entry.
    const std::string line =
        path + ":2: in the author list of entry second: more than 2 comas in name";
    // The same place and reason are expected twice: in the error stream behind a fixed prefix, and
    // in the notes as the example of their kind. Sharing one string keeps the two from drifting
    // apart.
    EXPECT_EQ(outcome.errorStream, "BibTeX file parsing error: " + line + "\n");
    // A broken author list is no failure of the import: the result is the one that a clean file
    // would give in this mode.
    EXPECT_EQ(outcome.result, layoutAvailable());
    EXPECT_EQ(dump(*outcome.graph), readText(dataDir + "/graphs/broken-author.both.expected"));
    EXPECT_EQ(outcome.notes, "error 1 entries cut short by an author list: " + line + "\n");
}

TEST(Failures, ErrorMessageStaysOneLine) {
    // The unexpected token spans two lines of the file; the message shows its line end as \n.
    const std::string path = dataDir + "/graphs/line-end-in-error.bib";
    const Outcome outcome = importFile(path, 2);
    EXPECT_EQ(outcome.errorStream,
              "BibTeX file parsing error: " + path + ":1:23: unexpected token: two\\nlines\n");
}

TEST(Failures, SyntaxErrorCostsItsCommand) {
    const std::string path = dataDir + "/graphs/syntax-error.bib";
    for (unsigned mode : {0u, 1u, 2u}) {
        SCOPED_TRACE(mode);
        const Outcome outcome = importFile(path, mode);
        // The unterminated last entry is reported at the end of the file, and kept with the
        // fields before it, as the entry before it is.
        const std::string line = path + ":3:1: unexpected end of file";
        // One error gives one line, in each of the three modes: the message must not depend on
        // what is built from the entries.
        EXPECT_EQ(outcome.errorStream, "BibTeX file parsing error: " + line + "\n");
        EXPECT_EQ(outcome.notes, "error 1 commands skipped after a syntax error: " + line + "\n");
        // The publications, or their authors when they are the only nodes.
        auto* label = outcome.graph->getLocalProperty<orv::StringProperty>("viewLabel");
        std::vector<std::string> labels;
        for (orv::node n : outcome.graph->nodes())
            labels.emplace_back(label->getNodeValue(n));
        // The labels are compared in node order. In mode 1 the publications come first and the
        // authors after them, which is the order in which the nodes are made.
        const std::vector<std::string> expected =
            mode == 0   ? std::vector<std::string>{"Ada Lovelace", "Alan Turing"}
            : mode == 1 ? std::vector<std::string>{"good", "bad", "Ada Lovelace", "Alan Turing"}
                        : std::vector<std::string>{"good", "bad"};
        EXPECT_EQ(labels, expected);
        EXPECT_EQ(outcome.result, mode == 2 || layoutAvailable());
    }
}

// Imports `path` with an address space of what the process uses now and 32 MB more; exits with
// 0 when the import failed for want of memory, with its reason as the progress error.
[[noreturn]] void importWithLittleMemory(const std::string& path) {
    // The limit holds for the rest of the process, so this function must run in a child process
    // and not in the test program itself.
    testsupport::limitAddressSpace(32u << 20);
    // Mode 2 makes no layout, so a failure here comes from reading the file or building the graph.
    const Outcome outcome = importFile(path, 2);
    // Leaves at once, without destructors of static objects or exit handlers, which could
    // themselves need memory under the limit. The status 3 stands for any outcome other than the
    // expected one and differs from the 0 that the test waits for.
    std::_Exit(!outcome.result && outcome.progressError == "Not enough memory to import " + path &&
                       outcome.errorStream.empty()
                   ? 0
                   : 3);
}

// Running out of memory is no syntax error: the import fails and says why.
TEST(Failures, OutOfMemoryFailsTheImport) {
#if ORVEL_TEST_SANITIZED
    // Skipping returns from the test, so the code below is still compiled in such a build but does
    // not run.
    GTEST_SKIP() << "an address space limit leaves the sanitizers no room";
#endif
    const fs::path path =
        fs::temp_directory_path() / ("importbibtex-huge-" + std::to_string(getpid()) + ".bib");
    // The title alone has 64 MB, twice the 32 MB of room that the child process gets, so the
    // import cannot hold it. The temporary stream is closed at the end of the statement, before
    // the child reads the file.
    std::ofstream(path, std::ios::binary)
        << "@misc{k, title = {" << std::string(64u << 20, 'x') << "}}\n";
    // Runs the function in a child process and compares its exit status, so the address space
    // limit does not reach the tests that follow.
    EXPECT_EXIT(importWithLittleMemory(path.string()), testing::ExitedWithCode(0), "");
    fs::remove(path);
}

TEST(Failures, NoFileToRead) {
    const fs::path missing = fs::path(dataDir) / "graphs" / "no-such-file.bib";
    const fs::path directory = fs::path(dataDir) / "graphs";
    orv::DataSet emptyName;
    emptyName.set("file::filename", std::string());
    orv::DataSet missingFile;
    missingFile.set("file::filename", missing.string());
    orv::DataSet aDirectory;
    aDirectory.set("file::filename", directory.string());
    // Holds a parameter but no file name. A data set without the name, one with an empty name and
    // no data set at all are expected to give the same message.
    orv::DataSet onlyMode;
    onlyMode.set("Nodes to import", orv::StringCollection("Authors;Authors & Publications"));
    // The data set is a pointer because having none is one of the cases; the objects it points to
    // are the locals above.
    const struct {
        const char* what;
        orv::DataSet* dataSet;
        bool withProgress;
        std::string error;
    } cases[] = {
        {"no data set", nullptr, true, "Filename is empty."},
        {"empty name", &emptyName, true, "Filename is empty."},
        {"no file name", &onlyMode, true, "Filename is empty."},
        {"no progress object", &emptyName, false, ""},
        {"missing file", &missingFile, true,
         "Cannot open file " + missing.string() + ": No such file or directory"},
        {"a directory", &aDirectory, true,
         "Cannot open file " + directory.string() + ": Is a directory"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = runImport(c.dataSet, c.withProgress);
        EXPECT_FALSE(outcome.result) << c.what;
        EXPECT_EQ(outcome.progressError, c.error) << c.what;
        // No property may be there either, so the import has to find out that it cannot read the
        // file before it prepares the graph. The caller's graph stays as it was.
        EXPECT_TRUE(outcome.graph->getLocalPropertyNames().empty()) << c.what;
        EXPECT_EQ(outcome.graph->numberOfNodes(), 0u) << c.what;
        EXPECT_EQ(outcome.errorStream, "") << c.what;
    }
}

TEST(Failures, GraphThatCannotTakeTheImport) {
    // A property that the mode writes, already there with another type, cannot hold the
    // import's values: the import fails instead of writing through a missing property.
    const struct {
        const char* what;
        unsigned mode;
        // A function and not a graph, because each import takes ownership of its graph and a
        // constant table could not give one away.
        std::function<std::unique_ptr<orv::Graph>()> graph;
        std::string error;
    } cases[] = {
        {"no graph", 0, [] { return std::unique_ptr<orv::Graph>(); }, "No graph to import into."},
        {"author names as numbers", 0,
         [] {
             // The name is taken by a property of numbers before the import asks for it as text.
             // Mode 0 writes author names, so this case needs a mode with authors; "viewShape"
             // below is checked in mode 2.
             auto graph = std::make_unique<orv::Graph>();
             graph->getLocalProperty<orv::IntegerProperty>("name");
             return graph;
         },
         R"(Cannot import into this graph: its property "name" has another type)"},
        {"shapes as text", 2,
         [] {
             auto graph = std::make_unique<orv::Graph>();
             graph->getLocalProperty<orv::StringProperty>("viewShape");
             return graph;
         },
         R"(Cannot import into this graph: its property "viewShape" has another type)"},
    };
    for (const auto& c : cases) {
        orv::DataSet dataSet;
        dataSet.set("file::filename", dataDir + "/graphs/library.bib");
        orv::StringCollection modes("Authors;Authors & Publications;Publications");
        modes.setCurrent(c.mode);
        dataSet.set("Nodes to import", modes);
        const Outcome outcome = runImport(&dataSet, true, c.graph());
        EXPECT_FALSE(outcome.result) << c.what;
        EXPECT_EQ(outcome.progressError, c.error) << c.what;
        EXPECT_EQ(outcome.errorStream, "") << c.what;
        // The first case has no graph to look into. In the others the conflict must be found
        // before the first node is added, so the graph is expected to be empty of nodes.
        if (outcome.graph != nullptr) {
            EXPECT_EQ(outcome.graph->numberOfNodes(), 0u) << c.what;
        }
    }
}

} // namespace

// --- samples of the services users take bibliographies from ------------------------------------

// services/ holds one small bibliography per service, written in that service's own export
// format (its keys, entry types, fields, escapes and quirks). Each must import, in every mode,
// without a parsing error and with every entry: all of them as publications, and those with
// co-authors as the edges of mode "Authors".
TEST(Services, EverySampleImportsEveryEntry) {
    // The second number counts the entries with at least two authors: just these leave edges in
    // mode 0, so it can be smaller than the number of entries. In dblp.bib it is 3 of 5.
    const struct {
        const char* file;
        std::size_t entries;
        std::size_t withCoAuthors;
    } samples[] = {
        {"acm.bib", 4, 3},           {"arxiv.bib", 4, 3},          {"crossref.bib", 4, 3},
        {"dblp.bib", 5, 3},          {"google-scholar.bib", 5, 3}, {"ieee-xplore.bib", 4, 3},
        {"inspire-hep.bib", 4, 2},   {"jabref.bib", 4, 3},         {"mendeley.bib", 4, 3},
        {"scopus.bib", 3, 2},        {"web-of-science.bib", 3, 3}, {"zotero-biblatex.bib", 5, 4},
        {"zotero-bibtex.bib", 4, 3},
    };
    std::set<std::string> listed;
    for (const auto& sample : samples) {
        listed.insert(sample.file);
        const std::string path = dataDir + "/services/" + sample.file;
        for (unsigned mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(std::string(sample.file) + " in mode " + std::to_string(mode));
            const Outcome outcome = importFile(path, mode);
            // Searches for the prefix of a parsing error and does not ask for an empty stream, so
            // other messages do not fail the sample.
            EXPECT_EQ(outcome.errorStream.find("BibTeX file parsing error"), std::string::npos)
                << outcome.errorStream;
            const orv::Graph& graph = *outcome.graph;
            const orv::PropertyInterface* key = graph.getProperty("key");
            ASSERT_NE(key, nullptr);
            // A set, because in mode 0 the edges of one entry repeat its key: four authors give
            // six edges but one key. Its size is therefore the number of entries that were found.
            std::set<std::string> keys;
            if (mode == 0) {
                for (orv::edge e : graph.edges())
                    keys.insert(key->getEdgeStringValue(e));
            } else {
                // In mode 1 the author nodes are among these and have an empty key, which must not
                // be counted as an entry.
                for (orv::node n : graph.nodes())
                    if (std::string k = key->getNodeStringValue(n); !k.empty())
                        keys.insert(k);
            }
            EXPECT_EQ(keys.size(), mode == 0 ? sample.withCoAuthors : sample.entries);
        }
    }
    // A sample added to the folder is listed here too.
    std::set<std::string> present;
    // Compares the folder with the table in both directions, so a sample without a row fails the
    // test as well as a row without its file.
    for (const auto& item : fs::directory_iterator(dataDir + "/services"))
        if (item.path().extension() == ".bib")
            present.insert(item.path().filename().string());
    EXPECT_EQ(present, listed);
}
