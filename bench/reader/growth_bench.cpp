// How reading grows with the size of one entry: File::readFromFile on a file of one entry whose
// one field joins N parts with `#`, against btparse on the same file when it is available, and
// on a file of one entry with N fields (named f0 ... fN-1, in no key order), against the same
// N fields in N entries of one field each (btparse takes no more than about a hundred fields
// in an entry). Google Benchmark fits each curve (BigO); the table at the end gives, for each
// N, the time per part or field over that at the smallest N (1 for a linear curve) and the
// ratio to the peer.
#include "file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>

#ifdef HAVE_BTPARSE
extern "C" {
#include <btparse.h>
}
#endif

namespace fs = std::filesystem;

namespace {

enum Shape : int { Concatenation = 0, Fields = 1, Entries = 2 };
const char* const shapeNames[] = {"parts joined by #", "fields in one entry",
                                  "entries of one field"};

constexpr int smallest = 1 << 10;
constexpr int largest = 1 << 16;

// The folder of the generated files, removed at exit.
const fs::path& folder() {
    static const struct Folder {
        fs::path path = fs::temp_directory_path() / ("growth-bench-" + std::to_string(getpid()));
        Folder() { fs::create_directories(path); }
        ~Folder() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } made;
    return made.path;
}

// The file of `shape` with `n` parts or fields, written on first use.
std::string input(Shape shape, int n) {
    const fs::path path = folder() / (std::to_string(shape) + "-" + std::to_string(n) + ".bib");
    if (!fs::exists(path)) {
        std::ofstream out(path);
        if (shape == Concatenation) {
            out << "@misc{key,\n  note = \"p\"";
            for (int i = 1; i < n; ++i)
                out << " # \"p\"";
            out << "\n}\n";
        } else if (shape == Fields) {
            out << "@misc{key,\n";
            for (int i = 0; i < n; ++i)
                out << "  f" << i << " = {x},\n";
            out << "}\n";
        } else {
            for (int i = 0; i < n; ++i)
                out << "@misc{k" << i << ",\n  f = {x},\n}\n";
        }
    }
    return path.string();
}

void BM_Ours(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const std::string path = input(shape, n);
    for (auto _ : state) {
        qenbib::File file;
        file.readFromFile(path, 0);
        benchmark::DoNotOptimize(file.entries().back().fields().size());
    }
    state.SetComplexityN(n);
    state.SetLabel(shapeNames[shape]);
}

#ifdef HAVE_BTPARSE
// The peer: btparse reads the entry with its macros expanded and its parts joined.
void BM_Btparse(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    const std::string path = input(shape, n);
    bt_initialize();
    bt_set_stringopts(BTE_REGULAR, BTO_FULL);
    for (auto _ : state) {
        FILE* in = std::fopen(path.c_str(), "r");
        if (in == nullptr) {
            state.SkipWithError("cannot open the input");
            break;
        }
        boolean status;
        while (AST* entry = bt_parse_entry(in, const_cast<char*>(path.c_str()), 0, &status))
            bt_free_ast(entry);
        std::fclose(in);
    }
    bt_cleanup();
    state.SetComplexityN(n);
    state.SetLabel(shapeNames[shape]);
}
#endif

void sizes(benchmark::internal::Benchmark* b, Shape shape) {
    for (int n = smallest; n <= largest; n *= 4)
        b->Args({shape, n});
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oAuto);
}

BENCHMARK(BM_Ours)->Apply([](auto* b) { sizes(b, Concatenation); });
BENCHMARK(BM_Ours)->Apply([](auto* b) { sizes(b, Fields); });
BENCHMARK(BM_Ours)->Apply([](auto* b) { sizes(b, Entries); });
#ifdef HAVE_BTPARSE
BENCHMARK(BM_Btparse)->Apply([](auto* b) { sizes(b, Concatenation); });
#endif

// Shows the usual console report and keeps each run's real time by function, shape and N.
class GrowthReporter : public benchmark::ConsoleReporter {
public:
    GrowthReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // The run's name is FUNCTION/SHAPE/N.
            const std::string& args = run.run_name.args;
            const std::size_t slash = args.find('/');
            if (slash == std::string::npos)
                continue;
            const int shape = std::stoi(args.substr(0, slash));
            const int n = std::stoi(args.substr(slash + 1));
            times[{run.run_name.function_name, shape}][n] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::pair<std::string, int>, std::map<int, double>> times; // ms by N
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::cout << "\nshape                 N        ours ms   per item / at N=" << smallest
              << "   ours / peer\n";
    for (int shape : {Concatenation, Fields}) {
        const auto ours = reporter.times.find({"BM_Ours", shape});
        if (ours == reporter.times.end())
            continue;
        const auto peer = reporter.times.find(shape == Fields ? std::pair{"BM_Ours", Entries}
                                                              : std::pair{"BM_Btparse", shape});
        const auto first = ours->second.begin();
        for (const auto& [n, ms] : ours->second) {
            const double growth = (ms / n) / (first->second / first->first);
            std::cout << std::left << std::setw(22) << shapeNames[shape] << std::setw(9) << n
                      << std::right << std::fixed << std::setprecision(2) << std::setw(8) << ms
                      << std::setw(21) << growth;
            if (peer != reporter.times.end() && peer->second.contains(n))
                std::cout << std::setw(14) << ms / peer->second.at(n)
                          << (shape == Fields ? " (N entries)" : " (btparse)");
            std::cout << '\n';
        }
    }
    return 0;
}
