// The import without its layout, timed in each node mode on the bibliography of make-bib.py with
// 200000 entries: reading and construction together, construction alone, and the whole import
// through the host in mode "Publications" (which runs no layout). The peer, when btparse is
// available, reads the same file, splits every author list and builds a co-author table: the
// job of mode "Authors" done with the C library a user would pick instead. Peak memory is
// measured for each job in a child process of its own, so that one job's peak does not hide
// another's.
#include "graphbuilder.h"

#include <benchdata.h>

#include <base.h>
#include <file.h>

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
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#ifdef HAVE_BTPARSE
extern "C" {
#include <btparse.h>
}
#endif

namespace fs = std::filesystem;

namespace {

constexpr int entryCount = 200000;
const char* const modeNames[] = {"Authors", "Authors & Publications", "Publications"};

// The readers print a line for each tolerated oddity of the file (ours on standard output,
// btparse on standard error); the benchmark's own output stays readable when those lines go
// elsewhere while a reader runs.
class Quiet {
public:
    explicit Quiet(int fd = STDOUT_FILENO) : fd_(fd), saved_(dup(fd)) {
        flush();
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, fd_);
        close(null);
    }
    ~Quiet() {
        flush();
        dup2(saved_, fd_);
        close(saved_);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    static void flush() {
        std::fflush(stdout);
        std::fflush(stderr);
        std::cout.flush();
    }
    int fd_;
    int saved_;
};

// What one import without layout builds.
struct Built {
    unsigned nodes = 0, edges = 0;
};

Built readAndBuild(unsigned mode) {
    orv::Graph graph;
    importbibtex::GraphBuilder builder(graph, mode);
    {
        qenbib::File file;
        Quiet quiet;
        file.readFromFile(bench::bibliography(entryCount).string(), 0);
        builder.build(file);
    }
    builder.finish();
    return {graph.numberOfNodes(), graph.numberOfEdges()};
}

// The file read once for the construction benchmarks.
const qenbib::File& parsedBibliography() {
    static const auto file = [] {
        auto parsed = std::make_unique<qenbib::File>();
        Quiet quiet;
        parsed->readFromFile(bench::bibliography(entryCount).string(), 0);
        return parsed;
    }();
    return *file;
}

#ifdef HAVE_BTPARSE
// The peer: btparse reads every entry, splits its author list into names, and a hash table
// keyed by "initials last" gives each author an id; one pair per co-author pair is kept.
Built btparseCoauthors() {
    const std::string path = bench::bibliography(entryCount).string();
    bt_initialize();
    bt_set_stringopts(BTE_REGULAR, BTO_FULL);
    std::unordered_map<std::string, int> ids;
    std::vector<std::pair<int, int>> pairs;
    FILE* input = std::fopen(path.c_str(), "r");
    if (input == nullptr)
        return {};
    boolean status;
    char* fileName = const_cast<char*>(path.c_str());
    while (AST* entry = bt_parse_entry(input, fileName, 0, &status)) {
        if (bt_entry_metatype(entry) == BTE_REGULAR) {
            char* name = nullptr;
            AST* field = nullptr;
            while ((field = bt_next_field(entry, field, &name))) {
                if (std::strcmp(name, "author") != 0)
                    continue;
                char* text = bt_get_text(field);
                if (text == nullptr)
                    continue;
                bt_stringlist* list = bt_split_list(text, const_cast<char*>("and"), fileName, 0,
                                                    const_cast<char*>("name"));
                std::vector<int> authors;
                for (int k = 0; list != nullptr && k < list->num_items; ++k) {
                    if (list->items[k] == nullptr)
                        continue;
                    bt_name* parts = bt_split_name(list->items[k], fileName, 0, k);
                    std::string key;
                    for (int t = 0; t < parts->part_len[BTN_FIRST]; ++t) {
                        key += parts->parts[BTN_FIRST][t][0];
                        key += ". ";
                    }
                    for (int t = 0; t < parts->part_len[BTN_LAST]; ++t) {
                        if (t != 0)
                            key += ' ';
                        key += parts->parts[BTN_LAST][t];
                    }
                    authors.push_back(
                        ids.try_emplace(key, static_cast<int>(ids.size())).first->second);
                    bt_free_name(parts);
                }
                for (std::size_t a = 0; a < authors.size(); ++a)
                    for (std::size_t b = a + 1; b < authors.size(); ++b)
                        pairs.emplace_back(authors[a], authors[b]);
                if (list != nullptr)
                    bt_free_list(list);
                std::free(text);
            }
        }
        bt_free_ast(entry);
    }
    std::fclose(input);
    bt_cleanup();
    return {static_cast<unsigned>(ids.size()), static_cast<unsigned>(pairs.size())};
}
#endif

// Seconds per iteration of each benchmark, for the ratios printed at the end.
std::map<std::string, double>& secondsPerRun() {
    static std::map<std::string, double> seconds;
    return seconds;
}

// Runs `job` once per iteration, recording its mean time under `name` and the graph size.
void timeJob(benchmark::State& state, const std::string& name, const std::function<Built()>& job) {
    Built built;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        built = job();
        benchmark::DoNotOptimize(built);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    secondsPerRun()[name] = elapsed.count() / static_cast<double>(state.iterations());
    const double megabytes =
        static_cast<double>(fs::file_size(bench::bibliography(entryCount))) / 1e6;
    state.counters["MB/s"] = benchmark::Counter(megabytes * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.counters["nodes"] = built.nodes;
    state.counters["edges"] = built.edges;
}

void BM_ReadAndBuild(benchmark::State& state) {
    const auto mode = static_cast<unsigned>(state.range(0));
    state.SetLabel(modeNames[mode]);
    timeJob(state, "read+build " + std::to_string(mode), [mode] { return readAndBuild(mode); });
}
BENCHMARK(BM_ReadAndBuild)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Construction(benchmark::State& state) {
    const auto mode = static_cast<unsigned>(state.range(0));
    state.SetLabel(modeNames[mode]);
    const qenbib::File& file = parsedBibliography();
    timeJob(state, "build " + std::to_string(mode), [&file, mode] {
        orv::Graph graph;
        importbibtex::GraphBuilder builder(graph, mode);
        builder.build(file);
        builder.finish();
        return Built{graph.numberOfNodes(), graph.numberOfEdges()};
    });
}
BENCHMARK(BM_Construction)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The import as the host runs it, in the one mode without layout.
void BM_HostImportPublications(benchmark::State& state) {
    orv::loadPlugins(ORVEL_PLUGIN_DIR);
    if (!orv::PluginLister::pluginExists("BibTeX")) {
        state.SkipWithError("the plug-in BibTeX is not in " ORVEL_PLUGIN_DIR);
        return;
    }
    timeJob(state, "host import 2", [] {
        orv::Graph graph;
        orv::DataSet dataSet;
        dataSet.set("file::filename", bench::bibliography(entryCount).string());
        orv::StringCollection modes("Authors;Authors & Publications;Publications");
        modes.setCurrent(2u);
        dataSet.set("Nodes to import", modes);
        orv::PluginProgress progress;
        orv::AlgorithmContext context(&graph, &dataSet, &progress);
        std::unique_ptr<orv::Plugin> plugin(orv::PluginLister::getPluginObject("BibTeX", &context));
        Quiet quiet;
        static_cast<orv::ImportModule*>(plugin.get())->importGraph();
        return Built{graph.numberOfNodes(), graph.numberOfEdges()};
    });
}
BENCHMARK(BM_HostImportPublications)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#ifdef HAVE_BTPARSE
void BM_PeerBtparseCoauthors(benchmark::State& state) {
    timeJob(state, "btparse co-authors", [] {
        Quiet quiet(STDERR_FILENO);
        return btparseCoauthors();
    });
}
BENCHMARK(BM_PeerBtparseCoauthors)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

// Peak resident memory of `job` run alone in a child process, in MB (10^6 bytes, as the file
// size).
double childPeakMegabytes(const std::function<void()>& job) {
    std::cout.flush();
    const pid_t child = fork();
    if (child == 0) {
        job();
        std::_Exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
        return -1;
    return bench::peakMegabytes(usage);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const double megabytes =
        static_cast<double>(fs::file_size(bench::bibliography(entryCount))) / 1e6;

    // Peaks first, while this process holds nothing that a child would inherit.
    double peaks[3];
    for (unsigned mode = 0; mode < 3; ++mode)
        peaks[mode] = childPeakMegabytes([mode] { readAndBuild(mode); });
#ifdef HAVE_BTPARSE
    const double peerPeak = childPeakMegabytes([] {
        Quiet quiet(STDERR_FILENO);
        btparseCoauthors();
    });
#endif

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nBibliography: %s, %.1f MB, %d entries\n",
                bench::bibliography(entryCount).c_str(), megabytes, entryCount);
    std::printf("Peak memory, each job alone in a process:\n");
    for (unsigned mode = 0; mode < 3; ++mode)
        std::printf("  read+build %-24s %8.1f MB\n", modeNames[mode], peaks[mode]);
#ifdef HAVE_BTPARSE
    std::printf("  btparse co-authors (peer)         %8.1f MB\n", peerPeak);
#endif
    std::printf("Peak memory of read+build \"Authors\" / file size: %.2f (target at most 3)\n",
                peaks[0] / megabytes);
    const auto& seconds = secondsPerRun();
    const auto peer = seconds.find("btparse co-authors");
    const auto authors = seconds.find("read+build 0");
    if (peer != seconds.end() && authors != seconds.end())
        std::printf("Time of read+build \"Authors\" / btparse co-authors: %.2f\n",
                    authors->second / peer->second);
    return 0;
}
