// The synthetic bibliographies of the benchmarks and their memory figures.
#include "benchdata.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace bench {

// The map remembers each size for the life of the process, so the file check runs once per size.
// The returned reference stays valid because later insertions do not move the elements of a
// std::map.
const fs::path& bibliography(int entries) {
    static std::map<int, fs::path> written;
    auto [at, created] = written.try_emplace(entries);
    if (!created)
        return at->second;
    fs::path bib = fs::path(BENCH_DATA_DIR) / ("bib-" + std::to_string(entries) + ".bib");
    if (!fs::exists(bib)) {
        fs::create_directories(bib.parent_path());
        // The script writes to a .part file that is renamed only after it succeeds, so a failed
        // run leaves nothing that the exists check would take for a finished bibliography.
        fs::path part = bib;
        part += ".part";
        const std::string command = "python3 '" + std::string(MAKE_BIB_SCRIPT) + "' " +
                                    std::to_string(entries) + " > '" + part.string() + "'";
        std::cerr << "Writing " << bib << " with make-bib.py\n";
        if (std::system(command.c_str()) != 0) {
            std::cerr << "make-bib.py failed\n";
            std::exit(1);
        }
        fs::rename(part, bib);
    }
    at->second = bib;
    return at->second;
}

double peakMegabytes(const rusage& usage) {
    return static_cast<double>(usage.ru_maxrss) * 1024.0 / 1e6; // ru_maxrss counts KiB
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return peakMegabytes(usage);
}

} // namespace bench
