// The summary of a graph: element counts and, per property, its type and non-default values.
#include "summary.h"

#include "table.h"

#include <orvel/graph.h>
#include <orvel/properties.h>

namespace orv::cli {

void printSummary(const orv::Graph& graph, std::ostream& out) {
    out << graph.numberOfNodes() << (graph.numberOfNodes() == 1 ? " node, " : " nodes, ")
        << graph.numberOfEdges() << (graph.numberOfEdges() == 1 ? " edge" : " edges") << '\n';
    const auto names = graph.getLocalPropertyNames();
    if (names.empty()) {
        out << "no properties\n";
        return;
    }
    out << names.size() << (names.size() == 1 ? " property" : " properties")
        << " (with the number of nodes and edges whose value is not the default):\n";
    Table table({"property", "type", "nodes", "edges"});
    for (const std::string& name : names) {
        const orv::PropertyInterface* p = graph.getProperty(name);
        table.addRow({name, p->getTypename(), std::to_string(p->numberOfNonDefaultValuatedNodes()),
                      std::to_string(p->numberOfNonDefaultValuatedEdges())});
    }
    table.print(out, "  ");
}

} // namespace orv::cli
