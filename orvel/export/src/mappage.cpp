// The map page exporter: one self-contained HTML file in which sigma.js draws the graph. The
// positions, sizes, colours, labels and ranks are computed here and written as compact arrays;
// the page's script only draws them.
#include "mapstyle.h"
#include "pageframe.h"
#include "text.h"

#include <orvel/export.h>
#include <orvel/properties.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <ostream>
#include <unordered_map>

namespace orv {
namespace {

using Json = nlohmann::json;

// Empties `value` from its leaves up, which takes no memory.
void takeApart(Json& value) noexcept {
    if (!value.is_array() && !value.is_object())
        return;
    for (Json& item : value)
        takeApart(item);
    value.clear();
}

// A JSON value taken apart before it is destroyed. nlohmann's destructor takes memory for a
// non-empty array or object (a stack of its items), and one that runs while a failed
// allocation unwinds would end the program; a value taken apart leaves it nothing to allocate.
struct Part : Json {
    using Json::Json;
    Part(Json&& value) noexcept : Json(std::move(value)) {}
    Part(Part&& other) noexcept : Json(std::move(static_cast<Json&>(other))) {}
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;
    Part& operator=(Json&& value) noexcept {
        Json::operator=(std::move(value));
        return *this;
    }
    ~Part() { takeApart(*this); }
    /// The value, to be moved into another one (as a Json: nlohmann takes another type for a
    /// value to convert).
    Json&& take() noexcept { return std::move(static_cast<Json&>(*this)); }
};

// The drawing area the map's rules size the nodes and place the always-shown labels for: the
// map's part of a laptop's browser window (1200 x 800, less the panel). The page fits the map
// to the window, so on that window the labels stand where they were placed, none overlapping
// another.
constexpr double kPageWidth = 880, kPageHeight = 760;
// At most this many pairs are drawn, the strongest first: more slow the page down without
// showing more at the zooms people use.
constexpr std::size_t kMaxDrawnEdges = 20000;
// The labels always drawn: those that fit on the first view, most important first. The others
// follow sigma's label density as the view zooms.
constexpr std::size_t kForcedLabels = 40;

// The page's text for a title: valid UTF-8, markup characters escaped for HTML.
std::string htmlText(std::string_view bytes) {
    std::string out;
    for (char c : output::utf8Text(bytes)) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The publications that a click on a node lists: the distinct "key" of its edges (each with the
// "type" and "year" of its first edge), or the shown nodes that carry a "key" themselves (with
// their "title"), which a node lists when it is one or is linked to one.
struct Records {
    Part key = Json::array(), type = Json::array(), year = Json::array(), title = Json::array();
    Part node = Json::array(); // the map index of a record that is a node, -1 otherwise
    std::vector<std::vector<unsigned>> ofNode;
    std::vector<long long> recordOfNode; // the record a node is, -1 for the others
    bool nodes = false;                  // whether the records are nodes
};

Records collectRecords(const Graph& graph, const output::Map& map,
                       const std::vector<long long>& indexOf) {
    const auto* key = graph.findLocalProperty<StringProperty>("key");
    const auto* type = graph.findLocalProperty<StringProperty>("type");
    const auto* year = graph.findLocalProperty<IntegerProperty>("year");
    const auto* title = graph.findLocalProperty<StringProperty>("title");
    Records records;
    records.ofNode.resize(map.nodes.size());
    records.recordOfNode.assign(map.nodes.size(), -1);
    if (!key)
        return records;
    auto add = [&](std::string_view k, std::string_view t, int y, std::string_view ti,
                   long long at) {
        records.key.push_back(output::utf8Text(k));
        records.type.push_back(output::utf8Text(t));
        records.year.push_back(y);
        records.title.push_back(output::utf8Text(ti));
        records.node.push_back(at);
        return unsigned(records.key.size() - 1);
    };
    std::vector<long long>& recordOfNode = records.recordOfNode;
    recordOfNode.assign(map.nodes.size(), -1);
    for (std::size_t i = 0; i < map.nodes.size(); ++i) {
        const node n = map.nodes[i].n;
        if (key->getNodeValue(n).empty())
            continue;
        records.nodes = true;
        recordOfNode[i] = add(key->getNodeValue(n), type ? type->getNodeValue(n) : "",
                              year ? year->getNodeValue(n) : 0, title ? title->getNodeValue(n) : "",
                              (long long)i);
        records.ofNode[i].push_back(unsigned(recordOfNode[i]));
    }
    // std::unordered_map, as for every table here: an allocation that fails within an insertion
    // leaves it as it was, where it would leave absl's flat tables broken. The keys are views of
    // the graph's strings, which outlive the table.
    std::unordered_map<std::string_view, unsigned> recordOfKey;
    for (edge e : graph.edges()) {
        const long long s = indexOf[graph.source(e).id], t = indexOf[graph.target(e).id];
        if (s < 0 || t < 0)
            continue;
        if (records.nodes) {
            if (recordOfNode[s] >= 0 && recordOfNode[t] < 0)
                records.ofNode[t].push_back(unsigned(recordOfNode[s]));
            if (recordOfNode[t] >= 0 && recordOfNode[s] < 0)
                records.ofNode[s].push_back(unsigned(recordOfNode[t]));
            continue;
        }
        const std::string_view k = key->getEdgeValue(e);
        if (k.empty())
            continue;
        auto [at, added] = recordOfKey.try_emplace(k, 0u);
        if (added)
            at->second =
                add(k, type ? type->getEdgeValue(e) : "", year ? year->getEdgeValue(e) : 0, "", -1);
        records.ofNode[s].push_back(at->second);
        if (t != s)
            records.ofNode[t].push_back(at->second);
    }
    for (auto& list : records.ofNode) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    return records;
}

// The number of co-authors of each shown node: its distinct neighbours, or, when publications
// are nodes, the distinct other nodes linked to the same publications.
std::vector<unsigned> coauthorCounts(const Graph& graph, const output::Map& map,
                                     const std::vector<long long>& indexOf,
                                     const Records& records) {
    std::vector<unsigned> counts(map.nodes.size(), 0);
    std::vector<std::size_t> seenBy(graph.maxNodeId(), SIZE_MAX);
    for (std::size_t i = 0; i < map.nodes.size(); ++i) {
        const node n = map.nodes[i].n;
        seenBy[n.id] = i;
        for (edge e : graph.incidentEdges(n)) {
            const node m = graph.opposite(e, n);
            if (!records.nodes) {
                counts[i] += seenBy[m.id] != i;
                seenBy[m.id] = i;
                continue;
            }
            // A publication counts no co-authors; an author counts those of its publications.
            const long long at = indexOf[m.id];
            if (records.recordOfNode[i] >= 0 || at < 0 || records.recordOfNode[at] < 0)
                continue;
            for (edge f : graph.incidentEdges(m)) {
                const node o = graph.opposite(f, m);
                counts[i] += seenBy[o.id] != i;
                seenBy[o.id] = i;
            }
        }
    }
    return counts;
}

// The legend's explanation of sizes; empty when all nodes have one size.
std::string sizeText(const output::Legend& legend) {
    if (legend.minWeight == legend.maxWeight)
        return {};
    const std::string meaning = legend.sizeMeaning == "degree" ? "edges" : "publications";
    return "Size: the number of " + meaning + " (" + std::to_string(legend.minWeight) + " to " +
           std::to_string(legend.maxWeight) + ").";
}

} // namespace

bool exportMapPage(const Graph& graph, std::ostream& out, const ExportOptions& options,
                   std::string& error) {
    output::MapOptions mapOptions;
    mapOptions.keepIsolated = options.keepIsolated;
    mapOptions.colorBy = options.colorBy;
    mapOptions.width = kPageWidth;
    mapOptions.height = kPageHeight;
    mapOptions.maxEdges = kMaxDrawnEdges;
    mapOptions.maxLabels = kForcedLabels;
    const output::Map map = output::makeMap(graph, mapOptions);
    const std::size_t count = map.nodes.size();
    std::vector<long long> indexOf(graph.maxNodeId(), -1);
    for (std::size_t i = 0; i < count; ++i)
        indexOf[map.nodes[i].n.id] = (long long)i;

    Records records = collectRecords(graph, map, indexOf);
    const std::vector<unsigned> coauthors = coauthorCounts(graph, map, indexOf, records);
    Part recordOffsets = Json::array(), recordIndices = Json::array();
    for (const auto& list : records.ofNode) {
        recordOffsets.push_back(recordIndices.size());
        for (unsigned r : list)
            recordIndices.push_back(r);
    }
    recordOffsets.push_back(recordIndices.size());

    // The colours as a palette of the distinct ones used, each node by its index.
    Part palette = Json::array();
    std::unordered_map<std::string, unsigned> paletteIndex;
    auto colorIndex = [&](Color c) {
        const std::string hex = output::hexColor(c);
        auto [at, added] = paletteIndex.try_emplace(hex, unsigned(palette.size()));
        if (added)
            palette.push_back(hex);
        return at->second;
    };

    // The always-shown labels, each on the side of its node where the rules placed it:
    // 1 right, 2 left, 3 above, 4 below (0: not placed, sigma's label density decides). A label
    // across the node's centre line stands above or below it, another right or left.
    std::vector<int> forced(count, 0);
    for (const output::MapLabel& label : map.labels) {
        const output::MapNode& n = map.nodes[label.node];
        const bool across = label.box.x0 < n.x && n.x < label.box.x1;
        forced[label.node] = across ? (label.box.y0 < n.y ? 3 : 4)
                             : std::string_view(label.anchor) == "start" ? 1
                                                                         : 2;
    }
    const auto tenth = [](double v) { return std::round(v * 10) / 10; };
    Part x = Json::array(), y = Json::array(), r = Json::array(), c = Json::array(),
         ring = Json::array(), labels = Json::array(), ranks = Json::array(),
         forcedLabels = Json::array(), labelSizes = Json::array(), weight = Json::array(),
         co = Json::array(), com = Json::array();
    for (std::size_t i = 0; i < count; ++i) {
        const output::MapNode& n = map.nodes[i];
        x.push_back(tenth(n.x));
        y.push_back(tenth(-n.y)); // sigma's y grows upwards
        r.push_back(tenth(n.radius));
        c.push_back(colorIndex(n.fill));
        ring.push_back(n.member ? 1 : 0);
        labels.push_back(n.label);
        ranks.push_back(n.rank);
        forcedLabels.push_back(forced[i]);
        labelSizes.push_back(tenth(output::labelSize(n.radius, map.legend.maxRadius)));
        weight.push_back(n.weight);
        co.push_back(coauthors[i]);
        com.push_back(n.community);
    }

    // The drawn pairs with the years of the edges they stand for, for the page's year filter.
    std::unordered_map<std::uint64_t, unsigned> drawnPair;
    for (std::size_t k = 0; k < map.edges.size(); ++k) {
        const auto [a, b] = std::minmax(map.edges[k].a, map.edges[k].b);
        drawnPair.emplace((std::uint64_t(a) << 32) | b, unsigned(k));
    }
    const auto* yearProperty = graph.findLocalProperty<IntegerProperty>("year");
    std::vector<std::vector<int>> years(map.edges.size());
    int firstYear = 0, lastYear = 0;
    if (yearProperty)
        for (edge e : graph.edges()) {
            const long long s = indexOf[graph.source(e).id], t = indexOf[graph.target(e).id];
            if (s < 0 || t < 0 || s == t)
                continue;
            const auto [a, b] = std::minmax(s, t);
            const auto at = drawnPair.find((std::uint64_t(a) << 32) | std::uint64_t(b));
            if (at == drawnPair.end())
                continue;
            const int v = yearProperty->getEdgeValue(e);
            years[at->second].push_back(v);
            if (v > 0) {
                firstYear = firstYear ? std::min(firstYear, v) : v;
                lastYear = std::max(lastYear, v);
            }
        }
    Part es = Json::array(), et = Json::array(), ew = Json::array(), ewidth = Json::array(),
         eopacity = Json::array(), yo = Json::array(), ey = Json::array();
    for (std::size_t k = 0; k < map.edges.size(); ++k) {
        const output::MapEdge& e = map.edges[k];
        es.push_back(e.a);
        et.push_back(e.b);
        ew.push_back(e.weight);
        ewidth.push_back(tenth(e.width));
        eopacity.push_back(std::round(e.opacity * 100) / 100);
        yo.push_back(ey.size());
        for (int v : years[k])
            ey.push_back(v);
    }
    yo.push_back(ey.size());

    const output::Legend& legend = map.legend;
    Part communities = Json::array();
    for (const output::LegendCommunity& lc : legend.communities)
        communities.push_back({{"id", lc.community},
                               {"color", colorIndex(lc.color)},
                               {"label", output::utf8Text(lc.largest) + " and others (" +
                                             std::to_string(lc.size) + ")"}});
    if (legend.otherCommunities)
        communities.push_back(
            {{"id", -2},
             {"color", colorIndex(output::otherColor())},
             {"label", std::to_string(legend.otherCommunities) + " smaller communities (" +
                           std::to_string(legend.otherCommunityNodes) + ")"}});
    Part notes = Json::array();
    if (legend.hiddenIsolated)
        notes.push_back(std::to_string(legend.hiddenIsolated) +
                        " nodes without any link are left out.");
    if (legend.edgesNotDrawn)
        notes.push_back("The strongest " + std::to_string(map.edges.size()) + " of " +
                        std::to_string(legend.pairs) + " linked pairs are drawn.");
    Part yearScale = nullptr;
    if (legend.colorBy == output::ColorBy::Year) {
        Part colors = Json::array();
        for (double at : {0.0, 0.5, 1.0})
            colors.push_back(output::hexColor(output::yearColor(at)));
        yearScale = Json::object();
        yearScale["first"] = legend.firstYear;
        yearScale["last"] = legend.lastYear;
        yearScale["colors"] = colors.take();
    }

    // Filled member by member: a value moved in is either in the document or still in its
    // Part when an allocation fails.
    const std::string titleText = "Map of " + std::to_string(legend.shownNodes) + " nodes";
    Part document = Json::object();
    // Each object is made before its members are: nlohmann's operator[] on a null value that
    // fails to allocate the object leaves a value that cannot be destroyed.
    for (const char* part : {"nodes", "edges", "records", "nodeRecords", "legend"})
        document[part] = Json::object();
    document["title"] = titleText;
    document["colors"] = palette.take();
    document["ringColor"] = output::hexColor(output::memberColor());
    Part yearRange = Json::array();
    yearRange.push_back(firstYear);
    yearRange.push_back(lastYear);
    document["years"] = yearRange.take();
    document["coauthors"] = records.key.empty() ? "neighbours" : "co-authors";
    document["weight"] = legend.sizeMeaning == "degree" ? "degree" : "publications";
    document["communityColors"] = output::kCommunityColors;
    const std::pair<const char*, Part*> nodeColumns[] = {
        {"x", &x},           {"y", &y},          {"r", &r},        {"c", &c},
        {"ring", &ring},     {"label", &labels}, {"rank", &ranks}, {"forced", &forcedLabels},
        {"ls", &labelSizes}, {"w", &weight},     {"co", &co},      {"com", &com}};
    for (const auto& [name, column] : nodeColumns)
        document["nodes"][name] = column->take();
    const std::pair<const char*, Part*> edgeColumns[] = {
        {"s", &es},  {"t", &et}, {"w", &ew}, {"width", &ewidth}, {"opacity", &eopacity},
        {"yo", &yo}, {"y", &ey}};
    for (const auto& [name, column] : edgeColumns)
        document["edges"][name] = column->take();
    document["records"]["key"] = records.key.take();
    document["records"]["type"] = records.type.take();
    document["records"]["year"] = records.year.take();
    document["nodeRecords"]["o"] = recordOffsets.take();
    document["nodeRecords"]["r"] = recordIndices.take();
    Json& legendMembers = document["legend"];
    legendMembers["counts"] = std::to_string(legend.shownNodes) + " nodes, " +
                              std::to_string(legend.pairs) + " linked pairs, " +
                              std::to_string(legend.edges) + " edges";
    legendMembers["size"] = sizeText(legend);
    legendMembers["ring"] = legend.memberNodes ? "Member of the laboratory (from KoRVA)" : "";
    legendMembers["communities"] = communities.take();
    legendMembers["years"] = yearScale.take();
    legendMembers["notes"] = notes.take();

    // Titles and the nodes a record stands for only where publications are nodes.
    if (records.nodes) {
        document["records"]["title"] = records.title.take();
        document["records"]["node"] = records.node.take();
    }

    std::string json;
    try {
        json = document.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const nlohmann::json::exception& e) {
        error = std::string("cannot write the map page: ") + e.what();
        return false;
    }
    // Every "<" as "\u003c", which JSON reads the same: then nothing in the data (such as
    // "</script" or "<!--") can end or change the script element that holds it.
    std::string safe;
    safe.reserve(json.size() + json.size() / 64);
    for (char ch : json)
        if (ch == '<')
            safe += "\\u003c";
        else
            safe += ch;

    const output::PageFrame& frame = output::mapPageFrame();
    out << frame.beforeTitle << htmlText(titleText) << frame.beforeData << safe << frame.afterData;
    out.flush();
    if (!out) {
        error = "cannot write the map page";
        return false;
    }
    return true;
}

} // namespace orv
