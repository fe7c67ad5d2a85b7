// leiden-communities EDGES [RESOLUTION]: the communities of an edge list ("N M", then one
// "u v" line per edge, as bench/layout/coauthors.py writes it) by the Leiden core; prints the
// seconds of the core's call, the number of communities and the modularity on one line.
#include "leiden.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: leiden-communities EDGES [RESOLUTION]\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::uint32_t nodes = 0;
    std::size_t count = 0;
    if (!(in >> nodes >> count)) {
        std::cerr << "leiden-communities: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges(count);
    for (auto& [u, v] : edges)
        in >> u >> v;
    leiden::Options options;
    if (argc > 2)
        options.resolution = std::strtod(argv[2], nullptr);
    const auto start = std::chrono::steady_clock::now();
    const leiden::Result result = leiden::communities({nodes, edges, {}, {}}, options);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %u %.4f\n", seconds, result.communityCount, result.modularity);
    return 0;
}
