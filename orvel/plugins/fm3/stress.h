// Refinement of a finished drawing by stress majorisation: nodes move so that their drawn
// distances approach their shortest-path distances, near pairs weighted most. Small graphs use
// all pairs; larger ones a sparse model of graph neighbours and pivots standing for the rest.
#pragma once

#include "levelgraph.h"
#include "parallel.h"
#include "random.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace fm3::detail {

struct StressSettings {
    /// Graphs of at most this many nodes use every pair; larger ones the sparse model.
    std::uint32_t allPairsUpTo = 600;
    /// Pivots of the sparse model.
    std::uint32_t pivots = 100;
    /// Nodes of the sparse model also have terms with this many nearest nodes (at least
    /// their neighbours).
    std::uint32_t ball = 8;
    /// The sparse model's result is kept only if it has lower stress from this many random
    /// sources than the drawing it started from.
    std::uint32_t judges = 16;
    /// Graphs of at most this many nodes also try a start from their classical scaling.
    std::uint32_t classicalUpTo = 300;
    /// Iterations of the sparse model and of all pairs.
    unsigned iterations = 12, allPairsIterations = 100;
    /// Graphs of at most smallUpTo nodes run up to smallIterations over all pairs: they are
    /// quick and still get closer to the minimum.
    std::uint32_t smallUpTo = 100;
    unsigned smallIterations = 300;
    /// Stop once no node moved further than this share of the mean desired edge length (the
    /// sparse model, all pairs).
    double settledMove = 1e-3, allPairsSettledMove = 1e-5;
};

/// Moves the nodes of the connected graph `g` from (x, y) towards lower stress, with distances
/// along the desired edge lengths. The result depends on the positions, `g` and `random`, not
/// on the number of threads of `pool`. `afterIteration` returns false to stop.
void refineByStress(const LevelGraph& g, std::vector<double>& x, std::vector<double>& y,
                    const StressSettings& settings, ThreadPool& pool, Random& random,
                    const std::function<bool()>& afterIteration);

/// The stress of two drawings (ax, ay) and (bx, by) of the connected graph `g` at their best
/// scales, over the pairs of each of `sources` with every node, with distances along the
/// edges' lengths (not the shorter ones that parallel edges ask for) and weights d^-2: 0 for a
/// drawing whose distances are the graph's, up to 1.
std::pair<double, double> sampledStress(const LevelGraph& g, const std::vector<double>& ax,
                                        const std::vector<double>& ay,
                                        const std::vector<double>& bx,
                                        const std::vector<double>& by,
                                        const std::vector<std::uint32_t>& sources);

} // namespace fm3::detail
