// Reading speed (MB/s) and peak memory of File::readFromFile on the synthetic bibliography of
// make-bib.py with 200000 entries, strictly and reading on past errors as the import does, and
// of btparse on the same file when it is available; and the reader on the same bytes held in
// memory, against memchr finding every '@' in them, the bound of any reader that looks at each
// byte.
#include "base.h"
#include "bibreader.h"
#include "diagnostics.h"
#include "file.h"

#include <benchdata.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <istream>
#include <iterator>
#include <memory>
#include <streambuf>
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

// The bytes of the bibliography, read once.
const std::string& bibliographyBytes() {
    static const std::string bytes = [] {
        std::ifstream in(bench::bibliography(entryCount), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// An input stream on bytes in memory, without a copy.
class MemoryBuffer : public std::streambuf {
public:
    explicit MemoryBuffer(const std::string& bytes) {
        char* begin = const_cast<char*>(bytes.data());
        setg(begin, begin, begin + bytes.size());
    }
};

void setMemoryCounters(benchmark::State& state) {
    const double bytes = static_cast<double>(bibliographyBytes().size());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["MB/s"] = benchmark::Counter(
        bytes / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The reader on the file's bytes in memory: no file system, the same parsing and document; the
// document's destruction is not timed.
void BM_ReadInMemory(benchmark::State& state) {
    const std::string& bytes = bibliographyBytes();
    for (auto _ : state) {
        MemoryBuffer buffer(bytes);
        std::istream input(&buffer);
        auto file = std::make_unique<qenbib::File>();
        CountingSink sink;
        qenbib::readBibStream(*file, input, "in memory", 0, sink);
        benchmark::DoNotOptimize(file->entries().size());
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
    }
    setMemoryCounters(state);
}
BENCHMARK(BM_ReadInMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// memchr over the same bytes, counting the '@' that start commands.
void BM_MemchrInMemory(benchmark::State& state) {
    const std::string& bytes = bibliographyBytes();
    for (auto _ : state) {
        std::size_t ats = 0;
        const char* end = bytes.data() + bytes.size();
        for (const char* p = bytes.data();
             (p = static_cast<const char*>(
                  std::memchr(p, '@', static_cast<std::size_t>(end - p)))) != nullptr;
             ++p)
            ++ats;
        benchmark::DoNotOptimize(ats);
    }
    setMemoryCounters(state);
}
BENCHMARK(BM_MemchrInMemory)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
