// fm3-layout EDGES POSITIONS [--threads N] [--seed S] [--quality fast|default|nice]:
// lays out an edge-list file with the FM3 core and writes one "x y" line per node; prints the
// seconds the layout itself took.
#include "fm3.h"
#include "graphs.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: fm3-layout EDGES POSITIONS [--threads N] [--seed S] "
                     "[--quality fast|default|nice]\n";
        return 2;
    }
    fm3::Options options;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], value = argv[i + 1];
        if (flag == "--threads")
            options.threads = static_cast<unsigned>(std::stoul(value));
        else if (flag == "--seed")
            options.seed = std::stoull(value);
        else if (flag == "--quality")
            options.quality = value == "fast"   ? fm3::Quality::Fast
                              : value == "nice" ? fm3::Quality::Nice
                                                : fm3::Quality::Default;
        else {
            std::cerr << "fm3-layout: unknown option " << flag << '\n';
            return 2;
        }
    }
    try {
        layoutbench::EdgeList graph = layoutbench::readEdgeList(argv[1]);
        // The edge list goes once the layout has its own rows, as the plug-in's does.
        options.edgesCopied = [&graph] { decltype(graph.edges)().swap(graph.edges); };
        const auto start = std::chrono::steady_clock::now();
        const fm3::Result result = fm3::layout({graph.nodeCount, graph.edges, {}, {}}, options);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::vector<layoutbench::Position> positions;
        positions.reserve(result.positions.size());
        for (const fm3::Point& p : result.positions)
            positions.push_back({p.x, p.y});
        layoutbench::writePositions(positions, argv[2]);
        std::cout << "layout_seconds " << took.count() << '\n';
    } catch (const std::exception& e) {
        std::cerr << "fm3-layout: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
