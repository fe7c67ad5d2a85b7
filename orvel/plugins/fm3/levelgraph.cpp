// Building level graphs: merging an edge list into compressed rows, components, subgraphs.
#include "levelgraph.h"

#include <numeric>

namespace fm3::detail {

double LevelGraph::meanEdgeLength() const {
    if (lengths.empty())
        return 0;
    return std::accumulate(lengths.begin(), lengths.end(), 0.0) /
           static_cast<double>(lengths.size());
}

LevelGraph buildLevelGraph(std::uint32_t nodeCount, std::span<const WeightedEdge> edges,
                           std::vector<double> mass) {
    // Rows holding every edge at both ends, in edge order; then each row is merged in place of
    // a fresh one. Both rows of a merged edge sum the same lengths in the same order, so the two
    // directions carry exactly the same length.
    std::vector<std::uint32_t> rawOffsets(nodeCount + 1, 0);
    for (const WeightedEdge& e : edges)
        if (e.source != e.target) {
            ++rawOffsets[e.source + 1];
            ++rawOffsets[e.target + 1];
        }
    std::partial_sum(rawOffsets.begin(), rawOffsets.end(), rawOffsets.begin());
    std::vector<std::uint32_t> rawTargets(rawOffsets.back());
    std::vector<double> rawLengths(rawOffsets.back());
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

    LevelGraph g;
    g.offsets.assign(nodeCount + 1, 0);
    g.targets.reserve(rawTargets.size());
    g.lengths.reserve(rawTargets.size());
    g.mass = std::move(mass);
    std::vector<std::uint32_t> slot(nodeCount, kNone);
    std::vector<std::uint32_t> multiplicity;
    multiplicity.reserve(rawTargets.size());
    for (std::uint32_t u = 0; u < nodeCount; ++u) {
        const std::size_t rowStart = g.targets.size();
        for (std::uint32_t i = rawOffsets[u]; i < rawOffsets[u + 1]; ++i) {
            const std::uint32_t w = rawTargets[i];
            if (slot[w] == kNone) {
                slot[w] = static_cast<std::uint32_t>(g.targets.size());
                g.targets.push_back(w);
                g.lengths.push_back(rawLengths[i]);
                multiplicity.push_back(1);
            } else {
                g.lengths[slot[w]] += rawLengths[i];
                ++multiplicity[slot[w]];
            }
        }
        for (std::size_t i = rowStart; i < g.targets.size(); ++i) {
            g.lengths[i] /= multiplicity[i];
            slot[g.targets[i]] = kNone;
        }
        g.offsets[u + 1] = static_cast<std::uint32_t>(g.targets.size());
    }
    g.targets.shrink_to_fit();
    g.lengths.shrink_to_fit();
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
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        const std::uint32_t v = nodes[i];
        for (std::uint32_t j = graph.offsets[v]; j < graph.offsets[v + 1]; ++j) {
            g.targets.push_back(localIndex[graph.targets[j]]);
            g.lengths.push_back(graph.lengths[j]);
        }
        g.offsets[i + 1] = static_cast<std::uint32_t>(g.targets.size());
        g.mass[i] = graph.mass[v];
    }
    return g;
}

} // namespace fm3::detail
