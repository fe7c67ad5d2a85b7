// Leaves beside their hub: nodes of degree one are put near the node they hang from, spread
// over the free angles around it, instead of wherever the forces left them.
#pragma once

#include "levelgraph.h"

#include <vector>

namespace fm3::detail {

/// Moves every node of degree one of the connected graph `g` to `fraction` times its edge's
/// desired length from its neighbour (the hub), or with a fraction of 0 keeps its distance,
/// the leaves of one hub spread evenly over the angles its other edges leave free, in the
/// order they had around it; leaves that would crowd one circle are staggered nearer and
/// further instead. With a `bunch` above 0, only hubs with at least that many leaves, all
/// within a third of the turn or all at one distance, move them. A graph of two nodes stays
/// as it is.
void placeLeaves(const LevelGraph& g, std::vector<double>& x, std::vector<double>& y,
                 double fraction, std::size_t bunch = 0);

} // namespace fm3::detail
