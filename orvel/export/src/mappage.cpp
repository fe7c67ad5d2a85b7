// The map page exporter: one self-contained HTML file in which sigma.js draws the graph. The
// positions, sizes, colours, labels and ranks are computed here and written as compact arrays;
// the page's script only draws them.
#include "pageframe.h"
#include "picture.h"
#include "text.h"

#include <orvel/export.h>
#include <orvel/properties.h>

#include <nlohmann/json.hpp>

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <ostream>

namespace orv {
namespace {

using Json = nlohmann::json;

// At most this many merged edges are drawn, the strongest first: more would slow the page down
// without showing more at any zoom.
constexpr std::size_t kMaxDrawnEdges = 150000;
// The most important nodes whose labels are always drawn; the others follow sigma's label
// density as the view zooms.
constexpr unsigned kForcedLabels = 12;

std::string hexColor(const Color& c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// The page's text for a title or a name: valid UTF-8, markup characters escaped for HTML.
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

// The publications a node's click lists: the distinct "key" of edges (each with its "type" and
// "year"), or the nodes that carry a "key" themselves (with their "title").
struct Records {
    Json key = Json::array(), type = Json::array(), year = Json::array(), title = Json::array();
    Json node = Json::array(); // the page index of a record that is a node, -1 otherwise
    std::vector<std::vector<unsigned>> ofNode;
};

struct Pair {
    unsigned source, target;
    std::vector<int> years;
};

} // namespace

bool exportMapPage(const Graph& graph, std::ostream& out, const ExportOptions& options,
                   std::string& error) {
    const output::Picture picture = output::makePicture(graph, options.pageWidth);
    const std::size_t count = picture.nodes.size();
    const auto* label = graph.findLocalProperty<StringProperty>("viewLabel");
    const auto* color = graph.findLocalProperty<ColorProperty>("viewColor");
    const auto* member = graph.findLocalProperty<BooleanProperty>("from KoRVA");
    const auto* community = graph.findLocalProperty<IntegerProperty>("community");
    const auto* key = graph.findLocalProperty<StringProperty>("key");
    const auto* type = graph.findLocalProperty<StringProperty>("type");
    const auto* year = graph.findLocalProperty<IntegerProperty>("year");
    const auto* title = graph.findLocalProperty<StringProperty>("title");

    // Edges once per pair of nodes, with the years of the edges they stand for.
    std::vector<Pair> pairs;
    absl::flat_hash_map<std::uint64_t, unsigned> pairOf;
    std::vector<std::vector<unsigned>> neighbours(count);
    for (edge e : graph.edges()) {
        unsigned s = picture.indexOf[graph.source(e).id], t = picture.indexOf[graph.target(e).id];
        if (s == t)
            continue;
        if (s > t)
            std::swap(s, t);
        const auto [at, added] =
            pairOf.try_emplace((std::uint64_t(s) << 32) | t, unsigned(pairs.size()));
        if (added) {
            pairs.push_back({s, t, {}});
            neighbours[s].push_back(t);
            neighbours[t].push_back(s);
        }
        pairs[at->second].years.push_back(year ? year->getEdgeValue(e) : 0);
    }

    // Importance: the number of distinct neighbours, then the degree.
    std::vector<unsigned> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) {
        if (neighbours[a].size() != neighbours[b].size())
            return neighbours[a].size() > neighbours[b].size();
        return graph.deg(picture.nodes[a]) > graph.deg(picture.nodes[b]);
    });
    std::vector<unsigned> rank(count);
    for (unsigned r = 0; r < count; ++r)
        rank[order[r]] = r;

    // Publications.
    Records records;
    records.ofNode.resize(count);
    absl::flat_hash_map<std::string, unsigned> recordOf;
    auto addRecord = [&](const std::string& k, const std::string& t, int y, const std::string& ti,
                         long long nodeIndex) {
        records.key.push_back(output::utf8Text(k));
        records.type.push_back(output::utf8Text(t));
        records.year.push_back(y);
        records.title.push_back(output::utf8Text(ti));
        records.node.push_back(nodeIndex);
        return unsigned(records.key.size() - 1);
    };
    bool nodeRecords = false;
    if (key)
        for (std::size_t i = 0; i < count; ++i) {
            const node n = picture.nodes[i];
            const std::string& k = key->getNodeValue(n);
            if (k.empty())
                continue;
            nodeRecords = true;
            records.ofNode[i].push_back(
                addRecord(k, type ? type->getNodeValue(n) : "", year ? year->getNodeValue(n) : 0,
                          title ? title->getNodeValue(n) : "", (long long)i));
        }
    if (key)
        for (edge e : graph.edges()) {
            const unsigned s = picture.indexOf[graph.source(e).id];
            const unsigned t = picture.indexOf[graph.target(e).id];
            if (nodeRecords) {
                // A node that stands for a publication lists itself; its neighbours list it.
                for (auto [a, b] : {std::pair{s, t}, std::pair{t, s}})
                    if (records.node.size() && !key->getNodeValue(picture.nodes[b]).empty() &&
                        key->getNodeValue(picture.nodes[a]).empty())
                        records.ofNode[a].push_back(records.ofNode[b].front());
                continue;
            }
            const std::string& k = key->getEdgeValue(e);
            if (k.empty())
                continue;
            auto [at, added] = recordOf.try_emplace(k, 0u);
            if (added)
                at->second = addRecord(k, type ? type->getEdgeValue(e) : "",
                                       year ? year->getEdgeValue(e) : 0, "", -1);
            for (unsigned end : {s, t})
                if (records.ofNode[end].empty() || records.ofNode[end].back() != at->second)
                    records.ofNode[end].push_back(at->second);
        }
    Json recordOffsets = Json::array(), recordIndices = Json::array();
    for (auto& list : records.ofNode) {
        recordOffsets.push_back(recordIndices.size());
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        for (unsigned r : list)
            recordIndices.push_back(r);
    }
    recordOffsets.push_back(recordIndices.size());

    // Colours: a palette of the distinct colours used.
    Json palette = Json::array();
    absl::flat_hash_map<std::string, unsigned> paletteIndex;
    auto colorIndex = [&](const std::string& hex) {
        auto [at, added] = paletteIndex.try_emplace(hex, unsigned(palette.size()));
        if (added)
            palette.push_back(hex);
        return at->second;
    };

    Json x = Json::array(), y = Json::array(), r = Json::array(), c = Json::array(),
         ring = Json::array(), labels = Json::array(), ranks = Json::array(), pubs = Json::array(),
         co = Json::array(), com = Json::array();
    for (std::size_t i = 0; i < count; ++i) {
        const node n = picture.nodes[i];
        x.push_back(std::round(picture.x[i] * 10) / 10);
        y.push_back(-std::round(picture.y[i] * 10) / 10);
        r.push_back(std::round(picture.radius[i] * 10) / 10);
        c.push_back(colorIndex(color ? hexColor(color->getNodeValue(n)) : "#666666"));
        ring.push_back(member && member->getNodeValue(n) ? 1 : 0);
        labels.push_back(output::utf8Text(label ? label->getNodeValue(n) : ""));
        ranks.push_back(rank[i]);
        pubs.push_back(records.ofNode[i].size());
        co.push_back(neighbours[i].size());
        com.push_back(community ? community->getNodeValue(n) : -1);
    }

    // The strongest pairs first.
    std::vector<unsigned> drawn(pairs.size());
    std::iota(drawn.begin(), drawn.end(), 0u);
    std::stable_sort(drawn.begin(), drawn.end(), [&](unsigned a, unsigned b) {
        return pairs[a].years.size() > pairs[b].years.size();
    });
    if (drawn.size() > kMaxDrawnEdges)
        drawn.resize(kMaxDrawnEdges);
    Json es = Json::array(), et = Json::array(), ew = Json::array(), yo = Json::array(),
         ey = Json::array();
    int minYear = 0, maxYear = 0;
    for (unsigned p : drawn) {
        es.push_back(pairs[p].source);
        et.push_back(pairs[p].target);
        ew.push_back(pairs[p].years.size());
        yo.push_back(ey.size());
        for (int v : pairs[p].years) {
            ey.push_back(v);
            if (v != 0) {
                minYear = minYear ? std::min(minYear, v) : v;
                maxYear = std::max(maxYear, v);
            }
        }
    }
    yo.push_back(ey.size());

    const std::string titleText = "Co-authorship map";
    Json legend = {
        {"counts", std::to_string(count) + " nodes, " + std::to_string(pairs.size()) +
                       " linked pairs" +
                       (drawn.size() < pairs.size()
                            ? " (the strongest " + std::to_string(drawn.size()) + " drawn)"
                            : "")},
        {"size", "Size: the number of co-authors."},
        {"ring", member ? "Member of the laboratory (from KoRVA)" : ""},
        {"communities", Json::array()},
    };
    Json document = {
        {"title", titleText},
        {"colors", std::move(palette)},
        {"forcedLabels", kForcedLabels},
        {"years", {minYear, maxYear}},
        {"nodes",
         {{"x", std::move(x)},
          {"y", std::move(y)},
          {"r", std::move(r)},
          {"c", std::move(c)},
          {"ring", std::move(ring)},
          {"label", std::move(labels)},
          {"rank", std::move(ranks)},
          {"pubs", std::move(pubs)},
          {"co", std::move(co)},
          {"com", std::move(com)}}},
        {"edges",
         {{"s", std::move(es)},
          {"t", std::move(et)},
          {"w", std::move(ew)},
          {"yo", std::move(yo)},
          {"y", std::move(ey)}}},
        {"records",
         {{"key", std::move(records.key)},
          {"type", std::move(records.type)},
          {"year", std::move(records.year)},
          {"title", std::move(records.title)},
          {"node", std::move(records.node)}}},
        {"nodeRecords", {{"o", std::move(recordOffsets)}, {"r", std::move(recordIndices)}}},
        {"legend", std::move(legend)},
    };

    std::string json;
    try {
        json = document.dump();
    } catch (const nlohmann::json::exception& e) {
        error = std::string("cannot write the map page: ") + e.what();
        return false;
    }
    // "</" cannot end the data's script element when written "<\/", which JSON reads the same.
    std::string safe;
    safe.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        safe += json[i];
        if (json[i] == '<' && i + 1 < json.size() && json[i + 1] == '/')
            safe += '\\';
    }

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
