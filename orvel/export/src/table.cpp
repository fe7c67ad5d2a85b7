// Building the neutral table of a graph: which property describes which elements, how each
// property type maps to columns, and the merging of parallel edges.
#include "table.h"

#include "text.h"

#include <orvel/properties.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace orv::output {
namespace {

// The scalar type and list-ness of each property value type.
template <class T> constexpr ScalarType scalarType() {
    if constexpr (std::is_same_v<T, bool>)
        return ScalarType::Bool;
    else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, std::vector<int>>)
        return ScalarType::Int;
    else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, Coord> ||
                       std::is_same_v<T, Size>)
        return ScalarType::Double;
    else
        return ScalarType::String;
}
template <class T> constexpr bool isList() {
    return std::is_same_v<T, Coord> || std::is_same_v<T, Size> ||
           std::is_same_v<T, std::vector<int>> || std::is_same_v<T, std::vector<std::string>>;
}

std::string colorText(const Color& c) {
    char text[10];
    if (c.a == 255)
        std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    else
        std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
    return text;
}

// A text is made in its place in the list: copying a variant that holds a string, from the list
// of an initializer, is undefined in libstdc++ when the copy runs out of memory.
Value toValue(std::string_view v) {
    Value out;
    out.items.emplace_back(std::in_place_type<std::string>, v);
    return out;
}
Value toValue(int v) {
    return {{static_cast<long long>(v)}};
}
Value toValue(bool v) {
    return {{v}};
}
Value toValue(double v) {
    return {{v}};
}
Value toValue(const Color& v) {
    return toValue(colorText(v));
}
Value toValue(const Coord& v) {
    return {{v.x, v.y, v.z}};
}
Value toValue(const Size& v) {
    return {{v.w, v.h, v.d}};
}
Value toValue(const std::vector<int>& v) {
    Value out;
    for (int i : v)
        out.items.emplace_back(static_cast<long long>(i));
    return out;
}
Value toValue(const std::vector<std::string>& v) {
    Value out;
    for (const std::string& s : v)
        out.items.emplace_back(std::in_place_type<std::string>, s);
    return out;
}

// Calls f with the property as its concrete type.
template <class F> void visitProperty(const PropertyInterface& p, F&& f) {
    if (auto* q = dynamic_cast<const StringProperty*>(&p))
        f(*q);
    else if (auto* q = dynamic_cast<const IntegerProperty*>(&p))
        f(*q);
    else if (auto* q = dynamic_cast<const BooleanProperty*>(&p))
        f(*q);
    else if (auto* q = dynamic_cast<const DoubleProperty*>(&p))
        f(*q);
    else if (auto* q = dynamic_cast<const ColorProperty*>(&p))
        f(*q);
    else if (auto* q = dynamic_cast<const LayoutProperty*>(&p))
        f(*q);
    else if (auto* q = dynamic_cast<const SizeProperty*>(&p))
        f(*q);
    else if (auto* q = dynamic_cast<const IntegerVectorProperty*>(&p))
        f(*q);
    else if (auto* q = dynamic_cast<const StringVectorProperty*>(&p))
        f(*q);
}

template <class P> void addNodeColumns(const Graph& graph, const P& p, Table& table) {
    using T = typename P::ValueType;
    if constexpr (std::is_same_v<T, Coord>) {
        if (p.getName() == "viewLayout") {
            bool hasZ = false;
            for (node n : graph.nodes())
                hasZ = hasZ || p.getNodeValue(n).z != 0;
            const auto axis = [&p](const char* name, double Coord::*member) {
                return Column<node>{
                    .name = name,
                    .type = ScalarType::Double,
                    .position = true,
                    .value = [&p,
                              member](const node& n) { return Value{{p.getNodeValue(n).*member}}; },
                    .defaultValue = Value{{p.getNodeDefaultValue().*member}},
                    .differs =
                        [&p, member](const node& n) {
                            return p.getNodeValue(n).*member != p.getNodeDefaultValue().*member;
                        }};
            };
            table.nodeColumns.push_back(axis("x", &Coord::x));
            table.nodeColumns.push_back(axis("y", &Coord::y));
            if (hasZ)
                table.nodeColumns.push_back(axis("z", &Coord::z));
            return;
        }
    }
    table.nodeColumns.push_back(
        {.name = p.getName(),
         .type = scalarType<T>(),
         .list = isList<T>(),
         .value = [&p](const node& n) { return toValue(p.getNodeValue(n)); },
         .defaultValue = toValue(p.getNodeDefaultValue()),
         .differs =
             [&p](const node& n) { return !(p.getNodeValue(n) == p.getNodeDefaultValue()); }});
}

template <class P> void addEdgeColumn(const P& p, bool merged, Table& table) {
    using T = typename P::ValueType;
    if (!merged) {
        table.edgeColumns.push_back(
            {.name = p.getName(),
             .type = scalarType<T>(),
             .list = isList<T>(),
             .value = [&p](const Link& l) { return toValue(p.getEdgeValue(l.edges.front())); },
             .defaultValue = toValue(p.getEdgeDefaultValue()),
             .differs =
                 [&p](const Link& l) {
                     return !(p.getEdgeValue(l.edges.front()) == p.getEdgeDefaultValue());
                 }});
        return;
    }
    // One item per merged edge, or the concatenation of their lists.
    table.edgeColumns.push_back({.name = p.getName(),
                                 .type = scalarType<T>(),
                                 .list = true,
                                 .value =
                                     [&p](const Link& l) {
                                         Value out;
                                         for (edge e : l.edges) {
                                             Value one = toValue(p.getEdgeValue(e));
                                             for (Scalar& s : one.items)
                                                 out.items.push_back(std::move(s));
                                         }
                                         return out;
                                     },
                                 .defaultValue = std::nullopt,
                                 .differs = {}});
}

// A property describes the nodes when some node has a value of its own, or when the node
// default was set (a new property's defaults are the value type's own default).
template <class P> bool describesNodes(const P& p) {
    using T = typename P::ValueType;
    return p.numberOfNonDefaultValuatedNodes() > 0 || !(p.getNodeDefaultValue() == T{});
}
template <class P> bool describesEdges(const P& p) {
    using T = typename P::ValueType;
    return p.numberOfNonDefaultValuatedEdges() > 0 || !(p.getEdgeDefaultValue() == T{});
}

// The links of `graph` and, in `linkEdges`, their edges: one link per edge, or with `merge` one
// per pair of nodes, its edges in creation order. A link takes 24 bytes and each edge 4, with
// no allocation of its own.
std::vector<Link> makeLinks(const Graph& graph, bool merge, std::vector<edge>& linkEdges) {
    std::vector<Link> links;
    linkEdges.clear();
    linkEdges.reserve(graph.numberOfEdges());
    if (!merge) {
        links.reserve(graph.numberOfEdges());
        for (edge e : graph.edges()) {
            linkEdges.push_back(e);
            links.push_back({graph.source(e), graph.target(e), {}});
        }
        for (std::size_t i = 0; i < links.size(); ++i)
            links[i].edges = std::span<const edge>(&linkEdges[i], 1);
        return links;
    }
    // The link of each pair, in the order of the pair's first edge, and its number of edges;
    // then its edges are placed after those of the links before it. The map is the standard
    // one: abseil's tables, as Debian ships them, are left broken by an allocation that fails
    // while they grow, and a writer that runs out of memory must still report it.
    std::unordered_map<std::uint64_t, std::uint32_t> linkOfPair;
    auto pairOf = [&](edge e) {
        const auto [s, t] = graph.ends(e);
        const std::uint64_t low = std::min(s.id, t.id), high = std::max(s.id, t.id);
        return (high << 32) | low;
    };
    std::vector<std::uint32_t> start;
    for (edge e : graph.edges()) {
        const auto [it, added] =
            linkOfPair.emplace(pairOf(e), static_cast<std::uint32_t>(links.size()));
        if (added) {
            links.push_back({graph.source(e), graph.target(e), {}});
            start.push_back(0);
        }
        ++start[it->second];
    }
    std::uint32_t at = 0;
    for (std::uint32_t& s : start)
        at += std::exchange(s, at);
    linkEdges.resize(graph.numberOfEdges());
    for (edge e : graph.edges()) {
        const std::uint32_t link = linkOfPair.find(pairOf(e))->second;
        linkEdges[start[link]++] = e;
    }
    // Each link's edges now end where the next link's begin.
    for (std::size_t i = 0, begin = 0; i < links.size(); begin = start[i++])
        links[i].edges = std::span<const edge>(linkEdges).subspan(begin, start[i] - begin);
    return links;
}

template <class Row>
void makeNamesUnique(std::vector<Column<Row>>& columns, std::set<std::string> used) {
    for (Column<Row>& c : columns) {
        const std::string base = c.name;
        for (int k = 2; used.count(c.name); ++k)
            c.name = base + "_" + std::to_string(k);
        used.insert(c.name);
    }
}

} // namespace

Table makeTable(const Graph& graph, const ExportOptions& options,
                const std::set<std::string>& reservedNode,
                const std::set<std::string>& reservedEdge) {
    Table table;
    const bool merge = options.mergeParallelEdges;
    table.directed = !merge;
    table.multigraph = !merge;
    table.nodes.reserve(graph.numberOfNodes());
    for (node n : graph.nodes())
        table.nodes.push_back(n);
    table.links = makeLinks(graph, merge, table.linkEdges);
    if (merge)
        table.edgeColumns.push_back(
            {.name = "weight",
             .type = ScalarType::Int,
             .weight = true,
             .value = [](const Link& l) { return Value{{static_cast<long long>(l.edges.size())}}; },
             .defaultValue = std::nullopt,
             .differs = {}});
    for (const std::string& name : graph.getLocalPropertyNames()) {
        const PropertyInterface* property = graph.getProperty(name);
        if (!property)
            continue;
        visitProperty(*property, [&](const auto& p) {
            const bool edges = describesEdges(p);
            if (describesNodes(p) || !edges)
                addNodeColumns(graph, p, table);
            if (edges)
                addEdgeColumn(p, merge, table);
        });
    }
    makeNamesUnique(table.nodeColumns, reservedNode);
    makeNamesUnique(table.edgeColumns, reservedEdge);
    return table;
}

std::string nodeId(node n) {
    return "n" + std::to_string(n.id);
}

std::string linkId(const Table& table, std::size_t link) {
    return "e" + std::to_string(table.multigraph ? table.links[link].edges.front().id : link);
}

const char* typeName(const TypeNames& names, ScalarType type, bool list) {
    if (list)
        return names.list;
    switch (type) {
    case ScalarType::Bool:
        return names.boolean;
    case ScalarType::Int:
        return names.integer;
    case ScalarType::Double:
        return names.real;
    case ScalarType::String:
        break;
    }
    return names.string;
}

std::string valueText(const Value& value, bool list) {
    const auto scalarText = [](const Scalar& s) -> std::string {
        if (const bool* b = std::get_if<bool>(&s))
            return *b ? "true" : "false";
        if (const long long* i = std::get_if<long long>(&s))
            return std::to_string(*i);
        if (const double* d = std::get_if<double>(&s))
            return numberText(*d);
        return std::get<std::string>(s);
    };
    if (!list)
        return value.items.empty() ? std::string() : scalarText(value.items.front());
    // The array as nlohmann writes it, without building one, whose destruction would take
    // memory of its own.
    std::string array = "[";
    for (const Scalar& s : value.items)
        array += (array.size() > 1 ? "," : "") + scalarJson(s);
    return array + "]";
}

std::string jsonString(std::string_view utf8) {
    std::string json;
    json.reserve(utf8.size() + 2);
    json += '"';
    for (const char c : utf8) {
        switch (c) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\b':
            json += "\\b";
            break;
        case '\t':
            json += "\\t";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\f':
            json += "\\f";
            break;
        case '\r':
            json += "\\r";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                json += escaped;
            } else {
                json += c;
            }
        }
    }
    json += '"';
    return json;
}

std::string scalarJson(const Scalar& s) {
    if (const std::string* text = std::get_if<std::string>(&s))
        return jsonString(utf8Text(*text));
    if (const bool* b = std::get_if<bool>(&s))
        return *b ? "true" : "false";
    if (const long long* i = std::get_if<long long>(&s))
        return std::to_string(*i);
    return nlohmann::json(std::get<double>(s)).dump();
}

} // namespace orv::output
