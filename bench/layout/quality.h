// Quality measures of a graph drawing, each sampled with a fixed seed so that every drawing
// of a graph is judged on the same samples.
#pragma once

#include "graphs.h"

#include <cstdint>
#include <vector>

namespace layoutbench {

struct DrawingQuality {
    /// Scale-normalised stress over the pairs reached from sampled BFS sources, with weights
    /// d^-2 and the drawing scaled optimally; lower is better.
    double stress = 0;
    /// The same over the pairs within the largest connected component alone (the sources that
    /// lie in it), the drawing scaled optimally for them.
    double mainStress = 0;
    /// Standard deviation / mean of the edge lengths; lower is better.
    double edgeLengthCv = 0;
    /// Share of crossing pairs among sampled pairs of edges without a common end.
    double crossingRate = 0;
    /// Mean Jaccard index between a sampled node's neighbours and as many of its nearest nodes
    /// in the drawing; higher is better.
    double neighbourhood = 0;
};

struct QualitySamples {
    /// BFS sources drawn for the stress; 0 takes every node, so all pairs.
    unsigned stressSources = 100;
    std::uint64_t edgePairs = 1000000;
    /// Nodes drawn for the neighbourhood preservation; 0 takes every node with a neighbour.
    unsigned neighbourhoodNodes = 1000;
    std::uint64_t seed = 7;
};

/// The samples the benchmark judges a graph of `nodeCount` nodes on: all pairs and every node
/// up to 12,000 nodes, else 1,000 BFS sources and 5,000 nodes.
QualitySamples benchmarkSamples(std::uint32_t nodeCount);

/// Measures the drawing `positions` of `graph` (self-loops ignored, parallel edges once).
DrawingQuality measureDrawing(const EdgeList& graph, const std::vector<Position>& positions,
                              const QualitySamples& samples = {});
/// Measures several drawings of `graph` on the same samples, each BFS run once for all.
std::vector<DrawingQuality>
measureDrawings(const EdgeList& graph, const std::vector<const std::vector<Position>*>& drawings,
                const QualitySamples& samples = {});

} // namespace layoutbench
