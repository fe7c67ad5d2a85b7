// Graph files and generators of the layout benchmark.
#include "graphs.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace layoutbench {

namespace {

std::ifstream openIn(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path + ": cannot open");
    return in;
}

std::ofstream openOut(const std::string& path) {
    std::ofstream out(path);
    if (!out)
        throw std::runtime_error(path + ": cannot write");
    return out;
}

} // namespace

// Reads exactly as many edges as the header announces and ignores what follows them. Ids must be
// below nodeCount, so the result can index arrays of that size.
EdgeList readEdgeList(const std::string& path) {
    std::ifstream in = openIn(path);
    EdgeList g;
    std::uint64_t m = 0;
    if (!(in >> g.nodeCount >> m))
        throw std::runtime_error(path + ":1: expected \"nodes edges\"");
    g.edges.resize(m);
    for (std::uint64_t i = 0; i < m; ++i)
        if (!(in >> g.edges[i].first >> g.edges[i].second) || g.edges[i].first >= g.nodeCount ||
            g.edges[i].second >= g.nodeCount)
            throw std::runtime_error(path + ":" + std::to_string(i + 2) + ": bad edge");
    return g;
}

void writeEdgeList(const EdgeList& g, const std::string& path) {
    std::ofstream out = openOut(path);
    out << g.nodeCount << ' ' << g.edges.size() << '\n';
    for (const auto& [s, t] : g.edges)
        out << s << ' ' << t << '\n';
}

std::vector<Position> readPositions(const std::string& path, std::uint32_t nodeCount) {
    std::ifstream in = openIn(path);
    std::vector<Position> p(nodeCount);
    for (std::uint32_t v = 0; v < nodeCount; ++v)
        if (!(in >> p[v].x >> p[v].y))
            throw std::runtime_error(path + ":" + std::to_string(v + 1) + ": expected \"x y\"");
    return p;
}

void writePositions(const std::vector<Position>& positions, const std::string& path) {
    std::ofstream out = openOut(path);
    // 17 significant digits let a double be read back as exactly the same value.
    out.precision(17);
    for (const Position& p : positions)
        out << p.x << ' ' << p.y << '\n';
}

void writeDot(const EdgeList& g, const std::string& path) {
    std::ofstream out = openOut(path);
    out << "graph G {\n";
    // Listing the nodes first keeps those without edges in the graph.
    for (std::uint32_t v = 0; v < g.nodeCount; ++v)
        out << v << ";\n";
    for (const auto& [s, t] : g.edges)
        out << s << " -- " << t << ";\n";
    out << "}\n";
}

// Takes positions from the "node" lines of Graphviz's plain output, in whatever order they come.
// Other lines and ids outside the graph are skipped, a repeated id keeps its last position, and a
// node without a line is an error.
std::vector<Position> readPlain(const std::string& path, std::uint32_t nodeCount) {
    std::ifstream in = openIn(path);
    std::vector<Position> p(nodeCount);
    std::vector<bool> seen(nodeCount, false);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        std::uint32_t v;
        double x, y;
        if (words >> kind && kind == "node" && words >> v >> x >> y && v < nodeCount) {
            p[v] = Position{x, y};
            seen[v] = true;
        }
    }
    for (std::uint32_t v = 0; v < nodeCount; ++v)
        if (!seen[v])
            throw std::runtime_error(path + ": no position for node " + std::to_string(v));
    return p;
}

// Nodes are numbered row by row and joined to their right and lower neighbours, so no edge appears
// twice. With 2 rows and 3 columns, node 1 gets edges to 2 and 4, and there are 7 edges in all.
// The product rows * columns must fit in 32 bits.
EdgeList gridGraph(std::uint32_t rows, std::uint32_t columns) {
    EdgeList g;
    g.nodeCount = rows * columns;
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < columns; ++c) {
            const std::uint32_t v = r * columns + c;
            if (c + 1 < columns)
                g.edges.emplace_back(v, v + 1);
            if (r + 1 < rows)
                g.edges.emplace_back(v, v + columns);
        }
    return g;
}

EdgeList randomTree(std::uint32_t nodes, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    EdgeList g;
    g.nodeCount = nodes;
    // Each node is joined to one with a smaller number, which gives a connected graph without
    // cycles. Starting at 1 also keeps the divisor above 0.
    for (std::uint32_t v = 1; v < nodes; ++v)
        g.edges.emplace_back(static_cast<std::uint32_t>(random() % v), v);
    return g;
}

EdgeList randomGraph(std::uint32_t nodes, std::uint64_t edges, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    EdgeList g;
    g.nodeCount = nodes;
    g.edges.reserve(edges);
    // Self-loops and repeated edges are kept, so the result has exactly the requested number of
    // edges. As the divisor, nodes must not be 0 when edges are requested.
    for (std::uint64_t i = 0; i < edges; ++i)
        g.edges.emplace_back(static_cast<std::uint32_t>(random() % nodes),
                             static_cast<std::uint32_t>(random() % nodes));
    return g;
}

} // namespace layoutbench
