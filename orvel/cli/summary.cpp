// The summary of an imported graph: authors, publications, edges, years, the most connected
// authors, the largest communities and the laboratory members; and the table of its properties.
#include "summary.h"

#include "table.h"

#include <orvel/graph.h>
#include <orvel/notes.h>
#include <orvel/properties.h>

#include <algorithm>
#include <climits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace orv::cli {

namespace {

constexpr std::size_t kMostConnected = 10;
constexpr std::size_t kMembersListed = 30;
constexpr std::size_t kLargestCommunities = 10;
constexpr std::size_t kNamedPerCommunity = 3;

// Only exactly 1 takes the singular: 0 gives "0 edges", 1 gives "1 edge".
std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The smallest and largest year seen, years of 0 (none given) left out.
struct YearRange {
    // The range starts inverted, so the first year seen replaces both ends, and first > last
    // remains the sign that no year was seen.
    int first = INT_MAX, last = INT_MIN;
    void see(int year) {
        if (year == 0)
            return;
        first = std::min(first, year);
        last = std::max(last, year);
    }
    // Gives the two cells of one row for the table of counts. Years 2004, 0 and 1998 give
    // "1998–2004"; a single distinct year changes the label to "Year:".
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
    // Each edge is stored with its smaller id first, so that edges 3-7 and 7-3 become the same
    // pair and parallel edges collapse into one.
    std::vector<std::pair<unsigned, unsigned>> pairs;
    pairs.reserve(graph.numberOfEdges());
    for (orv::edge e : graph.edges()) {
        const auto [s, t] = graph.ends(e);
        // A loop is left out, since a node is not its own neighbour.
        if (s != t)
            pairs.emplace_back(std::min(s.id, t.id), std::max(s.id, t.id));
    }
    // std::unique removes only adjacent duplicates, so the pairs have to be sorted first.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    // Indexed by node id and not by position, which relies on every id being below maxNodeId().
    // Nodes without neighbours keep 0.
    std::vector<unsigned> counts(graph.maxNodeId(), 0);
    // Edges 3-7, 7-3 and 3-9 leave the pairs (3,7) and (3,9): node 3 gets 2, nodes 7 and 9 get 1
    // each.
    for (const auto& [a, b] : pairs) {
        ++counts[a];
        ++counts[b];
    }
    return counts;
}

// Orders nodes by degree, the highest first, equal degrees by id.
struct MoreConnected {
    // Held by reference, so the algorithms can copy the comparator cheaply; the vector must
    // outlive it and cover the id of each node compared.
    const std::vector<unsigned>& degree;
    bool operator()(orv::node a, orv::node b) const {
        // The tie-break by id makes the order total. std::sort and std::partial_sort are not
        // stable, so without it nodes of equal degree could be listed in an arbitrary order.
        return degree[a.id] != degree[b.id] ? degree[a.id] > degree[b.id] : a.id < b.id;
    }
};

std::string nameOf(const orv::StringProperty& name, orv::node n) {
    const std::string_view text = name.getNodeValue(n);
    return text.empty() ? "(no name)" : std::string(text);
}

// The table of the largest communities of the integer property "community" (a negative number
// meaning none): the number of
// `members` in each (the authors, or every node), of the other nodes when `othersAre` names
// them, and the most connected members, named by `name` (the authors' "name" when
// `authorsNamed`).
void printCommunities(const orv::Graph& graph, const orv::IntegerProperty& community,
                      const std::vector<orv::node>& members, const std::vector<unsigned>& degree,
                      const orv::StringProperty* name, bool authorsNamed, const char* othersAre,
                      std::ostream& out) {
    // `size` grows together with `members`, while `others` counts nodes that are not in `members`.
    struct Community {
        int number = 0;
        std::size_t size = 0, others = 0;
        std::vector<orv::node> members;
    };
    std::vector<Community> communities;
    // Holds indices and not pointers, because `communities` may reallocate as it grows. They are
    // valid only until `communities` is sorted below, so `find` must not be used after that.
    std::unordered_map<int, std::size_t> at; // the index in `communities` of each number seen
    // The community of `n`, nullptr for a negative number: none.
    const auto find = [&](orv::node n) -> Community* {
        const int number = community.getNodeValue(n);
        if (number < 0)
            return nullptr;
        // The index offered is the one the new entry will get from the push_back below. If number
        // 5 is seen first and then 2, they get the indices 0 and 1; a second 5 finds index 0 and
        // adds nothing.
        const auto [slot, added] = at.try_emplace(number, communities.size());
        if (added)
            communities.push_back({number, 0, 0, {}});
        // The pointer lasts only until a later call adds a community, so the callers use it at
        // once and do not keep it.
        return &communities[slot->second];
    };
    std::vector<bool> isMember(graph.maxNodeId(), false);
    for (orv::node n : members) {
        isMember[n.id] = true;
        if (Community* c = find(n)) {
            ++c->size;
            c->members.push_back(n);
        }
    }
    // This pass can add communities too: one that holds publications but no author gets size 0. It
    // counts in the total and sorts after those that have authors.
    if (othersAre != nullptr)
        for (orv::node n : graph.nodes())
            if (Community* c = isMember[n.id] ? nullptr : find(n))
                ++c->others;
    if (communities.empty())
        return;
    // Numbers are unique among the entries, so size and then number give a fixed order.
    std::sort(communities.begin(), communities.end(), [](const Community& a, const Community& b) {
        return a.size != b.size ? a.size > b.size : a.number < b.number;
    });
    // The first entry is the largest after sorting, so this one test shows that no community has
    // two members. One sentence then replaces a table whose rows would name a single node each.
    if (communities.front().size <= 1) {
        // With publications beside the authors, edges do join them: each author to their own.
        out << "\nCommunities: " << communities.size()
            << (othersAre != nullptr ? ", one author each: no publication joins two authors\n"
                                     : ", one node each: no edges join them\n");
        return;
    }
    // Authors who wrote only alone are communities of their own: say how many are more.
    const auto shared = std::count_if(communities.begin(), communities.end(),
                                      [](const Community& c) { return c.size > 1; });
    // Sizes 5, 2, 1 and 1 print "4 in all, 2 with more than one author". The second number is left
    // out when it would equal the first.
    out << "\nLargest communities (" << communities.size() << " in all";
    if (std::size_t(shared) < communities.size())
        out << ", " << shared << " with more than one " << (authorsNamed ? "author" : "node");
    out << "):\n";
    // The optional column for the other nodes must be added under the same condition here and in
    // each row, or the cells would shift against their headings.
    std::vector<std::string> header{"community", "size"};
    if (othersAre != nullptr)
        header.emplace_back(othersAre);
    header.emplace_back(authorsNamed ? "most connected authors" : "most connected");
    Table table(header);
    const MoreConnected moreConnected{degree};
    for (std::size_t k = 0; k < std::min(kLargestCommunities, communities.size()); ++k) {
        Community& c = communities[k];
        const std::size_t named = std::min(kNamedPerCommunity, c.members.size());
        // Only the first `named` members end up in order, which is all that is printed; the rest
        // of the list is left in no particular order.
        std::partial_sort(c.members.begin(), c.members.begin() + long(named), c.members.end(),
                          moreConnected);
        std::string names;
        for (std::size_t i = 0; i < named; ++i)
            names += (i > 0 ? ", " : "") +
                     (name != nullptr ? nameOf(*name, c.members[i]) : std::string("(no name)"));
        std::vector<std::string> row{std::to_string(c.number), std::to_string(c.size)};
        if (othersAre != nullptr)
            row.push_back(std::to_string(c.others));
        row.push_back(names);
        table.addRow(row);
    }
    table.print(out, "  ");
}

} // namespace

// The properties found decide the form of the graph: authors and publications as nodes, authors
// alone joined by co-author edges, or publications alone. Each pointer may be null, and the blocks
// below rely on these cases when they dereference one.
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
        // Without "authors" no node is a publication, and without "name" every node is one. Only a
        // graph with both has to look at the values of the single node.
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
        // Edges that share a key count as one publication: three edges with the same key insert it
        // once, and the year is read only from the first of them.
        for (orv::edge e : graph.edges())
            if (const std::string_view k = key->getEdgeValue(e);
                !k.empty() && keys.insert(k).second)
                if (year != nullptr)
                    years.see(year->getEdgeValue(e));
        publications = keys.size();
    }

    // Counts edge ends, so parallel edges each add to it. Two authors joined by two edges have
    // degree 2 here but one co-author in neighbourCounts.
    std::vector<unsigned> degree(graph.maxNodeId(), 0);
    for (orv::edge e : graph.edges()) {
        ++degree[graph.source(e).id];
        ++degree[graph.target(e).id];
    }
    const bool coauthorGraph = !publicationNodes;
    // Empty when publications are nodes, so it may be indexed only under `coauthorGraph`.
    const std::vector<unsigned> coauthors =
        coauthorGraph ? neighbourCounts(graph) : std::vector<unsigned>();

    // One block of labelled counts.
    Table counts;
    if (authorNodes)
        counts.addRow({"Authors:", std::to_string(authors.size())});
    if (coauthorGraph) {
        // Each pair is counted at both of its ends, hence the halving below: pairs A-B and A-C
        // give 2 + 1 + 1 = 4, printed as 2 pairs.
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

    // A copy, since the partial sort reorders its range and `authors` is read again below.
    std::vector<orv::node> ranked = authors;
    const MoreConnected moreConnected{degree};
    const std::size_t shown = std::min(kMostConnected, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + long(shown), ranked.end(), moreConnected);
    // The first node has the highest degree, so 0 there means that no author has an edge and the
    // list is left out. The test of `shown` also protects `*name`: without "name" every node is a
    // publication, and `authors` is empty.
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

    // Without authors, all nodes are the members and "viewLabel" names them. That property may be
    // missing as well; printCommunities then writes "(no name)".
    if (const auto* community = graph.findLocalProperty<orv::IntegerProperty>("community")) {
        std::vector<orv::node> everyNode;
        if (!authorNodes)
            for (orv::node n : graph.nodes())
                everyNode.push_back(n);
        printCommunities(
            graph, *community, authorNodes ? authors : everyNode, degree,
            authorNodes ? name : graph.findLocalProperty<orv::StringProperty>("viewLabel"),
            authorNodes, authorNodes && publicationNodes ? "publications" : nullptr, out);
    }

    // The members are listed by name, so this section needs both properties, and `*name` below
    // depends on this test.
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
    // The heading gives the full number although the table is cut: 34 members print 30 rows and
    // then "... and 4 more".
    out << "\nLaboratory members (KoRVA): " << members.size() << '\n';
    Table table({"name", "team"});
    for (std::size_t i = 0; i < std::min(members.size(), kMembersListed); ++i)
        table.addRow({nameOf(*name, members[i]), team != nullptr
                                                     ? std::string(team->getNodeValue(members[i]))
                                                     : std::string()});
    table.print(out, "  ");
    if (members.size() > kMembersListed)
        out << "  ... and " << members.size() - kMembersListed << " more\n";
}

void printMarkupNote(const orv::Graph& graph, const std::string& setting, std::ostream& out) {
    const auto* name = graph.findLocalProperty<orv::StringProperty>("name");
    if (name == nullptr)
        return;
    std::size_t marked = 0;
    // The comparison adds 0 or 1, so a label counts once however many backslashes or braces it
    // holds.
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

namespace {

// Info leaves the switch for the shared return, which also gives a value to a level that has no
// case of its own.
const char* levelName(orv::NoteLevel level) {
    switch (level) {
    case orv::NoteLevel::Error:
        return "error";
    case orv::NoteLevel::Warning:
        return "warning";
    case orv::NoteLevel::Info:
        break;
    }
    return "note";
}

} // namespace

void printNotes(const orv::Notes& notes, std::ostream& out) {
    if (notes.empty())
        return;
    // A first pass finds the widest count, so that all counts can be aligned to the right. With
    // counts 7 and 1234 the width is 4: the kinds start after 17 characters and their examples
    // after 19.
    std::size_t countWidth = 0;
    for (const orv::NoteCount& count : notes.counts())
        countWidth = std::max(countWidth, std::to_string(count.count).size());
    // "  warning  " and the count column: the kinds start after them, their examples below.
    const std::string indent(2 + 9 + countWidth + 2 + 2, ' ');
    out << "\nImport notes:\n";
    for (const orv::NoteCount& count : notes.counts()) {
        std::string level = levelName(count.level);
        // Nine characters hold "warning" and two blanks. The 9 in `indent` must stay equal to this
        // one, and a longer level name would be cut.
        level.resize(9, ' ');
        std::string number = std::to_string(count.count);
        // The subtraction cannot wrap below zero, because the first pass made `countWidth` at
        // least as long as each number.
        number.insert(0, countWidth - number.size(), ' ');
        out << "  " << level << number << "  " << count.kind << '\n';
        for (const std::string& example : count.examples)
            out << indent << example << '\n';
        // The dots stand for notes beyond the examples kept; a kind without examples gets none,
        // since its count already says everything.
        if (count.examples.size() < count.count && !count.examples.empty())
            out << indent << "...\n";
    }
}

std::string errorNotesPhrase(const orv::Notes& notes) {
    // Stays empty when no count has the level Error, and a separator is written only before the
    // second and later kinds, so none is left at the end.
    std::string phrase;
    for (const orv::NoteCount& count : notes.counts())
        if (count.level == orv::NoteLevel::Error)
            phrase +=
                (phrase.empty() ? "" : ", ") + count.kind + ": " + std::to_string(count.count);
    return phrase;
}

} // namespace orv::cli
