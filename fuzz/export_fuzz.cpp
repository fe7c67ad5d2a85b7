// Fuzz target: the exporters. Each input builds a small graph (nodes, edges, properties of every
// type with any bytes as names and texts, defaults, a layout, communities) and the options, and
// writes it in every format into memory. Every writer must succeed; the GraphML and GEXF must be
// well-formed XML by libxml2, the JSON must parse with nlohmann and hold every node, the SVG must
// be well-formed and use only the elements and attributes of the map, the map page's data must
// parse as JSON and cannot end its script element, and the PNG must start as a PNG.
#include "fuzz_check.h"

#include <orvel/export.h>
#include <orvel/graph.h>
#include <orvel/properties.h>

#include <fuzzer/FuzzedDataProvider.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// checkSvgElement accepts only these names, so an element or attribute that the SVG writer starts
// to use has to be added here or in kSvgAttributes. Since the graph's names and texts hold any
// bytes, a name outside the lists can mean that a text was written without escaping and became
// markup.
const std::set<std::string> kSvgElements = {"svg",  "g",    "title", "defs",   "linearGradient",
                                            "stop", "rect", "line",  "circle", "text"};
const std::set<std::string> kSvgAttributes = {"xmlns",
                                              "version",
                                              "width",
                                              "height",
                                              "viewBox",
                                              "class",
                                              "id",
                                              "transform",
                                              "x",
                                              "y",
                                              "x1",
                                              "y1",
                                              "x2",
                                              "y2",
                                              "cx",
                                              "cy",
                                              "r",
                                              "fill",
                                              "fill-opacity",
                                              "stroke",
                                              "stroke-width",
                                              "stroke-opacity",
                                              "stroke-linecap",
                                              "stroke-linejoin",
                                              "paint-order",
                                              "font-family",
                                              "font-size",
                                              "font-weight",
                                              "text-anchor",
                                              "offset",
                                              "stop-color"};

void ignoreXmlError(void*, const char*, ...) {}

xmlDocPtr parseXml(const std::string& text, const char* format) {
    // The format only serves as the document's name. XML_PARSE_NONET keeps the parser off the
    // network, XML_PARSE_HUGE lifts its built-in size limits, and without the recover option
    // malformed text gives null rather than a repaired tree.
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), format, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_HUGE);
    FUZZ_CHECK(doc != nullptr, std::string(format) + " is not well-formed XML");
    return doc;
}

// Takes a node and its following siblings in the loop and their children by recursion, so one call
// on the root covers the whole tree; a null child list ends it. Only names are checked, not
// values.
void checkSvgElement(const xmlNode* element) {
    for (const xmlNode* n = element; n != nullptr; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = reinterpret_cast<const char*>(n->name);
        FUZZ_CHECK(kSvgElements.count(name), "an SVG element of its own: " + name);
        for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
            const std::string attribute = reinterpret_cast<const char*>(a->name);
            FUZZ_CHECK(kSvgAttributes.count(attribute),
                       "an SVG attribute of its own: " + attribute);
        }
        checkSvgElement(n->children);
    }
}

// Any bytes, up to a few, so that names collide now and then.
std::string bytes(FuzzedDataProvider& in, std::size_t most) {
    return in.ConsumeRandomLengthString(most);
}

// Sets random values in the local property called name. make draws a new value from the input at
// every call, and is called only where the bool drawn before it is true, so what a byte of the
// input means depends on the earlier choices.
template <class Property, class Make>
void fill(orv::Graph& graph, FuzzedDataProvider& in, const std::vector<orv::node>& nodes,
          const std::vector<orv::edge>& edges, const std::string& name, Make make) {
    auto* p = graph.getLocalProperty<Property>(name);
    if (p == nullptr)
        return;
    // The values for all nodes and all edges come first, so that those of single nodes and edges
    // are laid over them rather than replaced by them.
    if (in.ConsumeBool())
        p->setAllNodeValue(make());
    if (in.ConsumeBool())
        p->setAllEdgeValue(make());
    for (orv::node n : nodes)
        if (in.ConsumeBool())
            p->setNodeValue(n, make());
    for (orv::edge e : edges)
        if (in.ConsumeBool())
            p->setEdgeValue(e, make());
}

void buildGraph(orv::Graph& graph, FuzzedDataProvider& in) {
    std::vector<orv::node> nodes;
    graph.addNodes(in.ConsumeIntegralInRange<std::size_t>(0, 24), nodes);
    std::vector<orv::edge> edges;
    // Without nodes, nodes.size() - 1 would wrap round to the largest size_t and index past the
    // empty vector. The two ends are drawn independently, so loops and parallel edges can occur,
    // and mergeParallelEdges has something to work on.
    if (!nodes.empty()) {
        const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 48);
        for (std::size_t i = 0; i < count; ++i) {
            const orv::node s = nodes[in.ConsumeIntegralInRange<std::size_t>(0, nodes.size() - 1)];
            const orv::node t = nodes[in.ConsumeIntegralInRange<std::size_t>(0, nodes.size() - 1)];
            edges.push_back(graph.addEdge(s, t));
        }
    }
    const std::size_t properties = in.ConsumeIntegralInRange<std::size_t>(0, 8);
    // Once the input is used up every draw returns its lowest value, so further rounds would all
    // be the same.
    for (std::size_t i = 0; i < properties && in.remaining_bytes() > 0; ++i) {
        // The names the writers give a meaning to, or any bytes.
        static const char* const known[] = {"name",       "key",       "year",      "type",
                                            "title",      "community", "viewLabel", "viewColor",
                                            "viewLayout", "viewSize",  "id",        "weight",
                                            "source",     "target",    "x",         "label"};
        // A known name is drawn apart from the type, so viewLayout may turn out to be a text or a
        // number, and the writers have to cope with it.
        const std::string name =
            in.ConsumeBool()
                ? known[in.ConsumeIntegralInRange<std::size_t>(0, std::size(known) - 1)]
                : bytes(in, 12);
        switch (in.ConsumeIntegralInRange(0, 8)) {
        case 0:
            fill<orv::StringProperty>(graph, in, nodes, edges, name, [&] { return bytes(in, 40); });
            break;
        case 1:
            fill<orv::IntegerProperty>(graph, in, nodes, edges, name,
                                       [&] { return in.ConsumeIntegral<int>(); });
            break;
        case 2:
            fill<orv::DoubleProperty>(graph, in, nodes, edges, name,
                                      [&] { return in.ConsumeFloatingPoint<double>(); });
            break;
        case 3:
            fill<orv::BooleanProperty>(graph, in, nodes, edges, name,
                                       [&] { return in.ConsumeBool(); });
            break;
        case 4:
            fill<orv::ColorProperty>(graph, in, nodes, edges, name, [&] {
                // A braced list is evaluated from left to right, so the same input gives the same
                // colour in any build; arguments in parentheses have no fixed order. The
                // coordinates and sizes below rely on this too.
                return orv::Color{
                    in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>(),
                    in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>()};
            });
            break;
        case 5:
            // The doubles span the whole finite range but are never NaN or infinite. Two
            // coordinates can still lie further apart than a double can hold: 1.7e308 minus
            // -1.7e308 is infinite.
            fill<orv::LayoutProperty>(graph, in, nodes, edges, name, [&] {
                return orv::Coord{in.ConsumeFloatingPoint<double>(),
                                  in.ConsumeFloatingPoint<double>(),
                                  in.ConsumeFloatingPoint<double>()};
            });
            break;
        case 6:
            fill<orv::SizeProperty>(graph, in, nodes, edges, name, [&] {
                return orv::Size{in.ConsumeFloatingPoint<double>(),
                                 in.ConsumeFloatingPoint<double>(),
                                 in.ConsumeFloatingPoint<double>()};
            });
            break;
        case 7:
            fill<orv::IntegerVectorProperty>(graph, in, nodes, edges, name, [&] {
                std::vector<int> v(in.ConsumeIntegralInRange<std::size_t>(0, 4));
                for (int& x : v)
                    x = in.ConsumeIntegral<int>();
                return v;
            });
            break;
        default:
            fill<orv::StringVectorProperty>(graph, in, nodes, edges, name, [&] {
                std::vector<std::string> v(in.ConsumeIntegralInRange<std::size_t>(0, 4));
                for (std::string& x : v)
                    x = bytes(in, 16);
                return v;
            });
            break;
        }
    }
}

void checkOutput(const orv::ExportFormat& format, const std::string& text,
                 const orv::Graph& graph) {
    // Formats are told apart by their extension; one not named here is written, but its text is
    // not looked at.
    const std::string extension = format.extension;
    if (extension == ".graphml" || extension == ".gexf") {
        xmlFreeDoc(parseXml(text, format.extension));
    } else if (extension == ".svg") {
        xmlDocPtr doc = parseXml(text, format.extension);
        checkSvgElement(xmlDocGetRootElement(doc));
        xmlFreeDoc(doc);
    } else if (extension == ".json") {
        // The last argument turns parse exceptions off: bad JSON gives a discarded value, which
        // has to be ruled out before at() is used. The count expected is that of the whole graph,
        // whether keepIsolated is set or not.
        const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
        FUZZ_CHECK(!document.is_discarded(), "the JSON does not parse");
        FUZZ_CHECK(document.at("nodes").size() == graph.numberOfNodes(), "a node is missing");
    } else if (extension == ".html") {
        // The data starts right after this 20-character marker: found at 500, it puts from at 520.
        // The marker has to match the page's bytes exactly, closing '>' included.
        const std::string open = "id=\"orvel-map-data\">";
        const std::size_t start = text.find(open);
        FUZZ_CHECK(start != std::string::npos, "the page has no data");
        const std::size_t from = start + open.size();
        const std::size_t end = text.find("</script", from);
        FUZZ_CHECK(end != std::string::npos, "the data's script element does not end");
        const std::string data = text.substr(from, end - from);
        // Stronger than the search for "</script", which is exact in case: without any '<' the
        // data can hold no end tag in any spelling, nor open a comment. If the data did hold
        // "</script", end would cut it there and the parse below would see only a part.
        FUZZ_CHECK(data.find('<') == std::string::npos, "a '<' in the page's data");
        FUZZ_CHECK(!nlohmann::json::parse(data, nullptr, false).is_discarded(),
                   "the page's data does not parse");
    } else if (extension == ".png") {
        // The literal has no NUL, so all 8 bytes are compared; a shorter or empty text compares
        // unequal and does not throw.
        FUZZ_CHECK(text.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0, "the PNG has no signature");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xmlSetGenericErrorFunc(nullptr, ignoreXmlError);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    orv::ExportOptions options;
    // FuzzedDataProvider takes integers from the end of the input and strings from the front, so
    // these options and the png draw use the last six bytes, whatever graph follows. A draw added
    // before them changes the meaning of every stored input.
    options.mergeParallelEdges = in.ConsumeBool();
    options.keepIsolated = in.ConsumeBool();
    options.colorBy = static_cast<orv::MapColorBy>(in.ConsumeIntegralInRange(0, 3));
    options.pageWidth = in.ConsumeIntegralInRange(16, 2400);
    // The picture is rendered by librsvg and compressed, slow beside the rest: one input in 64.
    const bool png = in.ConsumeIntegralInRange(0, 63) == 0;
    orv::Graph graph;
    buildGraph(graph, in);
    // Every writer tried gets the same graph and options. A format added to exportFormats is
    // written without a change here, but checkOutput needs a branch for it.
    for (const orv::ExportFormat& format : orv::exportFormats()) {
        if (std::string(format.extension) == ".png" && !png)
            continue;
        std::ostringstream out;
        std::string error;
        FUZZ_CHECK(format.write(graph, out, options, error),
                   std::string(format.extension) + ": " + error);
        checkOutput(format, out.str(), graph);
    }
    return 0;
}
