// The data writers' costs that grow with the graph, each as a ratio in one run:
//   - failing on a full disk (/dev/full behind a link): the time to fail against the time to
//     write the same graph to /dev/null, at several sizes; a writer that goes on after the first
//     failed write shows a ratio that grows with the graph (libxml2 did: a full disk took
//     minutes to fail on 200,000 entries);
//   - the heap a writer holds at its peak against the size of the file it writes: a writer that
//     builds its document first holds several times the file (the JSON writer did: 900 MB for
//     the 131 MB JSON of 200,000 entries).
// The graphs are synthetic co-author graphs: N nodes with a name, 3 N edges with a key, a type
// and a year. This program replaces operator new to follow the heap.
#include <orvel/export.h>
#include <orvel/graph.h>
#include <orvel/properties.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

namespace {

std::atomic<std::size_t> heapNow{0}, heapPeak{0};

void* allocate(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    const std::size_t now = heapNow += malloc_usable_size(p);
    for (std::size_t peak = heapPeak; now > peak && !heapPeak.compare_exchange_weak(peak, now);)
        ;
    return p;
}

void release(void* p) {
    if (p != nullptr) {
        heapNow -= malloc_usable_size(p);
        std::free(p);
    }
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}

namespace {

namespace fs = std::filesystem;

const char* const kFormats[] = {".graphml", ".gexf", ".json"};

// The co-author graph of `nodes` authors, made on first use.
const orv::Graph& coauthors(int nodes) {
    static std::map<int, std::unique_ptr<orv::Graph>> graphs;
    std::unique_ptr<orv::Graph>& graph = graphs[nodes];
    if (!graph) {
        graph = std::make_unique<orv::Graph>();
        std::vector<orv::node> added;
        graph->addNodes(nodes, added);
        auto* name = graph->getLocalProperty<orv::StringProperty>("name");
        auto* key = graph->getLocalProperty<orv::StringProperty>("key");
        auto* type = graph->getLocalProperty<orv::StringProperty>("type");
        auto* year = graph->getLocalProperty<orv::IntegerProperty>("year");
        std::uint64_t random = 88172645463325252u;
        const auto next = [&random] {
            random ^= random << 13;
            random ^= random >> 7;
            random ^= random << 17;
            return random;
        };
        for (int i = 0; i < nodes; ++i)
            name->setNodeValue(added[i], "Author Number " + std::to_string(i));
        for (int i = 0; i < 3 * nodes; ++i) {
            const orv::edge e =
                graph->addEdge(added[next() % added.size()], added[next() % added.size()]);
            key->setEdgeValue(e, "key" + std::to_string(i / 2));
            type->setEdgeValue(e, i % 3 ? "article" : "inproceedings");
            year->setEdgeValue(e, 1990 + static_cast<int>(next() % 35));
        }
    }
    return *graph;
}

// A folder of this run, with links to the devices.
const fs::path& folder() {
    static const fs::path dir = [] {
        fs::path d =
            fs::temp_directory_path() / ("orvel-writers-bench-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

fs::path linkTo(const char* device, const std::string& extension) {
    const fs::path link = folder() / (fs::path(device).filename().string() + extension);
    if (!fs::is_symlink(link))
        fs::create_symlink(device, link);
    return link;
}

// Seconds per write of the graph of `nodes` authors to `path`, and whether it succeeded.
double secondsToWrite(const orv::Graph& graph, const fs::path& path, bool& written) {
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    written = orv::exportGraph(graph, path.string(), {}, error);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Full disk: the time to fail over the time to write.
void BM_FullDisk(benchmark::State& state) {
    const std::string extension = kFormats[state.range(0)];
    const int nodes = static_cast<int>(state.range(1));
    state.SetLabel(extension);
    const orv::Graph& graph = coauthors(nodes);
    double failing = 0, writing = 0;
    for (auto _ : state) {
        bool written = true;
        failing += secondsToWrite(graph, linkTo("/dev/full", extension), written);
        if (written) {
            state.SkipWithError("a write to /dev/full succeeded");
            return;
        }
        writing += secondsToWrite(graph, linkTo("/dev/null", extension), written);
        if (!written) {
            state.SkipWithError("a write to /dev/null failed");
            return;
        }
    }
    state.counters["fail/write"] = failing / writing;
    state.counters["elements"] = graph.numberOfNodes() + graph.numberOfEdges();
}
BENCHMARK(BM_FullDisk)
    ->ArgsProduct({{0, 1, 2}, {2000, 8000, 32000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The heap at the writer's peak over the size of its file.
void BM_PeakHeap(benchmark::State& state) {
    const std::string extension = kFormats[state.range(0)];
    state.SetLabel(extension);
    const orv::Graph& graph = coauthors(static_cast<int>(state.range(1)));
    const fs::path path = folder() / ("graph" + extension);
    std::size_t before = 0, peak = 0;
    for (auto _ : state) {
        before = heapNow;
        heapPeak = before;
        bool written = false;
        secondsToWrite(graph, path, written);
        if (!written) {
            state.SkipWithError("the write failed");
            return;
        }
        peak = heapPeak - before;
    }
    const double size = static_cast<double>(fs::file_size(path));
    state.counters["file MB"] = size / 1e6;
    state.counters["heap MB"] = static_cast<double>(peak) / 1e6;
    state.counters["heap/file"] = static_cast<double>(peak) / size;
}
BENCHMARK(BM_PeakHeap)
    ->ArgsProduct({{0, 1, 2}, {32000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(folder(), ec);
    std::printf("\nTargets: fail/write at most 1 at every size (a full disk fails no slower than "
                "a write succeeds); heap/file at most 1\n");
    return 0;
}
