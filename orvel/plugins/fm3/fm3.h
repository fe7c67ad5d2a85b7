// FM3, the fast multipole multilevel method of Hachul and Juenger: a force-directed layout of
// large undirected graphs, over plain arrays and independent of any graph framework.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace fm3 {

struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

/// The graph to lay out: nodes 0 .. nodeCount - 1 and undirected edges between them.
/// Self-loops are ignored. Parallel edges merge into one of their mean desired length that
/// pulls its ends closer the more edges it stands for: k of them ask for 1 / (1 + log2(k) / 4)
/// of that length (two 0.8, sixteen 0.5, 255 or more about a third).
struct Graph {
    std::uint32_t nodeCount = 0;
    std::span<const std::pair<std::uint32_t, std::uint32_t>> edges;
    /// Empty, or the desired length of each edge (in place of Options::unitEdgeLength).
    std::span<const double> edgeLengths;
    /// Empty, or the radius of each node: an edge's desired length grows by its ends' radii,
    /// and packed components keep their nodes' radii apart.
    std::span<const double> nodeRadii;
};

/// How much work the force iterations do.
enum class Quality {
    Fast,    ///< fewer iterations, coarser multipole expansions
    Default, ///< the published iterations, 3 expansion terms
    Nice     ///< more iterations, finer expansions
};

struct Options {
    /// The desired length of an edge between two points.
    double unitEdgeLength = 10.0;
    /// The drawing depends on this seed only (not on the number of threads).
    std::uint64_t seed = 1;
    Quality quality = Quality::Default;
    /// Threads for the force computation, the calling one included; 0 means one per core.
    unsigned threads = 1;
    /// Width / height that the packed components should fill.
    double pageRatio = 1.0;
    /// Called now and then with the work done and the total work, in the same arbitrary units.
    /// Returning false stops the iterations early; every node still gets a position.
    std::function<bool(std::uint64_t done, std::uint64_t total)> progress;
    /// Empty, or called once the layout holds its own copy of the graph's `edges` and
    /// `edgeLengths`, before its iterations take their memory: the caller may give back what
    /// they view then (`nodeRadii` stays in use to the end).
    std::function<void()> edgesCopied;
};

struct Result {
    std::vector<Point> positions; ///< one per node, all finite
    bool stopped = false;         ///< the progress callback stopped the iterations early
};

/// Lays out `graph`: each connected component on its own by the multilevel method, its leaves
/// spread beside their hubs, refined by stress majorisation where that helps (all but the
/// sparsest large components) and, but for small sparse components, by a few calm force
/// iterations where they lower stress further; then the components packed into a compact
/// drawing of about Options::pageRatio, one and a half mean edge lengths apart, isolated nodes
/// in a grid block beneath it, as wide as it is (or square for the page ratio, when wider). The
/// mean edge length of each component's drawing is its mean desired edge length.
/// Throws std::invalid_argument for an edge end out of range, a length array of the wrong size,
/// or a desired length or radius that is negative or not finite.
Result layout(const Graph& graph, const Options& options = {});

} // namespace fm3
