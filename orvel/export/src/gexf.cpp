// The GEXF 1.2 exporter: typed attributes, viz colour/position/size, and edge times from "year".
#include "picture.h"
#include "table.h"
#include "text.h"
#include "xmlwriter.h"

#include <orvel/export.h>
#include <orvel/properties.h>

#include <algorithm>
#include <cstdio>

namespace orv {
namespace {

// A list is a liststring holding a JSON array, as Gephi parses list values.
const output::TypeNames types = {"boolean", "integer", "double", "string", "liststring"};

// Columns that GEXF writes in its own way (viz position, the edge weight) are no attributes.
template <class Row> bool isAttribute(const output::Column<Row>& c) {
    return !c.position && !c.weight;
}

template <class Row>
void writeAttributes(output::XmlWriter& xml, const std::vector<output::Column<Row>>& columns,
                     const char* domain) {
    xml.start("attributes");
    xml.attribute("class", domain);
    xml.attribute("mode", "static");
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // A skipped column still uses up its index: if column 1 of three is a position, the ids
        // are 0 and 2. writeValues numbers its values by the same index, so both loops must run
        // over the same columns in the same order.
        if (!isAttribute(columns[i]))
            continue;
        xml.start("attribute");
        xml.attribute("id", std::to_string(i));
        xml.attribute("title", columns[i].name);
        xml.attribute("type", output::typeName(types, columns[i].type, columns[i].list));
        // The default stands for the rows that writeValues leaves out. A default whose text is
        // empty is not written.
        if (const std::string value = output::defaultText(columns[i]); !value.empty()) {
            xml.start("default");
            xml.text(value);
            xml.end();
        }
        xml.end();
    }
    xml.end();
}

template <class Row>
void writeValues(output::XmlWriter& xml, const std::vector<output::Column<Row>>& columns,
                 const Row& row) {
    // The attvalues element is opened at the first value found, so a row without values of its own
    // gets no empty element.
    bool started = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!isAttribute(columns[i]) || !columns[i].ownValue(row))
            continue;
        if (!started)
            xml.start("attvalues");
        started = true;
        xml.start("attvalue");
        xml.attribute("for", std::to_string(i));
        xml.attribute("value", output::valueText(columns[i].value(row), columns[i].list));
        xml.end();
    }
    if (started)
        xml.end();
}

// The distinct non-zero years of the edges of a link, in increasing order.
std::vector<int> yearsOf(const output::Link& link, const IntegerProperty* year) {
    // Edges of 2004, 0, 2001 and 2004 give 2001, 2004. The result is empty without a "year"
    // property or when every edge has 0.
    std::vector<int> years;
    if (!year)
        return years;
    for (edge e : link.edges)
        if (const int y = year->getEdgeValue(e); y != 0)
            years.push_back(y);
    // std::unique drops only equal neighbours, so the sort has to come first.
    std::sort(years.begin(), years.end());
    years.erase(std::unique(years.begin(), years.end()), years.end());
    return years;
}

} // namespace

// Builds the table and the picture first, then writes the document in one pass: attribute
// declarations, nodes, edges. The "viewColor", "viewLayout", "viewLabel" and "year" properties may
// each be absent, and what depends on them is then left out or replaced.
bool exportGEXF(const Graph& graph, std::ostream& out, const ExportOptions& options,
                std::string& error) {
    // Names that networkx's reader uses itself for the data of a node or an edge.
    const output::Table table = output::makeTable(
        graph, options, {"label", "viz", "start", "end", "spells", "pid", "parents"},
        {"id", "key", "label", "weight", "start", "end", "spells", "networkx_key"});
    output::RowProgress rows(options, table);
    const output::Picture picture = output::makePicture(graph, options.pageWidth);
    const auto* color = graph.findLocalProperty<ColorProperty>("viewColor");
    const auto* layout = graph.findLocalProperty<LayoutProperty>("viewLayout");
    const auto* label = graph.findLocalProperty<StringProperty>("viewLabel");
    const auto* year = graph.findLocalProperty<IntegerProperty>("year");
    // The mode is an attribute of the graph element, which is written before any edge, so the
    // links are searched for years ahead of time. One link with a year is enough to make the graph
    // dynamic.
    bool dynamic = false;
    for (const output::Link& link : table.links)
        dynamic = dynamic || !yearsOf(link, year).empty();

    output::XmlWriter xml(out, true);
    xml.start("gexf");
    xml.attribute("xmlns", "http://www.gexf.net/1.2draft");
    xml.attribute("xmlns:viz", "http://www.gexf.net/1.2draft/viz");
    xml.attribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    xml.attribute("xsi:schemaLocation",
                  "http://www.gexf.net/1.2draft http://www.gexf.net/1.2draft/gexf.xsd");
    xml.attribute("version", "1.2");
    xml.start("meta");
    xml.start("creator");
    xml.text("orvel");
    xml.end();
    xml.end();
    xml.start("graph");
    xml.attribute("defaultedgetype", table.directed ? "directed" : "undirected");
    xml.attribute("mode", dynamic ? "dynamic" : "static");
    if (dynamic)
        xml.attribute("timeformat", "double");
    writeAttributes(xml, table.nodeColumns, "node");
    writeAttributes(xml, table.edgeColumns, "edge");

    xml.start("nodes");
    for (node n : table.nodes) {
        xml.start("node");
        xml.attribute("id", output::nodeId(n));
        // The node's number stands in only when there is no "viewLabel" property at all; an empty
        // label in an existing property is written as it is.
        xml.attribute("label", label ? label->getNodeValue(n) : std::to_string(n.id));
        writeValues(xml, table.nodeColumns, n);
        if (color) {
            const Color c = color->getNodeValue(n);
            xml.start("viz:color");
            xml.attribute("r", std::to_string(c.r));
            xml.attribute("g", std::to_string(c.g));
            xml.attribute("b", std::to_string(c.b));
            // Alpha goes from 0..255 to 0..1, so 51 becomes 0.2, while red, green and blue keep
            // their whole numbers. The divisor is a double because an integer division would give
            // 0 for everything below 255.
            xml.attribute("a", output::numberText(c.a / 255.0));
            xml.end();
        }
        if (layout) {
            const Coord& c = layout->getNodeValue(n);
            xml.start("viz:position");
            xml.attribute("x", output::numberText(c.x));
            xml.attribute("y", output::numberText(c.y));
            xml.attribute("z", output::numberText(c.z));
            xml.end();
        }
        // The picture's arrays go by its own index, not by node id, hence the step through
        // indexOf.
        const std::size_t i = picture.indexOf[n.id];
        xml.start("viz:size");
        char size[32];
        // The picture's scale is divided out of the radius, as the positions above are the
        // layout's unscaled coordinates: a radius of 9 at scale 4 gives 2.25. Four significant
        // digits are kept.
        std::snprintf(size, sizeof size, "%.4g", picture.radius[i] / picture.scale);
        xml.attribute("value", size);
        xml.end();
        xml.end();
        rows.advance();
        // A failed write ends the loop after the current node. The edge loop below still starts,
        // but stops after its first link in the same way, and finish reports the error.
        if (xml.failed())
            break;
    }
    xml.end();

    xml.start("edges");
    for (std::size_t i = 0; i < table.links.size(); ++i) {
        const output::Link& link = table.links[i];
        xml.start("edge");
        xml.attribute("id", output::linkId(table, i));
        xml.attribute("source", output::nodeId(link.source));
        xml.attribute("target", output::nodeId(link.target));
        // The weight is the number of edges the link stands for, 3 for three merged parallel
        // edges. A multigraph gets no weight.
        if (!table.multigraph)
            xml.attribute("weight", std::to_string(link.edges.size()));
        const std::vector<int> years = yearsOf(link, year);
        // A single year fits the edge's own start and end, which must be set before writeValues
        // opens a child element. A link without years gets no times, even in a dynamic graph.
        if (years.size() == 1) {
            xml.attribute("start", std::to_string(years.front()));
            xml.attribute("end", std::to_string(years.front()));
        }
        writeValues(xml, table.edgeColumns, link);
        // Several years become one spell each, so 2001 and 2004 do not cover the years between
        // them, as a single start and end would.
        if (years.size() > 1) {
            xml.start("spells");
            for (int y : years) {
                xml.start("spell");
                xml.attribute("start", std::to_string(y));
                xml.attribute("end", std::to_string(y));
                xml.end();
            }
            xml.end();
        }
        xml.end();
        rows.advance();
        if (xml.failed())
            break;
    }
    xml.end();
    // The graph and gexf elements are still open here and are left to finish, whose result is also
    // the exporter's.
    return xml.finish(error);
}

} // namespace orv
