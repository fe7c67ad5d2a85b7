// AuthorList::readFrom and Text::readFrom (split word ",") on every author field of the
// make-bib.py bibliography with 200000 entries, each timed against the same reading done by the
// generated value grammar; the ratios are printed at the end.
#include "author.h"
#include "value.h"
#include "valuescanner.h"

#include <benchdata.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int entryCount = 200000;

// The author fields of the bibliography of make-bib.py, which writes each one on a line of its
// own as "  author = {...},".
const std::vector<std::string>& authorFields() {
    static const std::vector<std::string> fields = [] {
        std::ifstream in(bench::bibliography(entryCount));
        std::vector<std::string> found;
        constexpr std::string_view head = "  author = {";
        for (std::string line; std::getline(in, line);) {
            std::string_view v(line);
            if (v.substr(0, head.size()) == head) {
                v.remove_prefix(head.size());
                // The comma has to go first, because only then is the closing brace the last
                // character: "  author = {A and {B}}," becomes "A and {B}},", then "A and {B}}",
                // then "A and {B}". One brace is taken, so those of the value itself stay.
                if (!v.empty() && v.back() == ',')
                    v.remove_suffix(1);
                if (!v.empty() && v.back() == '}')
                    v.remove_suffix(1);
                found.emplace_back(v);
            }
        }
        // A bibliography that cannot be opened yields no lines and ends here as well, so no
        // benchmark reports times over a short list.
        if (found.size() != std::size_t(entryCount)) {
            std::cerr << "make-bib.py's bibliography has " << found.size() << " author fields, not "
                      << entryCount << "\n";
            std::exit(1);
        }
        return found;
    }();
    return fields;
}

// Seconds per pass over all fields, by benchmark, for the ratios.
std::map<std::string, double>& secondsPerPass() {
    // passes writes an entry under the benchmark's name, and printRatio reads it after the runs.
    // Google Benchmark may call a benchmark function several times while it looks for the
    // iteration count; each call overwrites the entry, so the last one stays.
    static std::map<std::string, double> seconds;
    return seconds;
}

// Runs `readField` on every field in each iteration; `readField` returns a count to report.
template <class Read> void passes(benchmark::State& state, const char* name, Read readField) {
    // Fetched before the clock starts, or a first call would count the reading of the file.
    const std::vector<std::string>& fields = authorFields();
    std::size_t count = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Reset for each pass, so that the reported count is that of one pass whatever the number
        // of iterations.
        count = 0;
        for (const std::string& f : fields)
            count += readField(f);
        benchmark::DoNotOptimize(count);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double perPass = elapsed.count() / double(state.iterations());
    secondsPerPass()[name] = perPass;
    state.counters["fields"] = double(fields.size());
    state.counters["found"] = double(count);
    // A pass of 0.2 s over 200000 fields gives 1 microsecond per field.
    state.counters["us_per_field"] = perPass / double(fields.size()) * 1e6;
}

void BM_AuthorListReadFrom(benchmark::State& state) {
    // The name is the key that main hands to printRatio; if the two differ, the ratio's line is
    // left out without a message.
    passes(state, "AuthorList", [](const std::string& f) {
        qenbib::AuthorList list;
        list.readFrom(f.c_str());
        return list.size();
    });
}
BENCHMARK(BM_AuthorListReadFrom)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_AuthorListWithGrammar(benchmark::State& state) {
    passes(state, "AuthorList grammar", [](const std::string& f) {
        // A fresh list for each field, built and destroyed inside the timing just as in
        // BM_AuthorListReadFrom, so this cost weighs on both sides of the ratio.
        qenbib::AuthorList list;
        qenbib::detail::readAuthorsWithGrammar(list, f.c_str());
        return list.size();
    });
}
BENCHMARK(BM_AuthorListWithGrammar)->Unit(benchmark::kMillisecond);

void BM_TextReadFrom(benchmark::State& state) {
    passes(state, "Text", [](const std::string& f) {
        qenbib::Text text;
        text.readFrom(f, ",");
        return std::size_t(text.nbWords());
    });
}
BENCHMARK(BM_TextReadFrom)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_TextWithGrammar(benchmark::State& state) {
    passes(state, "Text grammar", [](const std::string& f) {
        qenbib::Text text;
        qenbib::detail::readTextWithGrammar(text, f, ",");
        return std::size_t(text.nbWords());
    });
}
BENCHMARK(BM_TextWithGrammar)->Unit(benchmark::kMillisecond);

void printRatio(const char* what, const std::string& ours, const std::string& grammar) {
    const auto& s = secondsPerPass();
    // A run with a filter may have skipped one of the two, and at() below would throw on the
    // missing key.
    if (s.count(ours) == 0 || s.count(grammar) == 0)
        return;
    // Below 1 the direct scanner is faster: 0.5 s against 2 s prints ratio 0.250 and 4.0 times
    // faster.
    std::printf("%-22s %8.3f s with the direct scanner, %8.3f s with the generated grammar: "
                "ratio %.3f (%.1f times faster)\n",
                what, s.at(ours), s.at(grammar), s.at(ours) / s.at(grammar),
                s.at(grammar) / s.at(ours));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    authorFields(); // outside the timings
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nAll %zu author fields of make-bib.py %d, one pass:\n", authorFields().size(),
                entryCount);
    printRatio("AuthorList::readFrom", "AuthorList", "AuthorList grammar");
    printRatio("Text::readFrom(\",\")", "Text", "Text grammar");
    return 0;
}
