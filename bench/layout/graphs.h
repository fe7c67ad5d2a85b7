// Benchmark graphs: edge-list files, generators of standard shapes, and the text formats
// exchanged with Graphviz (DOT out, -Tplain positions in).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace layoutbench {

struct EdgeList {
    std::uint32_t nodeCount = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
};

struct Position {
    double x = 0, y = 0;
};

/// Reads "N M" and then M lines "u v"; throws std::runtime_error naming the file and line.
EdgeList readEdgeList(const std::string& path);
void writeEdgeList(const EdgeList& graph, const std::string& path);

/// Reads one "x y" line per node; throws std::runtime_error naming the file and line.
std::vector<Position> readPositions(const std::string& path, std::uint32_t nodeCount);
void writePositions(const std::vector<Position>& positions, const std::string& path);

/// An undirected DOT graph with nodes named by their numbers.
void writeDot(const EdgeList& graph, const std::string& path);
/// The node positions of Graphviz's -Tplain output; throws std::runtime_error when a node is
/// missing.
std::vector<Position> readPlain(const std::string& path, std::uint32_t nodeCount);

/// A rows x columns grid.
EdgeList gridGraph(std::uint32_t rows, std::uint32_t columns);
/// A random recursive tree: node i > 0 hangs from a node drawn uniformly from 0 .. i - 1.
EdgeList randomTree(std::uint32_t nodes, std::uint64_t seed);
/// `edges` edges between ends drawn uniformly (self-loops and repeats included, as in G(n, m)
/// with replacement).
EdgeList randomGraph(std::uint32_t nodes, std::uint64_t edges, std::uint64_t seed);

} // namespace layoutbench
