// The geometry of a graph on a page: where each node stands and how big it is, by its degree.
// GEXF gives Gephi these node sizes; the map pictures have their own rules (mapstyle.h).
#pragma once

#include <orvel/graph.h>

#include <vector>

namespace orv::output {

struct Picture {
    /// The live nodes in creation order; the vectors below are indexed like this one.
    std::vector<node> nodes;
    /// Page coordinates in pixels, y growing downwards.
    std::vector<double> x, y;
    /// The radius each node is drawn with, in pixels.
    std::vector<double> radius;
    /// The radius of a node of average importance, in pixels.
    double baseRadius = 6;
    /// Pixels per layout unit.
    double scale = 1;
    /// Whether the positions come from "viewLayout" (otherwise the nodes stand on a grid).
    bool laidOut = false;
    /// Index in `nodes` of each node id (maxNodeId() entries; unused for dead ids).
    std::vector<unsigned> indexOf;
};

/// The picture of `graph` at most `pageWidth` pixels wide: the layout "viewLayout" (y pointing
/// up, as layouts draw it) scaled so that the graph fills the width but edges stay of moderate
/// length; without a layout, or when all nodes share one position, a grid in creation order.
/// Nodes are sized by the typical edge length and grow with their degree.
Picture makePicture(const Graph& graph, double pageWidth);

} // namespace orv::output
