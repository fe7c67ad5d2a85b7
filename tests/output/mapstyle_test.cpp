// The map rules on small graphs built by hand: weights and sizes, hidden isolated nodes, pairs
// of edges, colours and labels.
#include "mapstyle.h"

#include <orvel/properties.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

namespace {

using orv::output::ColorBy;
using orv::output::makeMap;
using orv::output::Map;
using orv::output::MapOptions;

// A star of `leaves` nodes around node 0, laid out on a circle, plus one isolated node.
struct Star {
    orv::Graph graph;
    std::vector<orv::node> nodes;
    explicit Star(unsigned leaves) {
        auto* layout = graph.getLocalProperty<orv::LayoutProperty>("viewLayout");
        auto* label = graph.getLocalProperty<orv::StringProperty>("viewLabel");
        for (unsigned i = 0; i <= leaves + 1; ++i) {
            const orv::node n = graph.addNode();
            nodes.push_back(n);
            const double angle = 6.283 * i / (leaves + 1);
            layout->setNodeValue(
                n, i == 0 ? orv::Coord{0, 0, 0}
                          : orv::Coord{10 * std::cos(angle), 10 * std::sin(angle), 0});
            label->setNodeValue(n, " Author " + std::to_string(i) + " ");
        }
        for (unsigned i = 1; i <= leaves; ++i)
            graph.addEdge(nodes[0], nodes[i]);
    }
    const orv::output::MapNode* find(const Map& map, unsigned i) const {
        for (const auto& m : map.nodes)
            if (m.n == nodes[i])
                return &m;
        return nullptr;
    }
};

TEST(MapRules, WeightsComeFromPublicationsElsePublicationNeighboursElseDegree) {
    {
        Star star(3);
        auto* pubs = star.graph.getLocalProperty<orv::IntegerProperty>("publications");
        pubs->setNodeValue(star.nodes[2], 9);
        pubs->setNodeValue(star.nodes[0], 3);
        const Map map = makeMap(star.graph, {});
        EXPECT_EQ(map.legend.sizeMeaning, "publications");
        EXPECT_EQ(star.find(map, 2)->weight, 9u);
        EXPECT_EQ(star.find(map, 0)->weight, 3u);
        EXPECT_EQ(star.find(map, 1)->weight, 1u); // 0 publications: the minimum
        EXPECT_EQ(star.find(map, 2)->rank, 0u);
        EXPECT_EQ(star.find(map, 0)->rank, 1u);
        // Area proportional to the weight, down to the minimum radius.
        const double r2 = star.find(map, 2)->radius, r0 = star.find(map, 0)->radius;
        EXPECT_NEAR(r0 / r2, std::sqrt(3.0 / 9.0), 1e-9);
        EXPECT_LE(star.find(map, 1)->radius, r0);
        EXPECT_GE(star.find(map, 1)->radius, 1.0);
    }
    {
        // Without "publications" nor publication nodes: the degree; ties go by creation order.
        Star star(3);
        const Map map = makeMap(star.graph, {});
        EXPECT_EQ(map.legend.sizeMeaning, "degree");
        EXPECT_EQ(star.find(map, 0)->weight, 3u);
        EXPECT_EQ(star.find(map, 0)->rank, 0u);
        EXPECT_EQ(star.find(map, 1)->rank, 1u);
    }
    {
        // Publications told apart by "key": an author weighs its distinct publication neighbours.
        Star star(3);
        auto* key = star.graph.getLocalProperty<orv::StringProperty>("key");
        for (unsigned i = 1; i <= 3; ++i)
            key->setNodeValue(star.nodes[i], "P" + std::to_string(i));
        star.graph.addEdge(star.nodes[1], star.nodes[0]); // a second edge to one publication
        const Map map = makeMap(star.graph, {});
        EXPECT_EQ(star.find(map, 0)->weight, 3u);
        EXPECT_EQ(star.find(map, 1)->weight, 1u);
        EXPECT_EQ(map.legend.sizeMeaning, "publication neighbours");
    }
}

TEST(MapRules, IsolatedNodesAreLeftOutAndCountedUnlessKeptOrTheGraphHasNoEdges) {
    Star star(3);
    star.graph.addEdge(star.nodes[4], star.nodes[4]); // a self-loop is no neighbour
    const Map hidden = makeMap(star.graph, {});
    EXPECT_EQ(hidden.nodes.size(), 4u);
    EXPECT_EQ(hidden.legend.hiddenIsolated, 1u);
    EXPECT_EQ(star.find(hidden, 4), nullptr);
    MapOptions keep;
    keep.keepIsolated = true;
    EXPECT_EQ(makeMap(star.graph, keep).nodes.size(), 5u);

    // A coordinate that is not a number does not spoil the page.
    star.graph.getLocalProperty<orv::LayoutProperty>("viewLayout")
        ->setNodeValue(star.nodes[1], {std::nan(""), 1, 0});
    for (const auto& m : makeMap(star.graph, {}).nodes)
        EXPECT_TRUE(std::isfinite(m.x) && std::isfinite(m.y) && m.x >= 0 && m.y >= 0);

    orv::Graph publications; // no edges at all: nothing to hide
    for (int i = 0; i < 4; ++i)
        publications.addNode();
    const Map all = makeMap(publications, {});
    EXPECT_EQ(all.nodes.size(), 4u);
    EXPECT_EQ(all.legend.hiddenIsolated, 0u);
    EXPECT_FALSE(all.laidOut);
}

TEST(MapRules, EdgesOncePerPairStrongestFirstWithinTheBudget) {
    Star star(4);
    for (int k = 0; k < 4; ++k)
        star.graph.addEdge(star.nodes[2], star.nodes[0]); // 5 edges between 0 and 2
    star.graph.addEdge(star.nodes[3], star.nodes[0]);     // 2 between 0 and 3
    star.graph.addEdge(star.nodes[1], star.nodes[1]);     // a self-loop is not drawn
    MapOptions options;
    const Map map = makeMap(star.graph, options);
    ASSERT_EQ(map.edges.size(), 4u);
    EXPECT_EQ(map.legend.pairs, 4u);
    EXPECT_EQ(map.edges[0].weight, 5u);
    EXPECT_EQ(map.edges[1].weight, 2u);
    EXPECT_EQ(map.edges[3].weight, 1u);
    EXPECT_GT(map.edges[0].width, map.edges[1].width);
    EXPECT_GT(map.edges[1].width, map.edges[3].width);
    EXPECT_GT(map.edges[0].opacity, map.edges[3].opacity);
    options.maxEdges = 2;
    const Map cut = makeMap(star.graph, options);
    ASSERT_EQ(cut.edges.size(), 2u);
    EXPECT_EQ(cut.edges[1].weight, 2u);
    EXPECT_EQ(cut.legend.edgesNotDrawn, 2u);
}

TEST(MapRules, ColoursByCommunityOwnColourAndYear) {
    Star star(14);
    auto* community = star.graph.getLocalProperty<orv::IntegerProperty>("community");
    for (unsigned i = 0; i < star.nodes.size(); ++i)
        community->setNodeValue(star.nodes[i], static_cast<int>(i));
    const Map byCommunity = makeMap(star.graph, {});
    EXPECT_EQ(byCommunity.legend.colorBy, ColorBy::Community);
    std::set<std::string> colours;
    for (unsigned i = 0; i < orv::output::kCommunityColors; ++i)
        colours.insert(orv::output::hexColor(star.find(byCommunity, i)->fill));
    EXPECT_EQ(colours.size(), orv::output::kCommunityColors);
    EXPECT_EQ(colours.count(orv::output::hexColor(orv::output::otherColor())), 0u);
    EXPECT_EQ(star.find(byCommunity, 13)->fill, orv::output::otherColor());
    EXPECT_EQ(byCommunity.legend.communities.size(), orv::output::kCommunityColors);
    EXPECT_EQ(byCommunity.legend.otherCommunities, 3u); // 12 to 14; 15 is isolated
    EXPECT_EQ(byCommunity.legend.communities[0].largest, "Author 0");
    community->setNodeValue(star.nodes[0], -1); // in no community
    const Map withNone = makeMap(star.graph, {});
    EXPECT_EQ(star.find(withNone, 0)->fill, orv::output::otherColor());
    EXPECT_EQ(withNone.legend.noCommunityNodes, 1u);
    EXPECT_EQ(withNone.legend.communities.size(), orv::output::kCommunityColors - 1);

    MapOptions own;
    own.colorBy = ColorBy::Own;
    auto* color = star.graph.getLocalProperty<orv::ColorProperty>("viewColor");
    color->setNodeValue(star.nodes[1], orv::Color::Aquamarine);
    auto* member = star.graph.getLocalProperty<orv::BooleanProperty>("from KoRVA");
    member->setNodeValue(star.nodes[1], true);
    const Map byOwn = makeMap(star.graph, own);
    EXPECT_EQ(star.find(byOwn, 1)->fill, orv::Color::Aquamarine);
    EXPECT_TRUE(star.find(byOwn, 1)->member);
    EXPECT_FALSE(star.find(byOwn, 2)->member);
    EXPECT_EQ(star.find(byOwn, 2)->fill, orv::output::neutralColor()); // the default black
    EXPECT_EQ(byOwn.legend.memberNodes, 1u);

    // Mean year over distinct publications: node 0 has 2000 (on two edges of one key) and 2010.
    auto* year = star.graph.getLocalProperty<orv::IntegerProperty>("year");
    auto* key = star.graph.getLocalProperty<orv::StringProperty>("key");
    unsigned k = 0;
    for (orv::edge e : star.graph.edges()) {
        year->setEdgeValue(e, k < 2 ? 2000 : k == 2 ? 2010 : 0);
        key->setEdgeValue(e, k < 2 ? "A" : "B" + std::to_string(k));
        ++k;
    }
    MapOptions byYear;
    byYear.colorBy = ColorBy::Year;
    const Map years = makeMap(star.graph, byYear);
    EXPECT_DOUBLE_EQ(star.find(years, 0)->meanYear, 2005);
    EXPECT_DOUBLE_EQ(star.find(years, 3)->meanYear, 2010);
    EXPECT_EQ(star.find(years, 4)->meanYear, 0);
    EXPECT_EQ(star.find(years, 4)->fill, orv::output::otherColor());
    EXPECT_EQ(years.legend.firstYear, 2000);
    EXPECT_EQ(years.legend.lastYear, 2010);
    EXPECT_EQ(star.find(years, 1)->fill, orv::output::yearColor(0));
    EXPECT_EQ(star.find(years, 3)->fill, orv::output::yearColor(1));
}

TEST(MapRules, LabelsOfADenseGraphNeitherOverlapNorLeaveThePage) {
    orv::Graph graph;
    auto* layout = graph.getLocalProperty<orv::LayoutProperty>("viewLayout");
    auto* label = graph.getLocalProperty<orv::StringProperty>("viewLabel");
    std::mt19937 random(7);
    std::normal_distribution<double> position(0, 5);
    std::vector<orv::node> nodes;
    for (int i = 0; i < 600; ++i) {
        nodes.push_back(graph.addNode());
        layout->setNodeValue(nodes.back(), {position(random), position(random), 0});
        label->setNodeValue(nodes.back(), "Wilhelmina Q. Mustermann-" + std::to_string(i));
    }
    for (int i = 1; i < 600; ++i)
        for (int k = 0; k < (i < 10 ? 40 : 1); ++k)
            graph.addEdge(nodes[i], nodes[random() % i]);
    const Map map = makeMap(graph, {});
    ASSERT_GT(map.labels.size(), 10u);
    for (std::size_t rank = 0; rank < 10; ++rank) // the most important ones fit first
        EXPECT_EQ(map.labels[rank].node, map.byRank[rank]);
    for (std::size_t i = 0; i < map.labels.size(); ++i) {
        const auto& b = map.labels[i].box;
        EXPECT_TRUE(b.x0 >= 0 && b.y0 >= 0 && b.x1 <= map.width && b.y1 <= map.height) << i;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(b.overlaps(map.labels[j].box)) << i << " " << j;
    }
}

} // namespace
