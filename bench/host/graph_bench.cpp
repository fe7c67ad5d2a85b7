// Building a large graph with the host library against filling plain std::vectors with the same
// values, in one run: 1,000,000 nodes, 5,000,000 edges, an integer and a string property set on
// every node. Prints the time ratio graph / vectors, which should stay at most 3.
#include <orvel/properties.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned kNodes = 1'000'000;
constexpr unsigned kEdges = 5'000'000;

// The values both sides store, made once outside the timed region.
struct Input {
    // sources[i] and targets[i] are the ends of edge i; numbers and labels are indexed by node id.
    std::vector<unsigned> sources, targets;
    std::vector<int> numbers;
    std::vector<std::string> labels;
};

const Input& input() {
    static const Input in = [] {
        Input in;
        // The seed is fixed, so every run gets the same values; it must not be zero, because
        // xorshift maps zero to zero.
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        auto next = [&state] { // xorshift64: cheap, deterministic
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        };
        in.sources.reserve(kEdges);
        in.targets.reserve(kEdges);
        for (unsigned i = 0; i < kEdges; ++i) {
            // Both ends are drawn independently from 0 to kNodes - 1, so self-loops and parallel
            // edges can occur.
            in.sources.push_back(unsigned(next() % kNodes));
            in.targets.push_back(unsigned(next() % kNodes));
        }
        for (unsigned i = 0; i < kNodes; ++i) {
            in.numbers.push_back(int(next() % 3000));
            in.labels.push_back("author " + std::to_string(i));
        }
        return in;
    }();
    return in;
}

// Each iteration builds a fresh graph and also destroys it, so teardown counts towards the time.
// The edges name their ends by bare id, which relies on a new graph numbering its nodes from 0 in
// order of creation.
void BM_Graph(benchmark::State& state) {
    const Input& in = input();
    for (auto _ : state) {
        orv::Graph g;
        for (unsigned i = 0; i < kNodes; ++i)
            g.addNode();
        for (unsigned i = 0; i < kEdges; ++i)
            g.addEdge(orv::node(in.sources[i]), orv::node(in.targets[i]));
        auto* year = g.getLocalProperty<orv::IntegerProperty>("year");
        auto* name = g.getLocalProperty<orv::StringProperty>("name");
        for (orv::node n : g.nodes()) {
            year->setNodeValue(n, in.numbers[n.id]);
            name->setNodeValue(n, in.labels[n.id]);
        }
        benchmark::DoNotOptimize(g.numberOfEdges());
        benchmark::ClobberMemory();
    }
}

// The vectors grow by push_back without reserving, so reallocation is part of the baseline's time,
// as is freeing them at the end of each iteration.
void BM_Vectors(benchmark::State& state) {
    const Input& in = input();
    for (auto _ : state) {
        std::vector<unsigned> nodes, sources, targets;
        std::vector<int> year;
        std::vector<std::string> name;
        for (unsigned i = 0; i < kNodes; ++i)
            nodes.push_back(i);
        for (unsigned i = 0; i < kEdges; ++i) {
            sources.push_back(in.sources[i]);
            targets.push_back(in.targets[i]);
        }
        for (unsigned n : nodes) {
            year.push_back(in.numbers[n]);
            name.push_back(in.labels[n]);
        }
        // Handing out the pointer and then clobbering memory makes the compiler treat the stored
        // targets as read, so it cannot drop those writes.
        benchmark::DoNotOptimize(targets.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Graph)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Vectors)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Shows the usual console report and keeps each benchmark's mean real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    // Times are keyed by the bare function name, so main finds them without the suffix that
    // MinTime adds to the full name. Aggregate rows such as mean or median are skipped; with
    // repetitions the last run's time stays.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    input();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto graph = reporter.times.find("BM_Graph"), vectors = reporter.times.find("BM_Vectors");
    if (graph == reporter.times.end() || vectors == reporter.times.end())
        return 0; // filtered out
    // Both benchmarks report in milliseconds, so the units cancel: 900 ms against 400 ms gives
    // 2.25, which is within the limit and exits with 0. Above 3 the exit status is 1.
    const double ratio = graph->second / vectors->second;
    std::cout << "graph / plain vectors: " << ratio
              << " (limit 3): " << (ratio <= 3 ? "within" : "OVER") << " the limit\n";
    return ratio <= 3 ? 0 : 1;
}
