// The graph of one level of the multilevel layout: an undirected simple graph in compressed
// rows with a desired length per edge and a mass per node, and the operations that make it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace fm3::detail {

inline constexpr std::uint32_t kNone = UINT32_MAX;

/// Empties `v` and gives its memory back (`v = {}` would keep the capacity: it assigns an
/// empty initializer list).
template <typename T> void giveBack(std::vector<T>& v) {
    std::vector<T>().swap(v);
}
template <typename T, typename... More> void giveBack(std::vector<T>& v, More&... more) {
    giveBack(v);
    giveBack(more...);
}

/// An undirected simple graph: the neighbours of node v are targets[offsets[v] ..
/// offsets[v + 1]), with the desired edge lengths beside them. Every edge is in both rows.
struct LevelGraph {
    std::vector<std::uint32_t> offsets{0};
    std::vector<std::uint32_t> targets;
    /// The desired length of each entry of targets, or empty where every edge has the same
    /// one, unitLength (the finest level of a graph without edge lengths or node sizes).
    std::vector<double> lengths;
    double unitLength = 0;
    /// The mass of each node, or empty where every node has mass 1 (the finest level).
    std::vector<double> mass;
    /// Empty, or beside each entry of targets the number of parallel edges of the input graph
    /// merged into it, up to kMostParallel: they pull their ends closer (desired()). Distances
    /// between nodes further apart still go by lengths alone.
    std::vector<std::uint8_t> multiplicity;

    std::uint32_t nodeCount() const { return static_cast<std::uint32_t>(offsets.size() - 1); }
    std::size_t edgeCount() const { return targets.size() / 2; }
    std::uint32_t degree(std::uint32_t v) const { return offsets[v + 1] - offsets[v]; }
    /// The desired length of entry i of targets, before the pull of parallel edges.
    double length(std::size_t i) const { return lengths.empty() ? unitLength : lengths[i]; }
    double massOf(std::uint32_t v) const { return mass.empty() ? 1.0 : mass[v]; }
    /// The mean desired edge length; 0 without edges.
    double meanEdgeLength() const;
    /// The length that entry i of targets asks its ends to be drawn apart.
    double desired(std::size_t i) const;
};

/// Parallel edges beyond this many pull no further.
inline constexpr std::uint32_t kMostParallel = 255;

/// The share of its length that an edge merged from `count` parallel edges asks for: 1 for
/// one, then shorter with the logarithm of the count, down to a third for kMostParallel.
double pullOf(std::uint32_t count);

inline double LevelGraph::desired(std::size_t i) const {
    return multiplicity.empty() ? length(i) : length(i) * pullOf(multiplicity[i]);
}

/// What parallel edges of one pair become when they are merged.
enum class Parallel {
    Average, ///< one edge of their mean length
    Pull     ///< the same, pulling its ends closer the more edges it stands for (the count
             ///< kept in LevelGraph::multiplicity)
};

/// The edges of a level graph in the making, each in the rows of both of its ends, in the
/// order they were listed, self-loops left out; no lengths where every edge has the same one.
struct RawRows {
    std::vector<std::uint32_t> offsets, targets;
    std::vector<double> lengths;
    double unit = 0;

    double length(std::size_t i) const { return lengths.empty() ? unit : lengths[i]; }
};

/// The rows of the edges that `forEachEdge(add)` lists by calling `add(source, target, length)`
/// for each. It is called twice and must list the same edges in the same order both times:
/// once to count the rows, once to fill them, so that no list of the edges is ever made.
template <class ForEachEdge> RawRows rawRows(std::uint32_t nodeCount, ForEachEdge forEachEdge) {
    RawRows rows;
    rows.offsets.assign(nodeCount + 1, 0);
    bool uniform = true, seen = false;
    forEachEdge([&](std::uint32_t source, std::uint32_t target, double length) {
        if (source == target)
            return;
        ++rows.offsets[source + 1];
        ++rows.offsets[target + 1];
        if (!seen)
            rows.unit = length, seen = true;
        uniform = uniform && length == rows.unit;
    });
    for (std::uint32_t v = 0; v < nodeCount; ++v)
        rows.offsets[v + 1] += rows.offsets[v];
    rows.targets.resize(rows.offsets.back());
    if (!uniform)
        rows.lengths.resize(rows.offsets.back());
    std::vector<std::uint32_t> fill(rows.offsets.begin(), rows.offsets.end() - 1);
    forEachEdge([&](std::uint32_t source, std::uint32_t target, double length) {
        if (source == target)
            return;
        if (!uniform) {
            rows.lengths[fill[source]] = length;
            rows.lengths[fill[target]] = length;
        }
        rows.targets[fill[source]++] = target;
        rows.targets[fill[target]++] = source;
    });
    return rows;
}

/// The graph of `nodeCount` nodes with the given masses (empty: all 1) and the edges of `raw`,
/// parallel edges merged into one whose length is their mean, made in the arrays of `raw`. Each
/// row lists the neighbours in the order of their first edge.
LevelGraph buildLevelGraph(std::uint32_t nodeCount, RawRows&& raw, std::vector<double> mass,
                           Parallel parallel = Parallel::Average);

/// The connected components: `component[v]` for every node, components numbered in the order
/// of their smallest node. Returns the number of components.
std::uint32_t connectedComponents(const LevelGraph& graph, std::vector<std::uint32_t>& component);

/// The subgraph induced by `nodes`, which must be closed under adjacency (a union of
/// components); node i of the result is nodes[i]. `localIndex` is scratch space of one entry
/// per node of `graph`.
LevelGraph componentGraph(const LevelGraph& graph, std::span<const std::uint32_t> nodes,
                          std::vector<std::uint32_t>& localIndex);
/// The same in place of `graph`, for `nodes` in increasing order: no second copy of the rows
/// (the arrays keep the room of the rows left out).
void keepComponent(LevelGraph& graph, std::span<const std::uint32_t> nodes,
                   std::vector<std::uint32_t>& localIndex);

} // namespace fm3::detail
