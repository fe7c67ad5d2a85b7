// Writing a graph for other tools: GraphML, GEXF, node-link JSON, an SVG picture and a map page,
// chosen by the extension of the output file, and the host's codes of node shapes and label
// positions.
#pragma once

#include <orvel/graph.h>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace orv {

/// The codes of "viewShape": the outline a node is drawn with. Other codes draw a circle.
enum class NodeShape : int {
    Circle = 0,
    Triangle = 1, ///< pointing up
    Diamond = 2,
    Pentagon = 3,
    Square = 4,
    Hexagon = 5,
    Star = 6, ///< five points
    Cross = 7,
};

/// The codes of "viewLabelPosition": where a node's label stands. Other codes centre it.
enum class LabelPosition : int {
    Center = 0, ///< on the node
    Top = 1,    ///< above the node
    Bottom = 2, ///< below the node
    Left = 3,
    Right = 4,
};

/// What the colours of a map (the SVG and PNG picture, the map page) mean.
enum class MapColorBy {
    Automatic, ///< the node's "community" when the graph has one, else its own colour
    Community, ///< the node's "community" (its own colour when the graph has none)
    Own,       ///< the node's own "viewColor"
    Year,      ///< the mean year of the node's publications, on a sequential scale
};

/// How a graph is written.
struct ExportOptions {
    /// Write the parallel edges of each pair of nodes (in either direction) as one undirected
    /// edge: it carries "weight", the number of edges it stands for, and each edge property as
    /// the list of their values in edge creation order (so "key", "type" and "year" line up, one
    /// entry per joint publication). The output graph is then simple and undirected. Without
    /// this, the graph is written as it is: a directed multigraph.
    bool mergeParallelEdges = false;
    /// The width of the map in the SVG picture in pixels, without its legend; its height
    /// follows the layout's proportions.
    double pageWidth = 1600;
    /// In a picture or a map page, keep the nodes without any neighbour (by default they are
    /// left out and counted in the legend).
    bool keepIsolated = false;
    /// What the colours of a picture or a map page mean.
    MapColorBy colorBy = MapColorBy::Automatic;
    /// When set, a writer calls it now and then with how much of the file it has written:
    /// `done` of `total` units of its choosing (the data formats count the nodes and edges
    /// written), for a progress display. A writer that does not report leaves it uncalled.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
};

// What every data format (GraphML, GEXF, JSON) writes: each property for the elements it
// describes, that is for the nodes when some node has a value of its own or the node default
// was set, the same for edges, and for the nodes when it describes neither. The property's
// default is declared once (GraphML: the key's <default>; GEXF: the attribute's <default>; JSON:
// the members "node_default" and "edge_default" of "graph", where networkx keeps the defaults it
// reads from the other two), and an element carries only a value of its own, one that differs
// from the default. The XML formats declare no empty string default, which networkx would read
// as the text "None": a reader takes the empty string for a value it does not find. Merged
// edges carry every column. A property whose name the format, or networkx's reader of it, uses for
// itself is written with the suffix "_2" (JSON: "id" of nodes, "source", "target" and, in a
// multigraph, "key" of links; GEXF: "key", "label", "weight", "start", "end", "spells" of edges and
// "label", "viz", "start", "end", "spells", "pid", "parents" of nodes), as is the second of two
// columns of one name ("weight" of a merged edge, or "x" and "y" of the layout, against a
// property).

/// An exporter writes `graph` to `out`. It returns false, with a message in `error`, when the
/// graph cannot be written; it never stops on a value's text: every text is written as valid
/// UTF-8 (a byte that is not part of valid UTF-8 becomes the Latin-1 character of that byte;
/// in XML, characters XML 1.0 forbids become U+FFFD) and escaped by the format's library.
using Exporter = bool (*)(const Graph& graph, std::ostream& out, const ExportOptions& options,
                          std::string& error);

/// One output format: the file extension that selects it (lower case, with its dot), a one-line
/// description, and its exporter.
struct ExportFormat {
    const char* extension;
    const char* description;
    Exporter write;
};

/// The known formats, sorted by extension: ".gexf", ".graphml", ".html", ".json", ".png",
/// ".svg".
const std::vector<ExportFormat>& exportFormats();

/// The format selected by the extension of `path` (compared without regard to case), or nullptr
/// with a message in `error` that names the path and lists the known extensions.
const ExportFormat* findExportFormat(const std::string& path, std::string& error);

/// Whether `path` can receive a graph: its extension names a known format, it (or the file its
/// symbolic links lead to) is not a folder nor a file the user may not write, and its folder
/// exists and lets a file be created in it. False with a message naming the path
/// and the reason otherwise (for an unknown extension, the message lists the known ones).
/// Leaves nothing behind.
bool checkExportPath(const std::string& path, std::string& error);

/// Writes `graph` to the file `path` in the format of its extension. The file is written in the
/// same folder, without a name where the file system allows it (else under a hidden temporary
/// name, ".NAME.PID-NUMBER.tmp"), and renamed to `path` once complete, so `path` is either the
/// complete new file or, on failure, exactly what it was before (absent or the old file); a
/// failure, running out of memory included, leaves no other file. The temporary files of
/// `path` that processes no longer running left behind (killed before they could remove them)
/// are removed first.
/// A file it replaces keeps its permissions; a file the user may not write is not replaced. A
/// symbolic link is followed: the file it names is replaced and the link stays. A device or a
/// pipe is written in place. False with a message naming the path and the reason when the
/// extension is unknown or the file cannot be written completely.
bool exportGraph(const Graph& graph, const std::string& path, const ExportOptions& options,
                 std::string& error);

/// GraphML: each property as a key of its own type (int, boolean, double, string) for the
/// elements it describes, with its default; a colour as "#rrggbb" text, "#rrggbbaa" when its alpha
/// is not 255; "viewLayout" as the doubles "x" and "y" (and "z" when a node has one); vectors,
/// sizes and other coordinates as a string holding a JSON array.
bool exportGraphML(const Graph& graph, std::ostream& out, const ExportOptions& options,
                   std::string& error);

/// GEXF 1.2 as Gephi and networkx read it: the properties as typed attributes (liststring, with
/// a JSON array, for vectors); "viewColor", "viewLayout" and the node size of the picture as viz
/// colour, position and size; an edge's "year" as its time (start and end, or one spell per year
/// of a merged edge), so that Gephi's timeline replays the graph year by year. The time comes
/// from an integer edge property named "year", whose value 0 means that the edge has no year:
/// such an edge has no time.
bool exportGEXF(const Graph& graph, std::ostream& out, const ExportOptions& options,
                std::string& error);

/// Node-link JSON as networkx's node_link_data writes it: "directed", "multigraph", "graph",
/// "nodes" with "id" (the node id) and "links" with "source", "target" and, for a multigraph,
/// "key" (the edge id); each value of an element's own as a member, of its JSON type, and the
/// defaults in "graph" ("node_default", "edge_default").
bool exportJSON(const Graph& graph, std::ostream& out, const ExportOptions& options,
                std::string& error);

/// An SVG map of the graph laid out by "viewLayout" (nodes on a grid when there is none),
/// `options.pageWidth` wide, with its legend on the right: each node a circle whose area grows
/// with its number of publications, coloured by community, by its own colour or by mean year
/// (`options.colorBy`), ringed in aquamarine for laboratory members; one line per pair of
/// nodes beneath them, wider and darker the more edges it stands for, the strongest ones as
/// many as the page can show; the labels of the most important nodes that fit without
/// overlapping, larger for larger nodes. Nodes without neighbours are left out unless
/// `options.keepIsolated`. The legend says what size and colour mean, names the communities
/// with their largest node, and counts what is shown and what is left out. The rules are those
/// of the map module, which the interactive page shares.
bool exportSVG(const Graph& graph, std::ostream& out, const ExportOptions& options,
               std::string& error);

/// The SVG map rendered by librsvg into a PNG image that fits a 1920 × 1080 slide.
bool exportPNG(const Graph& graph, std::ostream& out, const ExportOptions& options,
               std::string& error);

/// An interactive map page: one HTML file that holds the graph, its layout and the renderer
/// (sigma.js with graphology, inlined), and opens offline in any browser. It follows the map
/// rules of the picture (keepIsolated and colorBy included); the edges are drawn once per pair
/// of nodes, the strongest first (at most 20,000); hovering a node shows its
/// details, clicking it highlights its neighbours and lists its publications (the distinct "key"
/// of its edges, or its neighbours that carry a "key", with their "title"); a search box finds
/// nodes by any part of their label, without regard to case or accents; the edges can be
/// limited to a range of "year"; the legend switches communities ("community") on and off.
bool exportMapPage(const Graph& graph, std::ostream& out, const ExportOptions& options,
                   std::string& error);

} // namespace orv
