// The GraphML exporter: one typed key per column with the property's default, and on each
// element the values of its own.
#include "table.h"
#include "xmlwriter.h"

#include <orvel/export.h>

#include <string>

namespace orv {
namespace {

// GraphML has no list type: a list is a string holding a JSON array.
const output::TypeNames types = {"boolean", "int", "double", "string", "string"};

// Keys are numbered across nodes and edges: d0, d1, ...
std::string keyId(std::size_t i) {
    return "d" + std::to_string(i);
}

// Declares the columns under consecutive ids from firstKey on. Unlike the GEXF exporter, it leaves
// no column out, so positions and weights are declared as ordinary keys too.
template <class Row>
void writeKeys(output::XmlWriter& xml, const std::vector<output::Column<Row>>& columns,
               const char* domain, std::size_t firstKey) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        xml.start("key");
        xml.attribute("id", keyId(firstKey + i));
        xml.attribute("for", domain);
        xml.attribute("attr.name", columns[i].name);
        xml.attribute("attr.type", output::typeName(types, columns[i].type, columns[i].list));
        // The default covers the elements for which writeData writes nothing. An empty default
        // text gets no element.
        if (const std::string value = output::defaultText(columns[i]); !value.empty()) {
            xml.start("default");
            xml.text(value);
            xml.end();
        }
        xml.end();
    }
}

// Needs the same columns and the same firstKey as the writeKeys call that declared them, or the
// data would refer to another column's key.
template <class Row>
void writeData(output::XmlWriter& xml, const std::vector<output::Column<Row>>& columns,
               std::size_t firstKey, const Row& row) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // A skipped value leaves the numbering alone: with firstKey 3, a row that has a value only
        // in column 2 refers to d5.
        if (!columns[i].ownValue(row))
            continue;
        xml.start("data");
        xml.attribute("key", keyId(firstKey + i));
        xml.text(output::valueText(columns[i].value(row), columns[i].list));
        xml.end();
    }
}

} // namespace

bool exportGraphML(const Graph& graph, std::ostream& out, const ExportOptions& options,
                   std::string& error) {
    // No reserved names are passed here, unlike in the GEXF and JSON exporters.
    const output::Table table = output::makeTable(graph, options);
    output::RowProgress rows(options, table);
    output::XmlWriter xml(out, true);
    xml.start("graphml");
    xml.attribute("xmlns", "http://graphml.graphdrawing.org/xmlns");
    xml.attribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    xml.attribute("xsi:schemaLocation", "http://graphml.graphdrawing.org/xmlns "
                                        "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd");
    // Node and edge keys share one set of ids in the document, so the edge keys go on where the
    // node keys end: three node columns take d0 to d2, and the first edge column is d3.
    const std::size_t firstEdgeKey = table.nodeColumns.size();
    // GraphML wants the keys ahead of the graph element, so both sets are declared before it
    // opens.
    writeKeys(xml, table.nodeColumns, "node", 0);
    writeKeys(xml, table.edgeColumns, "edge", firstEdgeKey);
    xml.start("graph");
    xml.attribute("id", "G");
    xml.attribute("edgedefault", table.directed ? "directed" : "undirected");
    for (node n : table.nodes) {
        xml.start("node");
        xml.attribute("id", output::nodeId(n));
        writeData(xml, table.nodeColumns, 0, n);
        xml.end();
        rows.advance();
        // Leaves after the first failed write, with the node already closed. The edge loop then
        // writes at most one link before it stops too.
        if (xml.failed())
            break;
    }
    for (std::size_t i = 0; i < table.links.size(); ++i) {
        const output::Link& link = table.links[i];
        xml.start("edge");
        xml.attribute("id", output::linkId(table, i));
        xml.attribute("source", output::nodeId(link.source));
        xml.attribute("target", output::nodeId(link.target));
        writeData(xml, table.edgeColumns, firstEdgeKey, link);
        xml.end();
        rows.advance();
        if (xml.failed())
            break;
    }
    // Closing the graph and graphml elements is left to finish, which also reports a write that
    // failed in either loop.
    return xml.finish(error);
}

} // namespace orv
