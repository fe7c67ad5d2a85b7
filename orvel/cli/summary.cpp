// The summary of an imported graph: authors, publications, edges, years, the most connected
// authors and the laboratory members; and the table of its properties.
#include "summary.h"

#include "table.h"

#include <orvel/graph.h>
#include <orvel/properties.h>

#include <algorithm>
#include <climits>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace orv::cli {

namespace {

constexpr std::size_t kMostConnected = 10;
constexpr std::size_t kMembersListed = 30;

std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The smallest and largest year seen, years of 0 (none given) left out.
struct YearRange {
    int first = INT_MAX, last = INT_MIN;
    void see(int year) {
        if (year == 0)
            return;
        first = std::min(first, year);
        last = std::max(last, year);
    }
    std::vector<std::string> cells() const {
        if (first > last)
            return {"Years:", "none given"};
        if (first == last)
            return {"Year:", std::to_string(first)};
        return {"Years:", std::to_string(first) + "\u2013" + std::to_string(last)};
    }
};

// The number of distinct other ends of each node's edges, indexed by node id.
std::vector<unsigned> neighbourCounts(const orv::Graph& graph) {
    std::vector<std::pair<unsigned, unsigned>> pairs;
    pairs.reserve(graph.numberOfEdges());
    for (orv::edge e : graph.edges()) {
        const auto [s, t] = graph.ends(e);
        if (s != t)
            pairs.emplace_back(std::min(s.id, t.id), std::max(s.id, t.id));
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    std::vector<unsigned> counts(graph.maxNodeId(), 0);
    for (const auto& [a, b] : pairs) {
        ++counts[a];
        ++counts[b];
    }
    return counts;
}

std::string nameOf(const orv::StringProperty& name, orv::node n) {
    const std::string& text = name.getNodeValue(n);
    return text.empty() ? "(no name)" : text;
}

} // namespace

void printSummary(const orv::Graph& graph, std::ostream& out) {
    const auto* name = graph.findLocalProperty<orv::StringProperty>("name");
    const auto* authorLists = graph.findLocalProperty<orv::StringVectorProperty>("authors");
    const auto* key = graph.findLocalProperty<orv::StringProperty>("key");
    const auto* year = graph.findLocalProperty<orv::IntegerProperty>("year");
    const auto* member = graph.findLocalProperty<orv::BooleanProperty>("from KoRVA");
    const auto* team = graph.findLocalProperty<orv::StringProperty>("KoRVA team");
    const bool authorNodes = name != nullptr;
    const bool publicationNodes = authorLists != nullptr;
    if (!authorNodes && !publicationNodes) {
        out << counted(graph.numberOfNodes(), "node", "nodes") << ", "
            << counted(graph.numberOfEdges(), "edge", "edges") << '\n';
        return;
    }

    // With both kinds of nodes, a publication has its entry's key or author list.
    std::vector<orv::node> authors;
    std::size_t publications = 0;
    YearRange years;
    for (orv::node n : graph.nodes()) {
        const bool publication =
            publicationNodes && (!authorNodes || !authorLists->getNodeValue(n).empty() ||
                                 (key != nullptr && !key->getNodeValue(n).empty()));
        if (!publication) {
            authors.push_back(n);
            continue;
        }
        ++publications;
        if (year != nullptr)
            years.see(year->getNodeValue(n));
    }
    // Without publication nodes, each co-author edge carries its publication's key and year;
    // publications with a single author leave no trace in such a graph.
    if (!publicationNodes && key != nullptr) {
        std::unordered_set<std::string_view> keys;
        for (orv::edge e : graph.edges())
            if (const std::string& k = key->getEdgeValue(e); !k.empty() && keys.insert(k).second)
                if (year != nullptr)
                    years.see(year->getEdgeValue(e));
        publications = keys.size();
    }

    std::vector<unsigned> degree(graph.maxNodeId(), 0);
    for (orv::edge e : graph.edges()) {
        ++degree[graph.source(e).id];
        ++degree[graph.target(e).id];
    }
    const bool coauthorGraph = !publicationNodes;
    const std::vector<unsigned> coauthors =
        coauthorGraph ? neighbourCounts(graph) : std::vector<unsigned>();

    // One block of labelled counts.
    Table counts;
    if (authorNodes)
        counts.addRow({"Authors:", std::to_string(authors.size())});
    if (coauthorGraph) {
        std::size_t pairs = 0;
        for (orv::node n : authors)
            pairs += coauthors[n.id];
        counts.addRow({"Publications:", std::to_string(publications) + " with co-authors"});
        counts.addRow({"Edges:", std::to_string(graph.numberOfEdges()) + " between co-authors (" +
                                     counted(pairs / 2, "pair", "pairs") + " of authors)"});
    } else {
        counts.addRow({"Publications:", std::to_string(publications)});
        counts.addRow({"Edges:", std::to_string(graph.numberOfEdges()) +
                                     (authorNodes ? " from authors to their publications" : "")});
    }
    counts.addRow(years.cells());
    counts.print(out);

    std::vector<orv::node> ranked = authors;
    const auto moreConnected = [&](orv::node a, orv::node b) {
        return degree[a.id] != degree[b.id] ? degree[a.id] > degree[b.id] : a.id < b.id;
    };
    const std::size_t shown = std::min(kMostConnected, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + long(shown), ranked.end(), moreConnected);
    if (shown > 0 && degree[ranked.front().id] > 0) {
        out << "\nMost connected authors:\n";
        Table table(coauthorGraph ? std::vector<std::string>{"degree", "co-authors", "name"}
                                  : std::vector<std::string>{"degree", "name"});
        for (std::size_t i = 0; i < shown; ++i) {
            const orv::node n = ranked[i];
            if (coauthorGraph)
                table.addRow({std::to_string(degree[n.id]), std::to_string(coauthors[n.id]),
                              nameOf(*name, n)});
            else
                table.addRow({std::to_string(degree[n.id]), nameOf(*name, n)});
        }
        table.print(out, "  ");
    }

    if (member == nullptr || !authorNodes)
        return;
    std::vector<orv::node> members;
    for (orv::node n : authors)
        if (member->getNodeValue(n))
            members.push_back(n);
    if (members.empty()) {
        out << "\nLaboratory members (KoRVA): none found\n";
        return;
    }
    // The most connected first, as above.
    std::sort(members.begin(), members.end(), moreConnected);
    out << "\nLaboratory members (KoRVA): " << members.size() << '\n';
    Table table({"name", "team"});
    for (std::size_t i = 0; i < std::min(members.size(), kMembersListed); ++i)
        table.addRow({nameOf(*name, members[i]),
                      team != nullptr ? team->getNodeValue(members[i]) : std::string()});
    table.print(out, "  ");
    if (members.size() > kMembersListed)
        out << "  ... and " << members.size() - kMembersListed << " more\n";
}

void printMarkupNote(const orv::Graph& graph, const std::string& setting, std::ostream& out) {
    const auto* name = graph.findLocalProperty<orv::StringProperty>("name");
    if (name == nullptr)
        return;
    std::size_t marked = 0;
    for (orv::node n : graph.nodes())
        marked += name->getNodeValue(n).find_first_of("\\{}") != std::string::npos;
    if (marked == 0)
        return;
    out << '\n' << counted(marked, "author label holds", "author labels hold") << " LaTeX commands";
    if (!setting.empty())
        out << "; --set \"" << setting << "\" reads them";
    out << '\n';
}

void printProperties(const orv::Graph& graph, std::ostream& out) {
    const auto names = graph.getLocalPropertyNames();
    if (names.empty()) {
        out << "no properties\n";
        return;
    }
    out << counted(names.size(), "property", "properties")
        << " (with the number of nodes and edges whose value is not the default):\n";
    Table table({"property", "type", "nodes", "edges"});
    for (const std::string& property : names) {
        const orv::PropertyInterface* p = graph.getProperty(property);
        table.addRow({property, p->getTypename(),
                      std::to_string(p->numberOfNonDefaultValuatedNodes()),
                      std::to_string(p->numberOfNonDefaultValuatedEdges())});
    }
    table.print(out, "  ");
}

} // namespace orv::cli
