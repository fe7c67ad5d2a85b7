// The rules of a map of a graph, shared by every exporter that draws one (the SVG and PNG
// picture, the interactive page): which nodes it shows, where, how big and in which colour,
// which edges it draws, which labels fit, and what its legend says. Nothing here writes a
// format; an exporter reads a Map and draws it.
//
// The rules, for a graph with a "viewLayout":
// - Weight of a node: a publication (a node with a non-empty string "key") weighs 1; another
//   node its integer "publications" when the graph has that property (at least 1); otherwise,
//   when the graph has publication nodes, the number of its distinct neighbours that are
//   publications; otherwise (or when that gives 0) its degree, at least 1.
// - Shown: every node, except (by default, and only when the graph has edges) the nodes without
//   any neighbour other than themselves, which the legend counts.
// - Size: a circle whose area is proportional to the weight, with a readable minimum radius;
//   the largest radius follows the density of the page, and a weight of 1 gets at most a third
//   of it. Without a layout the nodes stand on a grid in creation order.
// - Importance rank: by weight, then degree, then creation order; 0 is the most important.
// - Fill: by the integer "community" (0 = largest) when present and colouring by community: the
//   first kCommunityColors communities get the qualitative palette, the rest and the nodes in
//   none (-1) grey; by mean year with ColorBy::Year (a sequential palette over the legend's
//   year scale; grey without a year); otherwise the node's own "viewColor" when it has a value
//   of its own (not the property's default), else a neutral blue-grey.
// - Page: the layout fitted into MapOptions::width × height with room for the largest node; a
//   layout higher than wide leaves the page narrower (Map::width), one wider than high lower.
// - Ring: a node whose boolean "from KoRVA" is true is ringed in the import's aquamarine.
// - Mean year: the mean of the positive "year" of the node's incident edges, each publication
//   once (edges with the same non-empty "key" count once); 0 when there is none.
// - Edges: one per pair of shown nodes, weighted by the number of edges between them (the
//   joint publications), strongest first, at most MapOptions::maxEdges of them (by default as
//   many as the page can show); width and opacity grow with the weight. Self-loops are left
//   out of the map.
// - Labels: "viewLabel" trimmed, else "name", each kept only where its box overlaps no kept
//   label and stays on the page. Order: the ten most important nodes interleaved with the ten
//   most connected (by degree, then creation order; the most important first), then the others
//   by importance. Places: below the node, above, right, left, beside a corner, then below or
//   above starting or ending under the centre; at each text size the place covering the fewest
//   other nodes (covering one of the first twenty counts most), the text growing with the node
//   and trying smaller sizes where no place is free. The first twenty are promised: where some
//   find no place they are placed again with the missing ones ahead, then in smaller text; in
//   the smallest they may stand a line further out, and one may take a place blocked by up to
//   three others of them that can move to other free places. Map::labels lists the labels in
//   that order.
#pragma once

#include <orvel/color.h>
#include <orvel/export.h>
#include <orvel/graph.h>

#include <cstddef>
#include <string>
#include <vector>

namespace orv::output {

/// What the fill colour of the nodes means: Automatic (Community when the graph has
/// "community", else Own), Community, Own ("viewColor") or Year (mean year).
using ColorBy = MapColorBy;

/// How a map is made.
struct MapOptions {
    /// The largest drawing area in pixels (height 0: three quarters of the width); Map::width
    /// and Map::height give the part the layout's proportions use.
    double width = 1600;
    double height = 0;
    /// Keep the nodes without neighbours (by default they are left out and counted).
    bool keepIsolated = false;
    ColorBy colorBy = ColorBy::Automatic;
    /// The most edges drawn; 0 chooses from the page area (one per 64 square pixels).
    std::size_t maxEdges = 0;
    /// The most labels placed (0: no labels).
    std::size_t maxLabels = 300;
};

/// The qualitative palette of communities; community k < kCommunityColors gets colour k.
constexpr std::size_t kCommunityColors = 12;
Color communityColor(int community);
/// The grey of communities beyond the palette and of nodes without a value to colour by.
Color otherColor();
/// The colour of a node of no colour of its own.
Color neutralColor();
/// The ring of laboratory members (the import's aquamarine).
Color memberColor();
/// The sequential palette of years at t in [0, 1] (dark blue through green to yellow).
Color yearColor(double t);
/// "#rrggbb".
std::string hexColor(Color c);

struct MapNode {
    node n;
    double x = 0, y = 0; ///< centre on the page, pixels, y growing downwards
    double radius = 0;   ///< pixels
    Color fill;
    bool member = false; ///< drawn with the membership ring
    unsigned weight = 1; ///< publications, or what stands in for them
    unsigned degree = 0; ///< graph.deg()
    int community = -1;  ///< -1 without "community"
    double meanYear = 0; ///< 0 without a year (computed only when colouring by year)
    unsigned rank = 0;   ///< 0 = the most important node
    std::string label;   ///< UTF-8, trimmed; may be empty
};

struct MapEdge {
    std::size_t a, b; ///< indices in Map::nodes
    unsigned weight;  ///< number of edges between the two nodes
    double width;     ///< stroke width, pixels
    double opacity;   ///< stroke opacity, 0..1
};

struct LabelBox {
    double x0, y0, x1, y1;
    bool overlaps(const LabelBox& o) const {
        return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
};

struct MapLabel {
    std::size_t node; ///< index in Map::nodes
    std::string text;
    double x = 0, y = 0;           ///< anchor point: x by `anchor`, y the baseline
    double fontSize = 10;          ///< pixels
    const char* anchor = "middle"; ///< SVG text-anchor: "start", "middle" or "end"
    LabelBox box;                  ///< the estimated box of the text, page pixels
};

struct LegendCommunity {
    int community;
    unsigned size; ///< shown nodes in it
    Color color;
    std::string largest; ///< label of its most important node
};

struct Legend {
    ColorBy colorBy = ColorBy::Own; ///< what the colours mean (never Automatic)
    /// What the nodes are: "authors" when the graph names its nodes ("name") and has no
    /// publication nodes (none with a "key"), else "nodes".
    std::string nodeNoun = "nodes";
    /// The size's meaning: "publications", "publication neighbours" or "degree" (as most nodes
    /// other than publications got their weight), "one per publication" when all nodes are
    /// publications; and the smallest and largest weight shown with their radius.
    std::string sizeMeaning;
    unsigned minWeight = 0, maxWeight = 0;
    double minRadius = 0, maxRadius = 0;
    /// With colouring by community: the coloured ones, largest first, and the rest.
    std::vector<LegendCommunity> communities;
    unsigned otherCommunities = 0, otherCommunityNodes = 0;
    /// Shown nodes whose "community" is negative (in none), drawn grey.
    std::size_t noCommunityNodes = 0;
    /// With colouring by year: the scale's ends (yearColor(0) and yearColor(1)).
    int firstYear = 0, lastYear = 0;
    std::size_t memberNodes = 0; ///< shown nodes with the ring
    std::size_t nodes = 0;       ///< nodes of the graph
    std::size_t shownNodes = 0;
    std::size_t hiddenIsolated = 0; ///< left out for having no neighbour
    std::size_t pairs = 0;          ///< pairs of shown nodes joined by an edge
    std::size_t edges = 0;          ///< edges of the graph
    std::size_t edgesNotDrawn = 0;  ///< pairs left out to keep the map readable
};

struct Map {
    double width = 0, height = 0; ///< the drawing area, pixels
    /// The shown nodes in creation order.
    std::vector<MapNode> nodes;
    /// Indices in `nodes` from the most important to the least.
    std::vector<std::size_t> byRank;
    /// The drawn edges, strongest first.
    std::vector<MapEdge> edges;
    /// The placed labels, in the order of placement above (most important first).
    std::vector<MapLabel> labels;
    Legend legend;
    bool laidOut = false; ///< positions from "viewLayout" (otherwise a grid)
};

/// The map of `graph` by the rules above.
Map makeMap(const Graph& graph, const MapOptions& options);

/// The font size of the label of a node of `radius` on a map whose largest node has `maxRadius`
/// (larger nodes, larger text: 9.5 to 18.5 pixels).
double labelSize(double radius, double maxRadius);
/// The estimated width of `utf8` in DejaVu Sans at `fontSize` pixels (never less than the
/// real one for Latin text).
double textWidth(const std::string& utf8, double fontSize);
/// Places labels for `map.nodes` in rank order within a page of width × height, at most
/// `maxLabels`; what makeMap() does, for a page that reuses the rules at another size.
std::vector<MapLabel> placeLabels(const Map& map, double width, double height,
                                  std::size_t maxLabels);

} // namespace orv::output
