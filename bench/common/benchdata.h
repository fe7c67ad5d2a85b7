// What the benchmarks share: the synthetic bibliographies of make-bib.py, written once into the
// build folder, and peak memory in MB of 10^6 bytes, the unit the file sizes are given in.
#pragma once

#include <filesystem>
#include <sys/resource.h>

namespace bench {

/// The bibliography that `make-bib.py ENTRIES` writes, kept as bench-data/bib-ENTRIES.bib in the
/// build folder (where bench/compare keeps it too); written on first use, which needs python3.
/// Exits the program when the script fails.
const std::filesystem::path& bibliography(int entries);

/// The maximum resident memory recorded in `usage`, in MB.
double peakMegabytes(const rusage& usage);
/// The peak resident memory of this process so far, in MB.
double peakMegabytes();

} // namespace bench
