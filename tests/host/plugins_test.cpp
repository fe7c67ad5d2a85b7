// Tests of plug-in loading, the plug-in lister, and running algorithms through the graph.
#include <orvel/algorithm.h>
#include <orvel/error.h>
#include <orvel/importmodule.h>
#include <orvel/pluginloader.h>
#include <orvel/progress.h>
#include <orvel/properties.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

namespace {

// Checks the way from a directory of shared libraries to a plug-in at work. loadPlugins opens the
// libraries, PluginLister then finds the plug-ins they registered by name, and an import module or
// a graph algorithm is run through a context or through the graph. Registrations last for the
// whole process, so the directory's first load happens once, in firstLoad, and tests that need the
// plug-ins call it before anything else. This lets each of them run alone as well.
const std::string kDir = TEST_PLUGIN_DIR;

// An empty part is found in any text, so the successful row of the algorithm table puts no
// condition on the message.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Loads the test plug-in directory once per process, keeping the report and what was written
// on the error stream meanwhile.
struct FirstLoad {
    orv::PluginLoadReport report;
    std::string errors;
};
// The static is initialised by the lambda on the first call; later calls return the same object,
// so the report is always that of the first load.
const FirstLoad& firstLoad() {
    static const FirstLoad load = [] {
        std::ostringstream captured;
        orv::setErrorStream(&captured);
        FirstLoad result{orv::loadPlugins(kDir), ""};
        // Ends the redirection before the lambda returns: the stream was handed over by address
        // and is a local that is about to be destroyed.
        orv::setErrorStream(nullptr);
        result.errors = captured.str();
        return result;
    }();
    return load;
}

std::vector<std::string> fileNames(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& p : paths)
        names.push_back(std::filesystem::path(p).filename().string());
    return names;
}

TEST(PluginLoader, LoadsTheGoodLibrariesAndReportsTheBrokenOnes) {
    const auto& report = firstLoad().report;
    // A library counts as loaded even if its plug-ins were ignored: b-duplicate.so is listed
    // although both its names were already taken.
    EXPECT_EQ(fileNames(report.loaded), (std::vector<std::string>{"a-good.so", "b-duplicate.so"}));
    ASSERT_EQ(report.failures.size(), 2u);
    EXPECT_EQ(report.failures[0].path, kDir + "/c-unresolved.so");
    // The reason has to name the symbol that could not be resolved.
    EXPECT_TRUE(contains(report.failures[0].reason, "missingFunctionOfTheTests"))
        << report.failures[0].reason;
    EXPECT_EQ(report.failures[1].path, kDir + "/d-not-a-library.so");
    EXPECT_FALSE(report.failures[1].reason.empty());
}

TEST(PluginLoader, LoadingADirectoryAgainLoadsNothingNew) {
    // Makes sure that the load below is a repeated one, also when this test runs alone.
    firstLoad();
    const orv::PluginLoadReport again = orv::loadPlugins(kDir);
    EXPECT_TRUE(again.loaded.empty());
    EXPECT_EQ(again.failures.size(), 2u); // broken libraries are still reported
}

TEST(PluginLoader, AnUnreadableDirectoryIsOneFailure) {
    const orv::PluginLoadReport report = orv::loadPlugins(kDir + "/absent");
    ASSERT_EQ(report.failures.size(), 1u);
    // The failure carries the path of the directory itself, as there is no library to name.
    EXPECT_EQ(report.failures[0].path, kDir + "/absent");
    EXPECT_TRUE(report.loaded.empty());
}

TEST(PluginLister, RegisteredPluginsAreFoundByName) {
    firstLoad();
    ASSERT_TRUE(orv::PluginLister::pluginExists("Test Import"));
    // The first library to register the name stays its owner, though b-duplicate.so offers it too.
    EXPECT_EQ(orv::PluginLister::pluginLibrary("Test Import"), kDir + "/a-good.so");
    // Names are compared with their case: "import" is not "Import".
    EXPECT_FALSE(orv::PluginLister::pluginExists("Test import"));
    EXPECT_EQ(orv::PluginLister::availablePlugins(orv::IMPORT_CATEGORY),
              std::vector<std::string>{"Test Import"});
    EXPECT_EQ(orv::PluginLister::availablePlugins(orv::LAYOUT_ALGORITHM_CATEGORY),
              std::vector<std::string>{"Test Layout"});
    EXPECT_EQ(orv::PluginLister::availablePlugins(),
              (std::vector<std::string>{"Test Import", "Test Layout"}));

    const orv::Plugin& info = orv::PluginLister::pluginInformation("Test Import");
    EXPECT_EQ(info.category(), "Import");
    EXPECT_EQ(info.icon(), ":/orvel/gui/icons/32/plugin_import_export.png");
    EXPECT_EQ(info.major(), "2");
    EXPECT_EQ(info.minor(), "5");
    EXPECT_EQ(info.orvelRelease(), orv::ORVEL_RELEASE);
    EXPECT_EQ(info.getParameters().size(), 3u);
    // The two look-ups treat an unknown name differently: pluginInformation throws,
    // getPluginObject returns null.
    EXPECT_THROW(orv::PluginLister::pluginInformation("absent"), std::out_of_range);
    EXPECT_EQ(orv::PluginLister::getPluginObject("absent", nullptr), nullptr);
}

TEST(PluginLister, ASecondPluginOfTheSameNameIsReportedAndIgnored) {
    const std::string& errors = firstLoad().errors;
    EXPECT_TRUE(contains(errors, "\"Test Import\" of " + kDir + "/b-duplicate.so ignored"))
        << errors;
    EXPECT_TRUE(contains(errors, "\"Test Layout\" of " + kDir + "/b-duplicate.so ignored"));
}

TEST(ImportModule, TakesGraphDataAndProgressFromItsContext) {
    firstLoad();
    orv::Graph graph;
    orv::DataSet data;
    orv::PluginProgress progress;
    // The defaults go in first, so that they cannot overwrite the file name set next.
    orv::PluginLister::pluginInformation("Test Import").getParameters().buildDefaultDataSet(data);
    data.set("file::filename", "in.test");
    // The context is built from the addresses of these three locals. They are declared before the
    // plug-in and so are destroyed after it.
    orv::AlgorithmContext context(&graph, &data, &progress);
    // The caller owns the object it gets; the import pointer below only borrows it.
    std::unique_ptr<orv::Plugin> plugin(
        orv::PluginLister::getPluginObject("Test Import", &context));
    auto* import = dynamic_cast<orv::ImportModule*>(plugin.get());
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->fileExtensions(), std::list<std::string>{"test"});
    EXPECT_EQ(import->getGroup(), "Import");
    ASSERT_TRUE(import->importGraph());
    EXPECT_EQ(graph.numberOfNodes(), 3u);
    EXPECT_EQ(graph.numberOfEdges(), 2u);
    // The file name in the label shows that the module read the data set of its context.
    EXPECT_EQ(graph.getProperty("label")->getNodeStringValue(orv::node(0)), "in.test");
}

// applyPropertyAlgorithm: each row names the algorithm, the result property and whether it runs.
struct AlgorithmCase {
    const char* algorithm;
    const char* resultType; // "layout" or "int"
    bool succeeds;
    const char* messagePart;
};

// Binds the table to the test below, which runs once per row with a new graph.
class ApplyAlgorithm : public ::testing::TestWithParam<AlgorithmCase> {};

TEST_P(ApplyAlgorithm, RunsOnlyALoadedAlgorithmIntoAPropertyItComputes) {
    firstLoad();
    const AlgorithmCase& c = GetParam();
    orv::Graph graph;
    graph.addNode();
    graph.addNode();
    // Both kinds of property use the name "viewLayout", which works because only one is made in
    // each graph. The cast gives the two branches a common type, the base pointer.
    orv::PropertyInterface* result =
        std::string(c.resultType) == "layout"
            ? static_cast<orv::PropertyInterface*>(
                  graph.getLocalProperty<orv::LayoutProperty>("viewLayout"))
            : graph.getLocalProperty<orv::IntegerProperty>("viewLayout");
    std::string message;
    orv::PluginProgress progress;
    EXPECT_EQ(graph.applyPropertyAlgorithm(c.algorithm, result, message, &progress, nullptr),
              c.succeeds);
    EXPECT_TRUE(contains(message, c.messagePart)) << message;
}

// The refusals go from the name to the result: unknown plug-in, plug-in of another kind, then a
// property of the wrong type. The last row differs from the third only in that type.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyAlgorithm,
    ::testing::Values(
        AlgorithmCase{"FM^3 (OGDF)", "layout", false, "no algorithm named \"FM^3 (OGDF)\""},
        AlgorithmCase{"Test Import", "layout", false, "not an algorithm"},
        AlgorithmCase{"Test Layout", "int", false, "cannot store its result in the int property"},
        AlgorithmCase{"Test Layout", "layout", true, ""}));

TEST(ApplyAlgorithm, TheAlgorithmGetsItsDefaultsAndTheGivenValues) {
    firstLoad();
    orv::Graph graph;
    std::vector<orv::node> nodes;
    graph.addNodes(3, nodes);
    auto* layout = graph.getLocalProperty<orv::LayoutProperty>("viewLayout");
    std::string message;
    ASSERT_TRUE(graph.applyPropertyAlgorithm("Test Layout", layout, message));
    EXPECT_EQ(layout->getNodeValue(nodes[2]), (orv::Coord{3, 0, 0})); // default spacing 1.5

    orv::DataSet data;
    // Written as 10.0 because a DataSet keeps the exact type: a plain 10 would be held as an int,
    // which a double variable does not receive.
    data.set("spacing", 10.0);
    ASSERT_TRUE(graph.applyPropertyAlgorithm("Test Layout", layout, message, nullptr, &data));
    // The third node lies two spacings from the origin: 2 * 10 = 20, as 2 * 1.5 gave 3 above.
    EXPECT_EQ(layout->getNodeValue(nodes[2]), (orv::Coord{20, 0, 0}));
}

TEST(ApplyAlgorithm, AResultOfAnotherGraphIsRefused) {
    firstLoad();
    // Algorithm, property name and type are those of a successful run; only the owner of the
    // property differs.
    orv::Graph graph, other;
    std::string message;
    EXPECT_FALSE(graph.applyPropertyAlgorithm(
        "Test Layout", other.getLocalProperty<orv::LayoutProperty>("viewLayout"), message));
    EXPECT_TRUE(contains(message, "must be a property of the graph")) << message;
}

} // namespace
