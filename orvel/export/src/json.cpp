// The node-link JSON exporter, in the layout of networkx's node_link_data: each element with the
// values of its own, the defaults in the graph's data.
#include "table.h"
#include "text.h"

#include <orvel/export.h>

#include <nlohmann/json.hpp>

#include <ostream>

namespace orv {
namespace {

nlohmann::ordered_json scalarJson(const output::Scalar& s) {
    if (const std::string* text = std::get_if<std::string>(&s))
        return output::utf8Text(*text);
    return std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, s);
}

nlohmann::ordered_json valueJson(const output::Value& value, bool list) {
    if (!list)
        return value.items.empty() ? nlohmann::ordered_json() : scalarJson(value.items.front());
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const output::Scalar& s : value.items)
        array.push_back(scalarJson(s));
    return array;
}

template <class Row>
void addMembers(nlohmann::ordered_json& object, const std::vector<output::Column<Row>>& columns,
                const Row& row) {
    for (const output::Column<Row>& c : columns)
        if (c.ownValue(row))
            object[output::utf8Text(c.name)] = valueJson(c.value(row), c.list);
}

// The defaults of the columns that have one, by name, as networkx keeps those of a GraphML or
// GEXF file in the graph's "node_default" and "edge_default".
template <class Row>
nlohmann::ordered_json defaults(const std::vector<output::Column<Row>>& columns) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const output::Column<Row>& c : columns)
        if (c.defaultValue)
            object[output::utf8Text(c.name)] = valueJson(*c.defaultValue, c.list);
    return object;
}

} // namespace

bool exportJSON(const Graph& graph, std::ostream& out, const ExportOptions& options,
                std::string& error) {
    // networkx takes "key" of a link as the edge's key in a multigraph.
    std::set<std::string> linkNames = {"source", "target"};
    if (!options.mergeParallelEdges)
        linkNames.insert("key");
    const output::Table table = output::makeTable(graph, options, {"id"}, linkNames);
    output::RowProgress rows(options, table);
    nlohmann::ordered_json document = {{"directed", table.directed},
                                       {"multigraph", table.multigraph},
                                       {"graph",
                                        {{"node_default", defaults(table.nodeColumns)},
                                         {"edge_default", defaults(table.edgeColumns)}}}};
    nlohmann::ordered_json& nodes = document["nodes"] = nlohmann::ordered_json::array();
    for (node n : table.nodes) {
        nlohmann::ordered_json member = {{"id", n.id}};
        addMembers(member, table.nodeColumns, n);
        nodes.push_back(std::move(member));
        rows.advance();
    }
    nlohmann::ordered_json& links = document["links"] = nlohmann::ordered_json::array();
    for (const output::Link& link : table.links) {
        nlohmann::ordered_json member = {{"source", link.source.id}, {"target", link.target.id}};
        if (table.multigraph)
            member["key"] = link.edges.front().id;
        addMembers(member, table.edgeColumns, link);
        links.push_back(std::move(member));
        rows.advance();
    }
    try {
        out << document.dump(1) << '\n';
    } catch (const nlohmann::json::exception& e) {
        error = std::string("cannot write the JSON output: ") + e.what();
        return false;
    }
    out.flush();
    if (!out) {
        error = "cannot write the JSON output";
        return false;
    }
    return true;
}

} // namespace orv
