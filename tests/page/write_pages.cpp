// Writes the map pages of two small graphs into FOLDER: communities.html, a co-author graph as
// an import followed by a community detection leaves it (four groups of authors who wrote
// together, a few papers across groups, years from 2010 to 2021, laboratory members in two
// groups), and markup.html, whose names hold markup that must stay text and a byte that is not
// UTF-8. Usage: write_pages FOLDER
#include <orvel/export.h>
#include <orvel/graph.h>
#include <orvel/properties.h>

#include <cmath>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Builds two small graphs in memory and exports each as one HTML page. The two builders share no
// state: each fills a graph of its own, property by property and node by node, and then passes it
// with its path to the common writer. That writer exports with default options, prints the reason
// of a failure to the error stream and hands back a bool. The program turns these results into its
// exit status, 0 when both pages were written and 1 otherwise. The folder is not created here, so
// it has to exist before the run.
bool write(const orv::Graph& graph, const std::string& path) {
    std::string error;
    if (orv::exportGraph(graph, path, {}, error))
        return true;
    std::cerr << error << '\n';
    return false;
}

bool writeCommunities(const std::string& path) {
    orv::Graph graph;
    auto* key = graph.getLocalProperty<orv::StringProperty>("key");
    auto* type = graph.getLocalProperty<orv::StringProperty>("type");
    auto* year = graph.getLocalProperty<orv::IntegerProperty>("year");
    auto* member = graph.getLocalProperty<orv::BooleanProperty>("from KoRVA");
    auto* name = graph.getLocalProperty<orv::StringProperty>("name");
    auto* label = graph.getLocalProperty<orv::StringProperty>("viewLabel");
    auto* layout = graph.getLocalProperty<orv::LayoutProperty>("viewLayout");
    auto* community = graph.getLocalProperty<orv::IntegerProperty>("community");
    auto* publications = graph.getLocalProperty<orv::IntegerProperty>("publications");

    const std::vector<std::vector<std::string>> groups = {
        {"Zoë Ångström", "Élodie Marchetti", "Søren Kierkegaard", "Ada Byron", "Ivo Andrić",
         "Nuno Gonçalves", "Lea Brändli"},
        {"Mei Tanaka", "Omar Haddad", "Paula Ibáñez", "Rui Costa", "Sven Olsen"},
        {"Tomás Ruiz", "Ulla Berg", "Vera Novák", "Wim Dekker"},
        {"Xavier Roux", "Yara Nunes", "Zeno Pahl"},
    };
    // Runs parallel to the names: nodes[g][i] is the node of groups[g][i]. The papers below are
    // built from these lists, so the order of the names decides who writes with whom.
    std::vector<std::vector<orv::node>> nodes(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // The centres of the four groups lie at 0, 90, 180 and 270 degrees on a circle of radius
        // 30, and the members on a circle of radius 8 around their centre. The first author of
        // group 0 thus lands at (38, 0). Neighbouring centres are about 42 apart, more than two
        // radii of 8, so the groups do not overlap.
        const double angle = 2 * std::numbers::pi * double(g) / double(groups.size());
        for (std::size_t i = 0; i < groups[g].size(); ++i) {
            const orv::node n = graph.addNode();
            const double around = 2 * std::numbers::pi * double(i) / double(groups[g].size());
            name->setNodeValue(n, groups[g][i]);
            label->setNodeValue(n, groups[g][i]);
            layout->setNodeValue(n, {30 * std::cos(angle) + 8 * std::cos(around),
                                     30 * std::sin(angle) + 8 * std::sin(around), 0});
            community->setNodeValue(n, int(g));
            // Laboratory members are the authors with an even index in the first two groups: four
            // of seven and three of five.
            member->setNodeValue(n, g < 2 && i % 2 == 0);
            nodes[g].push_back(n);
        }
    }
    // One paper for each pair of neighbours around a group, and one for every second pair
    // across it, in years that run with the paper's number.
    int paper = 0;
    // Takes one paper's author list and links each pair in it, so three authors give three edges
    // with the same key. The number is captured by reference and moves on after each paper; it
    // also sets the type and the year. Paper 14, for instance, is an article of 2012.
    auto publish = [&](const std::vector<orv::node>& authors) {
        const std::string k = "P" + std::to_string(paper);
        for (orv::node n : authors)
            publications->setNodeValue(n, publications->getNodeValue(n) + 1);
        for (std::size_t a = 0; a < authors.size(); ++a)
            for (std::size_t b = a + 1; b < authors.size(); ++b) {
                const orv::edge e = graph.addEdge(authors[a], authors[b]);
                key->setEdgeValue(e, k);
                type->setEdgeValue(e, paper % 3 ? "article" : "inproceedings");
                year->setEdgeValue(e, 2010 + paper % 12);
            }
        ++paper;
    };
    for (const auto& group : nodes)
        for (std::size_t i = 0; i < group.size(); ++i) {
            publish({group[i], group[(i + 1) % group.size()]});
            if (i % 2 == 0)
                publish({group[i], group[(i + 2) % group.size()], group[(i + 3) % group.size()]});
        }
    // These links chain the groups 0-1-2-3 and leave 3 and 0 unlinked. Without them the graph
    // would fall into four separate parts.
    publish({nodes[0][0], nodes[1][0]});
    publish({nodes[1][1], nodes[2][0]});
    publish({nodes[2][1], nodes[3][0]});

    return write(graph, path);
}

bool writeMarkup(const std::string& path) {
    orv::Graph graph;
    auto* label = graph.getLocalProperty<orv::StringProperty>("viewLabel");
    auto* layout = graph.getLocalProperty<orv::LayoutProperty>("viewLayout");
    const std::vector<std::string> names = {"Ada <Lovelace> & \"Byron\"",
                                            "</script><script>alert(1)</script>",
                                            "<!--<script> Comment", "Fran\xe7ois Latin-1"};
    std::vector<orv::node> nodes;
    for (std::size_t i = 0; i < names.size(); ++i) {
        nodes.push_back(graph.addNode());
        label->setNodeValue(nodes.back(), names[i]);
        // Two columns with a spacing of 10: index 3 lands at (10, 10).
        layout->setNodeValue(nodes.back(), {double(i % 2) * 10, double(i / 2) * 10, 0});
    }
    // Closes a ring, the last node linking back to the first, so that each of the four nodes has
    // two edges.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        graph.addEdge(nodes[i], nodes[(i + 1) % nodes.size()]);
    return write(graph, path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_pages FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    // The second page is not attempted when the first one fails.
    return writeCommunities(folder + "/communities.html") && writeMarkup(folder + "/markup.html")
               ? 0
               : 1;
}
