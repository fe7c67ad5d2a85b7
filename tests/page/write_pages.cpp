// Writes the map page of a small co-author graph with communities, as an import followed by a
// community detection leaves it: four groups of authors who wrote together, a few papers across
// groups, years from 2010 to 2021, laboratory members in two groups. Usage: write_pages FILE
#include <orvel/export.h>
#include <orvel/graph.h>
#include <orvel/properties.h>

#include <cmath>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_pages FILE\n";
        return 2;
    }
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
    std::vector<std::vector<orv::node>> nodes(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const double angle = 2 * std::numbers::pi * double(g) / double(groups.size());
        for (std::size_t i = 0; i < groups[g].size(); ++i) {
            const orv::node n = graph.addNode();
            const double around = 2 * std::numbers::pi * double(i) / double(groups[g].size());
            name->setNodeValue(n, groups[g][i]);
            label->setNodeValue(n, groups[g][i]);
            layout->setNodeValue(n, {30 * std::cos(angle) + 8 * std::cos(around),
                                     30 * std::sin(angle) + 8 * std::sin(around), 0});
            community->setNodeValue(n, int(g));
            member->setNodeValue(n, g < 2 && i % 2 == 0);
            nodes[g].push_back(n);
        }
    }
    // One paper for each pair of neighbours around a group, and one for every second pair
    // across it, in years that run with the paper's number.
    int paper = 0;
    auto write = [&](const std::vector<orv::node>& authors) {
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
            write({group[i], group[(i + 1) % group.size()]});
            if (i % 2 == 0)
                write({group[i], group[(i + 2) % group.size()], group[(i + 3) % group.size()]});
        }
    write({nodes[0][0], nodes[1][0]});
    write({nodes[1][1], nodes[2][0]});
    write({nodes[2][1], nodes[3][0]});

    std::string error;
    if (!orv::exportGraph(graph, argv[1], {}, error)) {
        std::cerr << error << '\n';
        return 1;
    }
    return 0;
}
