// Communities of an undirected weighted graph by the Leiden method (Traag, Waltman and van Eck)
// with the modularity objective, through igraph; over plain arrays and independent of any graph
// framework.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace leiden {

/// The graph: nodes 0 .. nodeCount - 1 and undirected edges between them. Self-loops are
/// ignored; parallel edges add up, so that two authors who wrote together three times are
/// joined with weight 3.
struct Graph {
    std::uint32_t nodeCount = 0;
    std::span<const std::pair<std::uint32_t, std::uint32_t>> edges;
    /// Empty, or the weight of each edge (positive and finite); 1 each when empty.
    std::span<const double> weights;
    /// Empty, or for each node whether it is a connector: a node that is not clustered itself
    /// but joins each pair of its neighbours, once for each connector they share (as a
    /// publication joins its authors; edges between two connectors are ignored). The others
    /// are clustered on that projection, then each connector joins the community that most of
    /// its neighbours are in (the lowest-numbered on a tie).
    std::span<const bool> connectors;
};

struct Options {
    /// Above 1, more and smaller communities; below 1, fewer and larger ones.
    double resolution = 1.0;
    std::uint64_t seed = 1;
    /// Called before each pass of the method with the passes done and the most passes it makes.
    /// Returning false stops it; every node still gets a community.
    std::function<bool(std::uint64_t done, std::uint64_t total)> progress;
};

struct Result {
    /// The community of each node, numbered from 0 by the number of clustered (not connector)
    /// nodes in it, the largest first, equal sizes in the order of their smallest node.
    /// Clustered nodes with no edge, and connectors with no clustered neighbour, are
    /// communities of their own, numbered in the same way.
    std::vector<std::uint32_t> community;
    std::uint32_t communityCount = 0;
    /// The modularity of the partition of the clustered nodes, at the given resolution.
    double modularity = 0;
    bool stopped = false; ///< the progress callback stopped the method early
};

/// The communities of `graph`, by passes of the method until a pass changes no community or
/// raises the modularity by less than 0.001 (50 passes at most).
/// Determinism: the result depends only on the weighted graph that the edges add up to (not on
/// their order or direction), the connectors, the options' resolution and seed, and the release
/// of igraph: the same input gives the same communities on every run and machine, whatever
/// other code in the process does with igraph's own random generator.
/// Calls from several threads run one after the other (igraph's default random generator and
/// error handlers are process-wide; each run sets its own and restores them afterwards).
/// Throws std::invalid_argument for an edge end out of range, an array of the wrong size, a
/// weight that is not positive and finite or a resolution that is not; std::runtime_error when
/// igraph fails (as when memory runs out).
Result communities(const Graph& graph, const Options& options = {});

} // namespace leiden
