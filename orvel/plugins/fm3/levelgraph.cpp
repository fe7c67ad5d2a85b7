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
    if (targets.empty())
        return 0;
    if (!lengths.empty())
        return std::accumulate(lengths.begin(), lengths.end(), 0.0) /
               static_cast<double>(lengths.size());
    // The same sum, one length after the other, as over an array of them.
    double sum = 0;
    for (std::size_t i = 0; i < targets.size(); ++i)
        sum += unitLength;
    return sum / static_cast<double>(targets.size());
}

// Each row of `raw` merged, in the room of the rows themselves: a merged row is never longer
// than its raw row and starts no later, so every entry is written at or before the place it is
// read from, and the arrays are cut to size at the end, one after the other. Both rows of a
// merged edge sum the same lengths in the same order, so the two directions carry exactly the
// same length. Where every merged edge has the same length, the rows keep none.
LevelGraph buildLevelGraph(std::uint32_t nodeCount, RawRows&& raw, std::vector<double> mass,
                           Parallel parallel) {
    std::vector<std::uint32_t>& offsets = raw.offsets;
    std::vector<std::uint32_t>& targets = raw.targets;
    std::vector<double>& lengths = raw.lengths;
    const bool rawLengths = !lengths.empty();

    // A first pass counts the distinct neighbours of each row (marking them with the row's
    // node) and the longest row.
    std::vector<std::uint32_t> slot(nodeCount, kNone);
    std::size_t mergedCount = 0, longestRow = 0;
    for (std::uint32_t u = 0; u < nodeCount; ++u) {
        std::size_t row = 0;
        for (std::uint32_t i = offsets[u]; i < offsets[u + 1]; ++i)
            if (slot[targets[i]] != u) {
                slot[targets[i]] = u;
                ++row;
            }
        mergedCount += row;
        longestRow = std::max(longestRow, row);
    }
    std::fill(slot.begin(), slot.end(), kNone);
    LevelGraph g;
    g.mass = std::move(mass);
    // The number of edges merged into each neighbour of the current row and the sum of their
    // lengths, by its place in the row.
    std::vector<std::uint32_t> multiplicity(longestRow);
    std::vector<double> sum(longestRow);
    // Without lengths in the raw rows, the merged ones are stored once one differs from the
    // first; with them, in their place, and dropped at the end where they all are the same.
    bool uniform = true;
    std::size_t merged = 0;     // the entries of the merged rows so far
    std::uint32_t rawBegin = 0; // where the raw row begins, its offset overwritten by then
    for (std::uint32_t u = 0; u < nodeCount; ++u) {
        const std::uint32_t rawEnd = offsets[u + 1];
        const std::size_t rowStart = merged;
        for (std::uint32_t i = rawBegin; i < rawEnd; ++i) {
            const std::uint32_t w = targets[i];
            if (slot[w] == kNone) {
                slot[w] = static_cast<std::uint32_t>(merged);
                multiplicity[merged - rowStart] = 1;
                sum[merged - rowStart] = raw.length(i);
                targets[merged++] = w;
            } else {
                sum[slot[w] - rowStart] += raw.length(i);
                ++multiplicity[slot[w] - rowStart];
            }
        }
        for (std::size_t i = rowStart; i < merged; ++i) {
            const std::uint32_t count = multiplicity[i - rowStart];
            const double length = sum[i - rowStart] / count;
            if (i == 0)
                g.unitLength = length;
            if (uniform && length != g.unitLength) {
                uniform = false;
                if (!rawLengths) {
                    g.lengths.reserve(mergedCount);
                    g.lengths.assign(i, g.unitLength);
                }
            }
            if (rawLengths)
                lengths[i] = length;
            else if (!uniform)
                g.lengths.push_back(length);
            slot[targets[i]] = kNone;
            if (parallel == Parallel::Pull && count > 1) {
                if (g.multiplicity.empty()) // the first parallel edges: every entry gets a count
                    g.multiplicity.reserve(mergedCount);
                g.multiplicity.resize(i, 1);
                g.multiplicity.push_back(static_cast<std::uint8_t>(std::min(count, kMostParallel)));
            }
        }
        rawBegin = rawEnd;
        offsets[u + 1] = static_cast<std::uint32_t>(merged);
    }
    giveBack(slot, multiplicity, sum);
    if (!g.multiplicity.empty())
        g.multiplicity.resize(merged, 1);
    targets.resize(merged);
    targets.shrink_to_fit();
    g.targets = std::move(targets);
    if (rawLengths && !uniform) {
        lengths.resize(merged);
        lengths.shrink_to_fit();
        g.lengths = std::move(lengths);
    } else {
        giveBack(lengths);
    }
    g.offsets = std::move(offsets);
    return g;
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

namespace {

// The subgraph induced by `nodes` into `to`, which may be `from` itself: with the nodes in
// increasing order every row, mass and offset is written at or before the place it is read
// from (an offset is overwritten before it is read only where the nodes so far are 0 .. i,
// and then with its own value).
void induced(const LevelGraph& from, std::span<const std::uint32_t> nodes,
             std::vector<std::uint32_t>& localIndex, LevelGraph& to) {
    for (std::uint32_t i = 0; i < nodes.size(); ++i)
        localIndex[nodes[i]] = i;
    std::size_t entries = 0;
    for (std::uint32_t v : nodes)
        entries += from.degree(v);
    // Counts of parallel edges only where the component has some.
    bool pulled = false;
    for (std::size_t k = 0; k < nodes.size() && !from.multiplicity.empty() && !pulled; ++k)
        for (std::uint32_t j = from.offsets[nodes[k]]; j < from.offsets[nodes[k] + 1]; ++j)
            pulled = pulled || from.multiplicity[j] > 1;
    const bool withLengths = !from.lengths.empty();
    // Sizes the arrays of `to` for the subgraph: before the copy into another graph, after it
    // (to cut them) in every case.
    const auto fit = [&] {
        to.offsets.resize(nodes.size() + 1);
        to.targets.resize(entries);
        if (withLengths)
            to.lengths.resize(entries);
        if (!from.mass.empty())
            to.mass.resize(nodes.size());
        if (pulled)
            to.multiplicity.resize(entries);
    };
    if (&to != &from)
        fit();
    to.unitLength = from.unitLength;
    std::size_t at = 0;
    to.offsets[0] = 0;
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        const std::uint32_t v = nodes[i];
        const std::uint32_t begin = from.offsets[v], end = from.offsets[v + 1];
        for (std::uint32_t j = begin; j < end; ++j, ++at) {
            to.targets[at] = localIndex[from.targets[j]];
            if (withLengths)
                to.lengths[at] = from.lengths[j];
            if (pulled)
                to.multiplicity[at] = from.multiplicity[j];
        }
        if (!from.mass.empty())
            to.mass[i] = from.mass[v];
        to.offsets[i + 1] = static_cast<std::uint32_t>(at);
    }
    fit();
    if (!pulled)
        giveBack(to.multiplicity);
}

} // namespace

LevelGraph componentGraph(const LevelGraph& graph, std::span<const std::uint32_t> nodes,
                          std::vector<std::uint32_t>& localIndex) {
    LevelGraph g;
    induced(graph, nodes, localIndex, g);
    return g;
}

void keepComponent(LevelGraph& graph, std::span<const std::uint32_t> nodes,
                   std::vector<std::uint32_t>& localIndex) {
    induced(graph, nodes, localIndex, graph);
}

} // namespace fm3::detail
