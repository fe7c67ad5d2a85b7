// layout-bench: lays out the same graphs with FM3 (our fm3-layout tool) and with Graphviz's
// sfdp, each as a process of its own, and prints one table of time, peak memory and drawing
// quality per graph and layout.
//
//   layout-bench [--work DIR] [--fm3 PATH] [--sfdp PATH] [--graph NAME=EDGES]...
//                [--sfdp-max-edges M] [--no-standard]
//
// The standard graphs (a grid, a random tree, a sparse random graph and 100,000 nodes with
// 500,000 random edges) are generated; --graph adds edge-list files (co-author graphs).
// sfdp is skipped on graphs with more than M edges (default: no limit).
#include "graphs.h"
#include "quality.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace layoutbench;

struct Run {
    double seconds = 0;
    double peakMb = 0;
    bool ok = false;
};

/// Runs `args` with standard output into `outPath`; wall time and peak resident memory.
Run runProcess(const std::vector<std::string>& args, const std::string& outPath) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            close(fd);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    Run run;
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

struct Row {
    Row(std::string graph, std::string layout, std::uint32_t nodes, std::size_t edges)
        : graph(std::move(graph)), layout(std::move(layout)), nodes(nodes), edges(edges) {}
    std::string graph, layout;
    std::uint32_t nodes = 0;
    std::size_t edges = 0;
    Run run;
    std::optional<DrawingQuality> quality;
    std::string note;
};

std::string fixed(double v, int digits) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(digits) << v;
    return s.str();
}

void printTable(const std::vector<Row>& rows) {
    std::cout << "| graph | nodes | edges | layout | time [s] | peak [MB] | stress | edge CV | "
                 "crossings | neighbourhood |\n"
              << "|---|---:|---:|---|---:|---:|---:|---:|---:|---:|\n";
    for (const Row& r : rows) {
        std::cout << "| " << r.graph << " | " << r.nodes << " | " << r.edges << " | " << r.layout
                  << " | ";
        if (!r.run.ok) {
            std::cout << r.note << " | | | | | |\n";
            continue;
        }
        std::cout << fixed(r.run.seconds, 2) << " | " << fixed(r.run.peakMb, 0) << " | ";
        if (r.quality)
            std::cout << fixed(r.quality->stress, 4) << " | " << fixed(r.quality->edgeLengthCv, 3)
                      << " | " << fixed(r.quality->crossingRate, 4) << " | "
                      << fixed(r.quality->neighbourhood, 3) << " |";
        else
            std::cout << "| | | |";
        if (!r.note.empty())
            std::cout << ' ' << r.note;
        std::cout << '\n';
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string work = "layout-bench-work", fm3 = "fm3-layout", sfdp = "sfdp";
    std::vector<std::pair<std::string, std::string>> files;
    std::size_t sfdpMaxEdges = SIZE_MAX;
    bool standard = true;
    const std::filesystem::path self = std::filesystem::absolute(argv[0]).parent_path();
    if (std::filesystem::exists(self / "fm3-layout"))
        fm3 = (self / "fm3-layout").string();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "layout-bench: " << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--work")
            work = value();
        else if (a == "--fm3")
            fm3 = value();
        else if (a == "--sfdp")
            sfdp = value();
        else if (a == "--sfdp-max-edges")
            sfdpMaxEdges = std::stoull(value());
        else if (a == "--no-standard")
            standard = false;
        else if (a == "--graph") {
            const std::string v = value();
            const auto eq = v.find('=');
            if (eq == std::string::npos) {
                std::cerr << "layout-bench: --graph wants NAME=EDGES\n";
                return 2;
            }
            files.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else {
            std::cerr << "layout-bench: unknown argument " << a << '\n';
            return 2;
        }
    }
    std::filesystem::create_directories(work);

    std::vector<std::pair<std::string, EdgeList>> graphs;
    if (standard) {
        graphs.emplace_back("grid 100x100", gridGraph(100, 100));
        graphs.emplace_back("random tree", randomTree(10000, 3));
        graphs.emplace_back("sparse random", randomGraph(10000, 15000, 5));
    }
    for (const auto& [name, path] : files)
        graphs.emplace_back(name, readEdgeList(path));
    if (standard)
        graphs.emplace_back("random 100k/500k", randomGraph(100000, 500000, 11));

    std::vector<Row> rows;
    for (std::size_t k = 0; k < graphs.size(); ++k) {
        const auto& [name, graph] = graphs[k];
        const std::string base = work + "/g" + std::to_string(k);
        writeEdgeList(graph, base + ".edges");
        std::cerr << "layout-bench: " << name << " (" << graph.nodeCount << " nodes, "
                  << graph.edges.size() << " edges)\n";

        std::vector<std::vector<Position>> drawings;
        for (const char* threads : {"1", "2"}) {
            Row row(name,
                    std::string("FM3, ") + threads + " thread" + (threads[0] == '1' ? "" : "s"),
                    graph.nodeCount, graph.edges.size());
            const std::string out = base + ".fm3-" + threads;
            row.run = runProcess({fm3, base + ".edges", out, "--threads", threads}, out + ".log");
            if (row.run.ok) {
                drawings.push_back(readPositions(out, graph.nodeCount));
                if (drawings.size() == 2)
                    row.note = drawings[0].size() == drawings[1].size() &&
                                       std::equal(drawings[0].begin(), drawings[0].end(),
                                                  drawings[1].begin(),
                                                  [](const Position& a, const Position& b) {
                                                      return a.x == b.x && a.y == b.y;
                                                  })
                                   ? "(same drawing)"
                                   : "(DIFFERENT drawing)";
                row.quality = measureDrawing(graph, drawings.back());
            } else {
                row.note = "failed";
            }
            rows.push_back(row);
        }

        Row row(name, "sfdp", graph.nodeCount, graph.edges.size());
        if (graph.edges.size() > sfdpMaxEdges) {
            row.note = "not run (too slow)";
        } else {
            writeDot(graph, base + ".dot");
            row.run = runProcess({sfdp, "-Tplain", base + ".dot"}, base + ".plain");
            if (row.run.ok)
                row.quality = measureDrawing(graph, readPlain(base + ".plain", graph.nodeCount));
            else
                row.note = "failed";
        }
        rows.push_back(row);
    }
    printTable(rows);

    std::cout
        << "\n| graph | time FM3 (1 thread) / sfdp | stress FM3 / sfdp | edge CV FM3 / sfdp |\n"
        << "|---|---:|---:|---:|\n";
    for (std::size_t i = 0; i + 2 < rows.size(); i += 3) {
        const Row& ours = rows[i];
        const Row& peer = rows[i + 2];
        if (!ours.run.ok || !peer.run.ok || !ours.quality || !peer.quality)
            continue;
        std::cout << "| " << ours.graph << " | " << fixed(ours.run.seconds / peer.run.seconds, 3)
                  << " | " << fixed(ours.quality->stress / peer.quality->stress, 3) << " | "
                  << fixed(ours.quality->edgeLengthCv / peer.quality->edgeLengthCv, 3) << " |\n";
    }
    return 0;
}
