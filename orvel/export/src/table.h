// The neutral form in which every data format sees a graph: the nodes, the edges (or merged
// pairs of edges) and the property columns, each with one scalar type.
#pragma once

#include <orvel/export.h>
#include <orvel/graph.h>

#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orv::output {

/// The type of a column's values, or of each item of a list column.
enum class ScalarType { Bool, Int, Double, String };

/// One value: a bool, an integer, a double or a byte string (not yet made UTF-8).
using Scalar = std::variant<bool, long long, double, std::string>;

/// A column's value for one element: one scalar, or the items of a list column.
struct Value {
    std::vector<Scalar> items;
};

/// An edge of the output: one graph edge, or the parallel edges of one pair when merging.
struct Link {
    node source, target;
    std::span<const edge> edges; // in creation order, within Table::linkEdges
};

/// A named column of values for the rows of type Row (node or Link).
template <class Row> struct Column {
    std::string name;
    ScalarType type = ScalarType::String;
    bool list = false;
    /// Set on the columns "x", "y" and "z" that hold "viewLayout".
    bool position = false;
    /// Set on the column "weight" of merged edges.
    bool weight = false;
    std::function<Value(const Row&)> value;
    /// The value of the rows that have none of their own: the property's default, which a
    /// format declares once. Unset for the columns of merged edges, where every row has a
    /// value of its own (the list of its edges' values).
    std::optional<Value> defaultValue;
    /// Whether the row's value differs from `defaultValue`, so that the row must carry it.
    std::function<bool(const Row&)> differs;

    /// Whether `row` carries a value of its own in this column.
    bool ownValue(const Row& row) const { return !defaultValue || differs(row); }
};

/// A graph as the data formats write it.
struct Table {
    Table() = default;
    Table(Table&&) = default;
    Table& operator=(Table&&) = default;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    bool directed = true;
    bool multigraph = true;
    std::vector<node> nodes;
    std::vector<Link> links;
    /// The edges of every link, those of one link side by side: what Link::edges views. A
    /// table moves but is never copied, so that the views stay valid.
    std::vector<edge> linkEdges;
    std::vector<Column<node>> nodeColumns;
    std::vector<Column<Link>> edgeColumns;
};

/// The table of `graph`. A property becomes a node column when some node has a value of its own
/// or the node default is not the value type's default (the same for edges); a property that
/// qualifies for neither becomes a node column. Column names that collide with each other or
/// with a name in `reservedNode` / `reservedEdge` (names the format itself uses) get a suffix
/// "_2", "_3", ... With `options.mergeParallelEdges` the links are the merged pairs, the table
/// is undirected and simple, and the edge columns are "weight" followed by list columns.
Table makeTable(const Graph& graph, const ExportOptions& options,
                const std::set<std::string>& reservedNode = {},
                const std::set<std::string>& reservedEdge = {});

/// The XML id of a node ("n" and the node id) and of a link ("e" and the edge id, or the link's
/// index when the links are merged pairs).
std::string nodeId(node n);
std::string linkId(const Table& table, std::size_t link);

/// The names a format gives the column types.
struct TypeNames {
    const char *boolean, *integer, *real, *string, *list;
};

/// The name `names` gives the type of a column of `type` (a list when `list`).
const char* typeName(const TypeNames& names, ScalarType type, bool list);

/// The value as one piece of text: "true"/"false", the number, the string's bytes, or for a
/// list a JSON array (valid UTF-8).
std::string valueText(const Value& value, bool list);

/// `utf8` (valid UTF-8) as a JSON string, escaped as nlohmann writes it: the quotation mark,
/// the backslash and the control characters, UTF-8 kept as it is.
std::string jsonString(std::string_view utf8);

/// The scalar as a JSON text: a string as valid UTF-8, escaped; a number in its shortest form
/// that reads back the same (null when not finite).
std::string scalarJson(const Scalar& s);

/// Counts the rows a writer has written and hands the count to the options' progress callback
/// every few thousand rows and at the end.
class RowProgress {
public:
    RowProgress(const ExportOptions& options, const Table& table)
        : report_(options.progress), total_(table.nodes.size() + table.links.size()) {}
    /// One more row written.
    void advance() {
        if (++done_ % 4096 == 0 || done_ == total_)
            if (report_)
                report_(done_, total_);
    }

private:
    const std::function<void(std::uint64_t, std::uint64_t)>& report_;
    std::uint64_t total_, done_ = 0;
};

/// The text of the column's default, as valueText() gives it; empty without a default. An XML
/// format declares no empty default: networkx reads an empty <default> as the text "None".
template <class Row> std::string defaultText(const Column<Row>& column) {
    return column.defaultValue ? valueText(*column.defaultValue, column.list) : std::string();
}

} // namespace orv::output
