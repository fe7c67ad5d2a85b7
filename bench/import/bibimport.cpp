// bibimport FILE [MODE]: the import without its layout as a program of its own, for profiling
// and for the side-by-side comparison with the peers. It reads FILE, builds the graph in node
// mode MODE (0 "Authors", the default; 1 "Authors & Publications"; 2 "Publications") as the
// plug-in does, and prints the graph's size, the time of each step and the peak memory on
// standard error. Reader warnings go to standard output, as in the import.
#include "graphbuilder.h"

#include <base.h>
#include <file.h>

#include <orvel/graph.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>

namespace {

double secondsSince(std::chrono::steady_clock::time_point& start) {
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::duration<double> elapsed = now - start;
    start = now;
    return elapsed.count();
}

// The bytes that the program's heap holds in use, in MB.
double heapMegabytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: " << argv[0] << " FILE [MODE]\n";
        return 2;
    }
    const unsigned mode = argc == 3 ? static_cast<unsigned>(std::atoi(argv[2])) : 0;
    orv::Graph graph;
    importbibtex::GraphBuilder builder(graph, mode);
    auto clock = std::chrono::steady_clock::now();
    double read = 0, build = 0, drop = 0;
    double heapRead = 0, heapBuilt = 0;
    std::size_t entries = 0;
    try {
        qenbib::File file;
        file.readFromFile(argv[1], 0);
        read = secondsSince(clock);
        heapRead = heapMegabytes();
        entries = file.entries().size();
        builder.build(file);
        build = secondsSince(clock);
        heapBuilt = heapMegabytes();
    } catch (const qenbib::parsing_error& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
    }
    drop = secondsSince(clock);
    builder.finish();
    const double finish = secondsSince(clock);
    std::cout.flush();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr,
                 "entries=%zu nodes=%u edges=%u read=%.3fs build=%.3fs drop-file=%.3fs "
                 "finish=%.3fs total=%.3fs peak=%.1fMB\n"
                 "heap in use: after reading %.1f MB, after building %.1f MB, at the end %.1f MB\n",
                 entries, graph.numberOfNodes(), graph.numberOfEdges(), read, build, drop, finish,
                 read + build + drop + finish, static_cast<double>(usage.ru_maxrss) / 1024.0,
                 heapRead, heapBuilt, heapMegabytes());
    // The graph is the result; like the peers, the program leaves its memory to the system.
    std::fflush(nullptr);
    std::_Exit(0);
}
