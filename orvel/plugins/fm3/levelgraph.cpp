// Building level graphs: merging an edge list into compressed rows, components, subgraphs.
#include "levelgraph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace fm3::detail {

double pullOf(std::uint32_t count) {
    // 1 / (1 + log2(count) / 4): two parallel edges ask for 0.8 of the length, four for 0.67,
    // sixteen for 0.5, kMostParallel for a third.
    static const std::array<double, kMostParallel + 1> table = [] {
        std::array<double, kMostParallel + 1> t{};
        t[0] = 1;
        for (std::uint32_t k = 1; k <= kMostParallel; ++k)
            t[k] = 1 / (1 + std::log2(static_cast<double>(k)) / 4);
        return t;
    }();
    return table[std::min(count, kMostParallel)];
}

double LevelGraph::meanEdgeLength() const {
    if (lengths.empty())
        return 0;
    return std::accumulate(lengths.begin(), lengths.end(), 0.0) /
           static_cast<double>(lengths.size());
}

namespace {

// Every edge at both ends, in edge order, self-loops left out.
struct RawRows {
    std::vector<std::uint32_t> offsets, targets;
    std::vector<double> lengths;
};

RawRows rawRows(std::uint32_t nodeCount, std::span<const WeightedEdge> edges) {
    RawRows rows;
    std::vector<std::uint32_t>& rawOffsets = rows.offsets;
    rawOffsets.assign(nodeCount + 1, 0);
    for (const WeightedEdge& e : edges)
        if (e.source != e.target) {
            ++rawOffsets[e.source + 1];
            ++rawOffsets[e.target + 1];
        }
    std::partial_sum(rawOffsets.begin(), rawOffsets.end(), rawOffsets.begin());
    std::vector<std::uint32_t>& rawTargets = rows.targets;
    std::vector<double>& rawLengths = rows.lengths;
    rawTargets.resize(rawOffsets.back());
    rawLengths.resize(rawOffsets.back());
    {
        std::vector<std::uint32_t> fill(rawOffsets.begin(), rawOffsets.end() - 1);
        for (const WeightedEdge& e : edges)
            if (e.source != e.target) {
                rawTargets[fill[e.source]] = e.target;
                rawLengths[fill[e.source]++] = e.length;
                rawTargets[fill[e.target]] = e.source;
                rawLengths[fill[e.target]++] = e.length;
            }
    }
    return rows;
}

// Each row of `raw` merged in place of a fresh one. Both rows of a merged edge sum the same
// lengths in the same order, so the two directions carry exactly the same length.
LevelGraph mergedRows(std::uint32_t nodeCount, const RawRows& raw, std::vector<double> mass,
                      Parallel parallel) {
    const std::vector<std::uint32_t>& rawOffsets = raw.offsets;
    const std::vector<std::uint32_t>& rawTargets = raw.targets;
    const std::vector<double>& rawLengths = raw.lengths;

    // The merged rows take exactly their room: a first pass counts the distinct neighbours of
    // each row (marking them with the row's node) and the longest row.
    std::vector<std::uint32_t> slot(nodeCount, kNone);
    std::size_t mergedCount = 0, longestRow = 0;
    for (std::uint32_t u = 0; u < nodeCount; ++u) {
        std::size_t row = 0;
        for (std::uint32_t i = rawOffsets[u]; i < rawOffsets[u + 1]; ++i)
            if (slot[rawTargets[i]] != u) {
                slot[rawTargets[i]] = u;
                ++row;
            }
        mergedCount += row;
        longestRow = std::max(longestRow, row);
    }
    std::fill(slot.begin(), slot.end(), kNone);
    LevelGraph g;
    g.offsets.assign(nodeCount + 1, 0);
    g.targets.reserve(mergedCount);
    g.lengths.reserve(mergedCount);
    g.mass = std::move(mass);
    // The number of edges merged into each neighbour of the current row, by its place in the row.
    std::vector<std::uint32_t> multiplicity(longestRow);
    for (std::uint32_t u = 0; u < nodeCount; ++u) {
        const std::size_t rowStart = g.targets.size();
        for (std::uint32_t i = rawOffsets[u]; i < rawOffsets[u + 1]; ++i) {
            const std::uint32_t w = rawTargets[i];
            if (slot[w] == kNone) {
                slot[w] = static_cast<std::uint32_t>(g.targets.size());
                multiplicity[g.targets.size() - rowStart] = 1;
                g.targets.push_back(w);
                g.lengths.push_back(rawLengths[i]);
            } else {
                g.lengths[slot[w]] += rawLengths[i];
                ++multiplicity[slot[w] - rowStart];
            }
        }
        for (std::size_t i = rowStart; i < g.targets.size(); ++i) {
            const std::uint32_t count = multiplicity[i - rowStart];
            g.lengths[i] /= count;
            slot[g.targets[i]] = kNone;
            if (parallel == Parallel::Pull && count > 1) {
                if (g.multiplicity.empty()) // the first parallel edges: every entry gets a count
                    g.multiplicity.reserve(mergedCount);
                g.multiplicity.resize(i, 1);
                g.multiplicity.push_back(static_cast<std::uint8_t>(std::min(count, kMostParallel)));
            }
        }
        g.offsets[u + 1] = static_cast<std::uint32_t>(g.targets.size());
    }
    if (!g.multiplicity.empty())
        g.multiplicity.resize(g.targets.size(), 1);
    return g;
}

} // namespace

LevelGraph buildLevelGraph(std::uint32_t nodeCount, std::span<const WeightedEdge> edges,
                           std::vector<double> mass, Parallel parallel) {
    return mergedRows(nodeCount, rawRows(nodeCount, edges), std::move(mass), parallel);
}

LevelGraph buildLevelGraph(std::uint32_t nodeCount, std::vector<WeightedEdge>&& edges,
                           std::vector<double> mass, Parallel parallel) {
    const RawRows raw = rawRows(nodeCount, edges);
    std::vector<WeightedEdge>().swap(edges);
    return mergedRows(nodeCount, raw, std::move(mass), parallel);
}

std::uint32_t connectedComponents(const LevelGraph& graph, std::vector<std::uint32_t>& component) {
    const std::uint32_t n = graph.nodeCount();
    component.assign(n, kNone);
    std::vector<std::uint32_t> queue;
    queue.reserve(n);
    std::uint32_t count = 0;
    for (std::uint32_t start = 0; start < n; ++start) {
        if (component[start] != kNone)
            continue;
        queue.clear();
        queue.push_back(start);
        component[start] = count;
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::uint32_t v = queue[head];
            for (std::uint32_t i = graph.offsets[v]; i < graph.offsets[v + 1]; ++i) {
                const std::uint32_t w = graph.targets[i];
                if (component[w] == kNone) {
                    component[w] = count;
                    queue.push_back(w);
                }
            }
        }
        ++count;
    }
    return count;
}

LevelGraph componentGraph(const LevelGraph& graph, std::span<const std::uint32_t> nodes,
                          std::vector<std::uint32_t>& localIndex) {
    for (std::uint32_t i = 0; i < nodes.size(); ++i)
        localIndex[nodes[i]] = i;
    LevelGraph g;
    g.offsets.resize(nodes.size() + 1);
    g.offsets[0] = 0;
    g.mass.resize(nodes.size());
    std::size_t entries = 0;
    for (std::uint32_t v : nodes)
        entries += graph.degree(v);
    g.targets.reserve(entries);
    g.lengths.reserve(entries);
    // Counts of parallel edges only where the component has some.
    bool pulled = false;
    for (std::size_t k = 0; k < nodes.size() && !graph.multiplicity.empty() && !pulled; ++k)
        for (std::uint32_t j = graph.offsets[nodes[k]]; j < graph.offsets[nodes[k] + 1]; ++j)
            pulled = pulled || graph.multiplicity[j] > 1;
    if (pulled)
        g.multiplicity.reserve(entries);
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        const std::uint32_t v = nodes[i];
        for (std::uint32_t j = graph.offsets[v]; j < graph.offsets[v + 1]; ++j) {
            g.targets.push_back(localIndex[graph.targets[j]]);
            g.lengths.push_back(graph.lengths[j]);
            if (pulled)
                g.multiplicity.push_back(graph.multiplicity[j]);
        }
        g.offsets[i + 1] = static_cast<std::uint32_t>(g.targets.size());
        g.mass[i] = graph.mass[v];
    }
    return g;
}

} // namespace fm3::detail
