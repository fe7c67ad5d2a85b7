// The pictures of a large co-author graph: the time to write the SVG map and the PNG, and the
// size of each file, against writing the same graph as GraphML (every node and edge with its
// properties) in the same run. The graph is imported once, with its layout, from the
// bibliography of make-bib.py with 200000 entries. Other pictures of the same graph (the
// interactive page) are measured the same way: one benchmark each, named in `kFormats`.
#include <benchdata.h>

#include <orvel/export.h>
#include <orvel/graph.h>
#include <orvel/importmodule.h>
#include <orvel/parameters.h>
#include <orvel/plugin.h>
#include <orvel/pluginloader.h>
#include <orvel/progress.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int entryCount = 200000;
// The extensions measured; the first is the peer the others are compared with.
const char* const kFormats[] = {".graphml", ".svg", ".png"};

// The co-author graph of the bibliography, laid out, imported on first use. The reader's lines
// about tolerated oddities of the file go to /dev/null meanwhile.
const orv::Graph& coauthors() {
    static const std::unique_ptr<orv::Graph> graph = [] {
        orv::loadPlugins(ORVEL_PLUGIN_DIR);
        auto g = std::make_unique<orv::Graph>();
        orv::DataSet dataSet;
        dataSet.set("file::filename", bench::bibliography(entryCount).string());
        orv::PluginProgress progress;
        orv::AlgorithmContext context(g.get(), &dataSet, &progress);
        std::unique_ptr<orv::Plugin> plugin(orv::PluginLister::getPluginObject("BibTeX", &context));
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO), null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        const bool ok = plugin && static_cast<orv::ImportModule*>(plugin.get())->importGraph();
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(null);
        close(saved);
        if (!ok || !g->existLocalProperty("viewLayout")) {
            std::cerr << "the import with its layout failed: " << progress.getError() << '\n';
            std::exit(1);
        }
        return g;
    }();
    return *graph;
}

fs::path outputPath(const std::string& extension) {
    return bench::bibliography(entryCount).parent_path() / ("picture-bench" + extension);
}

std::map<std::string, double>& secondsPerRun() {
    static std::map<std::string, double> seconds;
    return seconds;
}

void BM_Write(benchmark::State& state) {
    const std::string extension = kFormats[state.range(0)];
    state.SetLabel(extension);
    const orv::Graph& graph = coauthors();
    const std::string path = outputPath(extension).string();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::string error;
        if (!orv::exportGraph(graph, path, {}, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    secondsPerRun()[extension] = elapsed.count() / static_cast<double>(state.iterations());
    state.counters["MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
    state.counters["nodes"] = graph.numberOfNodes();
    state.counters["edges"] = graph.numberOfEdges();
}
BENCHMARK(BM_Write)
    ->DenseRange(0, std::size(kFormats) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    coauthors(); // before the clock runs
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const orv::Graph& graph = coauthors();
    std::printf("\nGraph: %u authors, %u edges, from %s\n", graph.numberOfNodes(),
                graph.numberOfEdges(), bench::bibliography(entryCount).c_str());
    const auto& seconds = secondsPerRun();
    const auto peer = seconds.find(kFormats[0]);
    for (const char* extension : kFormats) {
        const auto it = seconds.find(extension);
        if (it == seconds.end())
            continue;
        const fs::path path = outputPath(extension);
        std::printf("  %-9s %6.2f s  %7.1f MB", extension, it->second,
                    fs::exists(path) ? static_cast<double>(fs::file_size(path)) / 1e6 : 0.0);
        if (peer != seconds.end() && it != peer)
            std::printf("  %.2f x the time of %s", it->second / peer->second, kFormats[0]);
        std::printf("\n");
    }
    std::printf("Targets: .svg at most 3 s and 25 MB\n");
    return 0;
}
