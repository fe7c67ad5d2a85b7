// The node-link JSON exporter, in the layout of networkx's node_link_data: each element with the
// values of its own, the defaults in the graph's data. The document is written as it goes, one
// element at a time, in the layout nlohmann's dump(1) gives, so that its size never has to fit
// in memory and the first failed write ends it.
#include "table.h"
#include "text.h"

#include <orvel/export.h>

#include <ostream>
#include <unordered_set>

namespace orv {
namespace {

// Writes an indented document: objects and arrays with one member or item per line, each
// level one space deeper than the one that holds it.
class JsonStream {
public:
    explicit JsonStream(std::ostream& out) : out_(out) {}

    /// Opens an object or array ('{' or '['), as an item or as the value of the member just
    /// named.
    void open(char bracket) {
        item();
        out_ << bracket;
        levels_.push_back({bracket == '{' ? '}' : ']', true});
    }
    /// Closes the innermost object or array; an empty one stays on its line: "{}", "[]".
    void close() {
        const Level level = levels_.back();
        levels_.pop_back();
        if (!level.empty)
            newLine(levels_.size());
        out_ << level.closing;
    }
    /// The name of the next member of the innermost object, as a JSON string.
    void name(std::string_view key) {
        item();
        out_ << key << ": ";
        named_ = true;
    }
    /// A JSON text as an item, or as the value of the member just named.
    void value(const std::string& json) {
        item();
        out_ << json;
    }
    /// `json` as the value of the member `key` (a JSON string).
    void member(std::string_view key, const std::string& json) {
        name(key);
        value(json);
    }
    /// Closes every open level and ends the document with a line feed.
    void finish() {
        while (!levels_.empty())
            close();
        out_ << '\n';
    }

private:
    struct Level {
        char closing;
        bool empty;
    };

    // Starts an item of the innermost level on a line of its own, after a comma when it is not
    // the first; the value of a named member goes on its name's line.
    void item() {
        if (named_) {
            named_ = false;
            return;
        }
        if (levels_.empty())
            return;
        Level& level = levels_.back();
        if (!level.empty)
            out_ << ',';
        level.empty = false;
        newLine(levels_.size());
    }
    void newLine(std::size_t depth) {
        static const std::string spaces(64, ' ');
        out_ << '\n';
        for (; depth > spaces.size(); depth -= spaces.size())
            out_ << spaces;
        out_.write(spaces.data(), static_cast<std::streamsize>(depth));
    }

    std::ostream& out_;
    std::vector<Level> levels_;
    bool named_ = false;
};

void writeValue(JsonStream& json, const output::Value& value, bool list) {
    if (!list) {
        json.value(value.items.empty() ? "null" : output::scalarJson(value.items.front()));
        return;
    }
    json.open('[');
    for (const output::Scalar& s : value.items)
        json.value(output::scalarJson(s));
    json.close();
}

// The member names of columns, as valid UTF-8. Two byte strings may give one name (Latin-1 and
// UTF-8 spellings of one word): such columns share a member, placed where the first of them
// with a value stands and holding the value of the last, as in a JSON object filled in column
// order.
template <class Row> class Members {
public:
    explicit Members(const std::vector<output::Column<Row>>& columns) : columns_(columns) {
        std::unordered_set<std::string> seen;
        for (const output::Column<Row>& c : columns) {
            names_.push_back(output::jsonString(output::utf8Text(c.name)));
            shared_ = !seen.insert(names_.back()).second || shared_;
        }
    }

    /// Writes the members of `row`: those of columns where it has a value of its own, or with
    /// `defaults`, those of columns with a default, holding it.
    void write(JsonStream& json, const Row* row) const {
        const auto has = [&](std::size_t i) {
            const output::Column<Row>& c = columns_[i];
            return row ? c.ownValue(*row) : c.defaultValue.has_value();
        };
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (!has(i) || (shared_ && sharedEarlier(i, has)))
                continue;
            std::size_t last = i;
            for (std::size_t j = i + 1; shared_ && j < columns_.size(); ++j)
                if (names_[j] == names_[i] && has(j))
                    last = j;
            const output::Column<Row>& c = columns_[last];
            json.name(names_[i]);
            // Not one expression: the default would be copied.
            if (row)
                writeValue(json, c.value(*row), c.list);
            else
                writeValue(json, *c.defaultValue, c.list);
        }
    }

private:
    // Whether an earlier column of the same name has a value, which wrote the member.
    template <class Has> bool sharedEarlier(std::size_t i, const Has& has) const {
        for (std::size_t j = 0; j < i; ++j)
            if (names_[j] == names_[i] && has(j))
                return true;
        return false;
    }

    const std::vector<output::Column<Row>>& columns_;
    std::vector<std::string> names_;
    bool shared_ = false;
};

} // namespace

bool exportJSON(const Graph& graph, std::ostream& out, const ExportOptions& options,
                std::string& error) {
    // networkx takes "key" of a link as the edge's key in a multigraph.
    std::set<std::string> linkNames = {"source", "target"};
    if (!options.mergeParallelEdges)
        linkNames.insert("key");
    const output::Table table = output::makeTable(graph, options, {"id"}, linkNames);
    const Members<node> nodeMembers(table.nodeColumns);
    const Members<output::Link> linkMembers(table.edgeColumns);
    output::RowProgress rows(options, table);
    const auto failed = [&] {
        error = "cannot write the JSON output";
        return false;
    };

    JsonStream json(out);
    json.open('{');
    json.member("\"directed\"", table.directed ? "true" : "false");
    json.member("\"multigraph\"", table.multigraph ? "true" : "false");
    // The defaults, by name, as networkx keeps those of a GraphML or GEXF file.
    json.name("\"graph\"");
    json.open('{');
    json.name("\"node_default\"");
    json.open('{');
    nodeMembers.write(json, nullptr);
    json.close();
    json.name("\"edge_default\"");
    json.open('{');
    linkMembers.write(json, nullptr);
    json.close();
    json.close();

    json.name("\"nodes\"");
    json.open('[');
    for (node n : table.nodes) {
        json.open('{');
        json.member("\"id\"", std::to_string(n.id));
        nodeMembers.write(json, &n);
        json.close();
        rows.advance();
        if (!out)
            return failed();
    }
    json.close();
    json.name("\"links\"");
    json.open('[');
    for (const output::Link& link : table.links) {
        json.open('{');
        json.member("\"source\"", std::to_string(link.source.id));
        json.member("\"target\"", std::to_string(link.target.id));
        if (table.multigraph)
            json.member("\"key\"", std::to_string(link.edges.front().id));
        linkMembers.write(json, &link);
        json.close();
        rows.advance();
        if (!out)
            return failed();
    }
    json.finish();
    out.flush();
    if (!out)
        return failed();
    return true;
}

} // namespace orv
