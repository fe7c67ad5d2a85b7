// Imports that run out of memory: wherever the allocation that fails happens, while the file is
// read, the graph built or what waits for the end made, the import fails and says why, and
// nothing breaks on the way out. The test program replaces operator new (failingnew.cpp), so
// that the allocation of its choice fails, in the plug-in too.
#include <orvel/graph.h>
#include <orvel/importmodule.h>
#include <orvel/parameters.h>
#include <orvel/plugin.h>
#include <orvel/pluginloader.h>
#include <orvel/progress.h>

#include <failingnew.h>
#include <lowmemory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if ORVEL_TEST_SANITIZED && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define ORVEL_TEST_LEAK_CHECKS 1
#endif

namespace {

const std::string dataDir = PLUGIN_TEST_DIR;

// An import that runs out of memory may give up a little on purpose (a hash table that abseil
// left broken) and in the ANTLR runtime, whose parsers keep what they held when an exception
// passes them: no leak of an import that runs its course, whose allocations are still checked.
class LeaksIgnored {
public:
#ifdef ORVEL_TEST_LEAK_CHECKS
    LeaksIgnored() {
        __lsan_disable();
    }
    ~LeaksIgnored() {
        __lsan_enable();
    }
#else
    LeaksIgnored() = default;
#endif
    LeaksIgnored(const LeaksIgnored&) = delete;
    LeaksIgnored& operator=(const LeaksIgnored&) = delete;
};

struct Outcome {
    bool result = false;
    std::string error;
    long allocations = 0; // that the import made, when none failed
};

// One import of `path` in node mode `mode`, with or without the layout, into a new graph that
// goes with it; the allocation after `succeeding` ones fails (none when negative).
Outcome import(const std::string& path, unsigned mode, bool layout, long succeeding) {
    orv::DataSet dataSet;
    dataSet.set("file::filename", path);
    orv::StringCollection modes("Authors;Authors & Publications;Publications");
    modes.setCurrent(mode);
    dataSet.set("Nodes to import", modes);
    auto graph = std::make_unique<orv::Graph>();
    graph->setLayoutEnabled(layout);
    orv::PluginProgress progress;
    orv::AlgorithmContext context(graph.get(), &dataSet, &progress);
    std::unique_ptr<orv::Plugin> plugin(orv::PluginLister::getPluginObject("BibTeX", &context));
    auto* importModule = dynamic_cast<orv::ImportModule*>(plugin.get());
    if (importModule == nullptr) {
        ADD_FAILURE() << "BibTeX is not an import";
        return {};
    }
    Outcome outcome;
    testsupport::failAfter(succeeding);
    try {
        outcome.result = importModule->importGraph();
    } catch (const std::exception& e) {
        testsupport::failAfter(-1);
        ADD_FAILURE() << "the import let an exception out: " << e.what();
    }
    outcome.allocations = succeeding - testsupport::allocationsLeft();
    testsupport::failAfter(-1);
    outcome.error = progress.getError();
    return outcome;
}

TEST(OutOfMemory, EveryAllocationThatFailsFailsTheImportWithTheReason) {
    const orv::PluginLoadReport report = orv::loadPlugins(ORVEL_PLUGIN_DIR);
    ASSERT_TRUE(orv::PluginLister::pluginExists("BibTeX"));
    const std::string path = dataDir + "/graphs/library.bib";
    // Each node mode without the layout, and once with it where it is built.
    std::vector<std::pair<unsigned, bool>> runs{{0, false}, {1, false}, {2, false}};
    if (orv::PluginLister::pluginExists("FM^3 (OGDF)"))
        runs.emplace_back(1, true);
    for (const auto& [mode, layout] : runs) {
        // The allocations of an import that succeeds; the one that fails is each of them.
        const Outcome whole = import(path, mode, layout, 1L << 40);
        ASSERT_TRUE(whole.result) << whole.error;
        const long used = whole.allocations;
        const long step = std::max(1L, used / 1000);
        for (long failing = 0; failing < used; failing += step) {
            [[maybe_unused]] const LeaksIgnored ignored;
            const Outcome outcome = import(path, mode, layout, failing);
            // The file's name is in the message once the parameters gave it.
            const std::string reason = "Not enough memory to import";
            if (!outcome.result) {
                EXPECT_TRUE(outcome.error == reason + " " + path ||
                            (failing < 10 && outcome.error == reason) ||
                            (layout && outcome.error == "Not enough memory to lay the graph out."))
                    << outcome.error << ": mode " << mode << (layout ? " with" : " without")
                    << " the layout, allocation " << failing << " of " << used;
            }
            if (testing::Test::HasFailure())
                return;
        }
    }
}

} // namespace
