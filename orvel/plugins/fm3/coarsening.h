// Coarsening by solar systems and the placement that goes back from a coarse level to the finer.
#pragma once

#include "levelgraph.h"
#include "random.h"

#include <cstdint>
#include <span>
#include <vector>

namespace fm3::detail {

enum class Role : std::uint8_t { Sun, Planet, Moon };

/// How the nodes of a level were grouped into solar systems, and the coarser level they form.
struct SolarSystems {
    LevelGraph coarse;                 ///< one node per system, mass = total mass of its nodes
    std::vector<std::uint32_t> system; ///< the coarse node of each fine node
    std::vector<Role> role;
    std::vector<std::uint32_t> anchor; ///< a planet's sun, a moon's planet, a sun itself
    std::vector<double> sunDistance;   ///< desired distance from the node to its sun
};

/// Groups the nodes of the connected graph `fine` into solar systems. Suns are chosen one by one,
/// each among a few random candidates as the one of least star mass, at least three hops from
/// every earlier sun; their neighbours become planets and every other node a moon of its nearest
/// planet. An edge between systems gets the length d(s, sun) + length + d(t, sun); parallel
/// edges between two systems are merged with the mean length.
SolarSystems collapseSolarSystems(const LevelGraph& fine, Random& random);

/// Positions for the nodes of `fine` from the positions (cx, cy) of the coarse nodes: each sun
/// at its system's place, the other nodes at the mean of the points that their edges to other
/// systems suggest, else spread over the widest free angle around their sun or planet.
void placeFromCoarse(const LevelGraph& fine, const SolarSystems& systems,
                     std::span<const double> cx, std::span<const double> cy, std::span<double> x,
                     std::span<double> y, Random& random);

/// Random positions in a square that leaves room for every node of `graph`.
void placeAtRandom(const LevelGraph& graph, std::span<double> x, std::span<double> y,
                   Random& random);

} // namespace fm3::detail
