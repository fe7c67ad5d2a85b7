// Running out of memory while a graph is written: for every format and wherever the allocation
// that fails happens, the file is reported as not written, with the reason, and neither a
// temporary file nor a spoilt destination stays. The test program replaces operator new, so that
// the allocation of its choice fails (failingnew.cpp).
#include <orvel/export.h>
#include <orvel/graph.h>
#include <orvel/properties.h>

#include <failingnew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes `graph` a small graph with a value of every kind: strings, integers, a list, a layout.
void fillSample(orv::Graph& graph) {
    const orv::node a = graph.addNode(), b = graph.addNode(), c = graph.addNode();
    const orv::edge ab = graph.addEdge(a, b), ab2 = graph.addEdge(a, b);
    graph.addEdge(b, c);
    auto* name = graph.getLocalProperty<orv::StringProperty>("name");
    name->setNodeValue(a, "Chlo\xe9 Dufresne");
    name->setNodeValue(b, "Thomas <Brunner> & co");
    graph.getLocalProperty<orv::IntegerProperty>("year")->setEdgeValue(ab, 2021);
    graph.getLocalProperty<orv::IntegerProperty>("year")->setEdgeValue(ab2, 2019);
    graph.getLocalProperty<orv::StringProperty>("key")->setEdgeValue(ab, "dufresne21");
    graph.getLocalProperty<orv::StringVectorProperty>("teams")->setNodeValue(
        a, {"DONNEES", "RESEAUX"});
    auto* layout = graph.getLocalProperty<orv::LayoutProperty>("viewLayout");
    layout->setNodeValue(a, {0, 0, 0});
    layout->setNodeValue(b, {10, 5, 0});
    layout->setNodeValue(c, {3, 12, 0});
}

TEST(OutOfMemory, EveryWriterFailsWithTheReasonAndLeavesTheOldFile) {
    const fs::path dir =
        fs::temp_directory_path() / ("orvel-memory-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    orv::Graph graph;
    fillSample(graph);
    for (bool merge : {false, true}) {
        orv::ExportOptions options;
        options.mergeParallelEdges = merge;
        for (const orv::ExportFormat& format : orv::exportFormats()) {
            const fs::path path = dir / (std::string("graph") + format.extension);
            const std::string target = path.string();
            std::string error;
            // The allocations of a write that succeeds; the one that fails is each of them.
            testsupport::failAfter(1L << 40);
            ASSERT_TRUE(orv::exportGraph(graph, target, options, error)) << error;
            const long used = (1L << 40) - testsupport::allocationsLeft();
            testsupport::failAfter(-1);
            const std::string written = slurp(path);
            // Every allocation of the small writers; evenly spread ones of the larger.
            const long step = std::max(1L, used / 400);
            for (long failing = 0; failing < used; failing += step) {
                std::ofstream(path) << "the old file";
                testsupport::failAfter(failing);
                const bool ok = orv::exportGraph(graph, target, options, error);
                testsupport::failAfter(-1);
                const std::string at = std::string(format.extension) + ", allocation " +
                                       std::to_string(failing) + " of " + std::to_string(used);
                if (ok) {
                    // An allocation whose failure the writer could do without.
                    EXPECT_EQ(slurp(path), written) << at;
                } else {
                    EXPECT_EQ(error, "cannot write \"" + target + "\": Cannot allocate memory")
                        << at;
                    EXPECT_EQ(slurp(path), "the old file") << at;
                }
                std::size_t files = 0;
                for (const auto& entry : fs::directory_iterator(dir))
                    files += entry.path() != path;
                EXPECT_EQ(files, 0u) << at;
                if (testing::Test::HasFailure())
                    break;
            }
            fs::remove(path);
        }
    }
    fs::remove_all(dir);
}

} // namespace
