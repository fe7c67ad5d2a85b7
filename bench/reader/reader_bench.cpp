// Reading speed (MB/s) and peak memory of File::readFromFile on the synthetic bibliography of
// make-bib.py with 200000 entries, strictly and reading on past errors as the import does, and
// of btparse on the same file when it is available.
#include "base.h"
#include "diagnostics.h"
#include "file.h"

#include <benchdata.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <sys/resource.h>

#ifdef HAVE_BTPARSE
extern "C" {
#include <btparse.h>
}
#endif

namespace fs = std::filesystem;

namespace {

constexpr int entryCount = 200000;

void setCounters(benchmark::State& state, std::size_t entries) {
    double bytes = static_cast<double>(fs::file_size(bench::bibliography(entryCount)));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["MB/s"] = benchmark::Counter(
        bytes / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = bench::peakMegabytes();
    state.counters["entries"] = static_cast<double>(entries);
}

#ifdef HAVE_BTPARSE
// The peer: every entry read by btparse with macro expansion, as its C users do. It runs
// first, so that its peak memory is not that of the File read after it.
void BM_BtparseRead(benchmark::State& state) {
    const std::string path = bench::bibliography(entryCount).string();
    bt_initialize();
    bt_set_stringopts(BTE_REGULAR, BTO_FULL);
    std::size_t entries = 0;
    for (auto _ : state) {
        FILE* input = std::fopen(path.c_str(), "r");
        if (input == nullptr) {
            state.SkipWithError("cannot open the bibliography");
            return;
        }
        boolean status;
        entries = 0;
        while (AST* entry = bt_parse_entry(input, const_cast<char*>(path.c_str()), 0, &status)) {
            ++entries;
            bt_free_ast(entry);
        }
        std::fclose(input);
    }
    bt_cleanup();
    setCounters(state, entries);
}
BENCHMARK(BM_BtparseRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

void BM_ReadFromFile(benchmark::State& state) {
    const std::string path = bench::bibliography(entryCount).string();
    std::size_t entries = 0;
    for (auto _ : state) {
        qenbib::File file;
        file.readFromFile(path, 0);
        entries = file.entries().size();
        benchmark::DoNotOptimize(entries);
    }
    setCounters(state, entries);
}
BENCHMARK(BM_ReadFromFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Counts what it is given: the file has no syntax errors, so only warnings come.
class CountingSink : public qenbib::DiagnosticSink {
public:
    void report(const qenbib::Diagnostic&) override { ++count; }
    std::size_t count = 0;
};

void BM_ReadOnFromFile(benchmark::State& state) {
    const std::string path = bench::bibliography(entryCount).string();
    std::size_t entries = 0;
    for (auto _ : state) {
        qenbib::File file;
        CountingSink sink;
        file.readFromFile(path, 0, sink);
        entries = file.entries().size();
        benchmark::DoNotOptimize(entries);
    }
    setCounters(state, entries);
}
BENCHMARK(BM_ReadOnFromFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
