// bibimport FILE [MODE]: the import without its layout as a program of its own, for profiling
// and for the side-by-side comparison with the peers. It reads FILE, builds the graph in node
// mode MODE (0 "Authors", the default; 1 "Authors & Publications"; 2 "Publications") as the
// plug-in does, and prints on standard error the graph's size, the time of each step (elapsed
// and on the processor), the heap in use after each step and the peak memory. Reader warnings
// go to standard output, as in the import.
#include "graphbuilder.h"

#include <benchdata.h>

#include <base.h>
#include <file.h>

#include <orvel/graph.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>

namespace {

// The elapsed and processor time of consecutive steps.
class Stopwatch {
public:
    Stopwatch() { restart(); }
    // Prints the time since the last lap (or the start) as "NAME=ELAPSEDs/CPUs ".
    void lap(const char* name) {
        const double elapsed = elapsedNow() - elapsed_, cpu = cpuNow() - cpu_;
        std::fprintf(stderr, "%s=%.3fs/%.3fs ", name, elapsed, cpu);
        totalElapsed_ += elapsed;
        totalCpu_ += cpu;
        restart();
    }
    void total() const {
        std::fprintf(stderr, "total=%.3fs/%.3fs (elapsed/processor)\n", totalElapsed_, totalCpu_);
    }

private:
    static double elapsedNow() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    static double cpuNow() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
    void restart() {
        elapsed_ = elapsedNow();
        cpu_ = cpuNow();
    }
    double elapsed_ = 0, cpu_ = 0, totalElapsed_ = 0, totalCpu_ = 0;
};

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
    std::size_t entries = 0;
    double heapRead = 0, heapBuilt = 0, peakRead = 0;
    Stopwatch watch;
    try {
        qenbib::File file;
        file.readFromFile(argv[1], 0);
        std::cout.flush();
        watch.lap("read");
        heapRead = heapMegabytes();
        peakRead = bench::peakMegabytes();
        entries = file.entries().size();
        builder.build(file);
        watch.lap("build");
        heapBuilt = heapMegabytes();
    } catch (const qenbib::parsing_error& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
    }
    watch.lap("drop-file");
    builder.finish();
    watch.lap("finish");
    watch.total();
    std::fprintf(stderr,
                 "entries=%zu nodes=%u edges=%u peak=%.1fMB (%.1fMB after reading); heap in use: "
                 "after reading %.1f MB, after building %.1f MB, at the end %.1f MB\n",
                 entries, graph.numberOfNodes(), graph.numberOfEdges(), bench::peakMegabytes(),
                 peakRead, heapRead, heapBuilt, heapMegabytes());
    // The graph is the result; like the peers, the program leaves its memory to the system.
    std::fflush(nullptr);
    std::_Exit(0);
}
