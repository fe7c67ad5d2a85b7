// The map rules on small graphs built by hand: weights and sizes, hidden isolated nodes, pairs
// of edges, colours and labels.
#include "mapstyle.h"

#include <orvel/properties.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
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
    // Makes leaves + 2 nodes: index 0 is the centre, 1 to `leaves` are joined to it, and the last
    // has no edge. Star(3) has five nodes, three edges and node 4 isolated.
    explicit Star(unsigned leaves) {
        auto* layout = graph.getLocalProperty<orv::LayoutProperty>("viewLayout");
        auto* label = graph.getLocalProperty<orv::StringProperty>("viewLabel");
        for (unsigned i = 0; i <= leaves + 1; ++i) {
            const orv::node n = graph.addNode();
            nodes.push_back(n);
            // Dividing by leaves + 1 leaves room on the circle for the isolated node, so no two
            // nodes share a place. With three leaves they stand a quarter turn apart.
            const double angle = 6.283 * i / (leaves + 1);
            layout->setNodeValue(
                n, i == 0 ? orv::Coord{0, 0, 0}
                          : orv::Coord{10 * std::cos(angle), 10 * std::sin(angle), 0});
            // The spaces around the label are deliberate input: the colour test expects "Author 0"
            // without them in the legend.
            label->setNodeValue(n, " Author " + std::to_string(i) + " ");
        }
        // The edges are made in leaf order, from the centre outwards. The year test counts on this
        // order when it gives out years.
        for (unsigned i = 1; i <= leaves; ++i)
            graph.addEdge(nodes[0], nodes[i]);
    }
    // Looks up the map's entry for the star's node `i`, or gives nullptr if the map left it out.
    // The result points into `map.nodes`, so the map must outlive it.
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
        // Only two nodes get a count; the others keep 0 and are raised to the minimum weight of 1.
        pubs->setNodeValue(star.nodes[2], 9);
        pubs->setNodeValue(star.nodes[0], 3);
        const Map map = makeMap(star.graph, {});
        EXPECT_EQ(map.legend.sizeMeaning, "publications");
        EXPECT_EQ(star.find(map, 2)->weight, 9u);
        EXPECT_EQ(star.find(map, 0)->weight, 3u);
        EXPECT_EQ(star.find(map, 1)->weight, 1u); // 0 publications: the minimum
        // Ranks start at 0 for the heaviest node.
        EXPECT_EQ(star.find(map, 2)->rank, 0u);
        EXPECT_EQ(star.find(map, 0)->rank, 1u);
        // Area proportional to the weight, down to the minimum radius.
        const double r2 = star.find(map, 2)->radius, r0 = star.find(map, 0)->radius;
        EXPECT_NEAR(r0 / r2, std::sqrt(3.0 / 9.0), 1e-9);
        // Only an upper bound, as the minimum radius may replace the one that the weight would
        // give.
        EXPECT_LE(star.find(map, 1)->radius, r0);
        EXPECT_GE(star.find(map, 1)->radius, 1.0);
    }
    {
        // Without "publications" nor publication nodes: the degree; ties go by creation order.
        Star star(3);
        const Map map = makeMap(star.graph, {});
        EXPECT_EQ(map.legend.sizeMeaning, "degree");
        EXPECT_EQ(star.find(map, 0)->weight, 3u);
        // The centre has three edges and comes first. The leaves all have one, so node 1, made
        // before the others, takes rank 1.
        EXPECT_EQ(star.find(map, 0)->rank, 0u);
        EXPECT_EQ(star.find(map, 1)->rank, 1u);
    }
    {
        // Publications told apart by "key": an author weighs its distinct publication neighbours.
        Star star(3);
        auto* key = star.graph.getLocalProperty<orv::StringProperty>("key");
        // A "key" marks nodes 1 to 3 as publications and leaves the centre as an author.
        for (unsigned i = 1; i <= 3; ++i)
            key->setNodeValue(star.nodes[i], "P" + std::to_string(i));
        star.graph.addEdge(star.nodes[1], star.nodes[0]); // a second edge to one publication
        const Map map = makeMap(star.graph, {});
        // Four edges reach the centre but from three publications, so its weight is 3, not its
        // degree of 4. Node 1 has two edges yet no publication as neighbour, which gives it the
        // minimum of 1.
        EXPECT_EQ(star.find(map, 0)->weight, 3u);
        EXPECT_EQ(star.find(map, 1)->weight, 1u);
        EXPECT_EQ(map.legend.sizeMeaning, "publication neighbours");
    }
}

TEST(MapRules, IsolatedNodesAreLeftOutAndCountedUnlessKeptOrTheGraphHasNoEdges) {
    Star star(3);
    star.graph.addEdge(star.nodes[4], star.nodes[4]); // a self-loop is no neighbour
    const Map hidden = makeMap(star.graph, {});
    // The centre and its three leaves; node 4 is hidden although its self-loop is an edge.
    EXPECT_EQ(hidden.nodes.size(), 4u);
    EXPECT_EQ(hidden.legend.hiddenIsolated, 1u);
    EXPECT_EQ(star.find(hidden, 4), nullptr);
    MapOptions keep;
    keep.keepIsolated = true;
    EXPECT_EQ(makeMap(star.graph, keep).nodes.size(), 5u);

    // A coordinate that is not a number does not spoil the page.
    star.graph.getLocalProperty<orv::LayoutProperty>("viewLayout")
        ->setNodeValue(star.nodes[1], {std::nan(""), 1, 0});
    // Every node is checked, not only the one with the NaN: a NaN that got into the bounds of the
    // layout would spread to all the positions computed from them.
    for (const auto& m : makeMap(star.graph, {}).nodes)
        EXPECT_TRUE(std::isfinite(m.x) && std::isfinite(m.y) && m.x >= 0 && m.y >= 0);

    orv::Graph publications; // no edges at all: nothing to hide
    for (int i = 0; i < 4; ++i)
        publications.addNode();
    const Map all = makeMap(publications, {});
    EXPECT_EQ(all.nodes.size(), 4u);
    EXPECT_EQ(all.legend.hiddenIsolated, 0u);
    // This graph has no layout either, and the map must say so.
    EXPECT_FALSE(all.laidOut);
}

TEST(MapRules, EdgesOncePerPairStrongestFirstWithinTheBudget) {
    Star star(4);
    // These edges run from the leaf to the centre, against the star's own direction, and must
    // still count with it: 1 + 4 = 5. Pairs therefore ignore direction.
    for (int k = 0; k < 4; ++k)
        star.graph.addEdge(star.nodes[2], star.nodes[0]); // 5 edges between 0 and 2
    star.graph.addEdge(star.nodes[3], star.nodes[0]);     // 2 between 0 and 3
    star.graph.addEdge(star.nodes[1], star.nodes[1]);     // a self-loop is not drawn
    MapOptions options;
    const Map map = makeMap(star.graph, options);
    // The four pairs have weights 5, 2, 1 and 1. A budget of two below keeps the 5 and the 2 and
    // reports the other two as not drawn.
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
    // Each of the 16 nodes forms its own community, numbered like the node. Node 15 is isolated
    // and hidden, which leaves 15 communities on the map.
    for (unsigned i = 0; i < star.nodes.size(); ++i)
        community->setNodeValue(star.nodes[i], static_cast<int>(i));
    const Map byCommunity = makeMap(star.graph, {});
    EXPECT_EQ(byCommunity.legend.colorBy, ColorBy::Community);
    // Compared as hex strings because a set needs an order. Its size shows that no two of the
    // coloured communities share a colour.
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
    // With number 0 gone, 1 to 11 remain in the legend and 12 to 14 do not move up into the free
    // place: a community's colour goes with its number, so losing one community does not recolour
    // the rest.
    EXPECT_EQ(withNone.legend.communities.size(), orv::output::kCommunityColors - 1);

    // The communities set above are still there, so what follows also shows that the option
    // decides and not the properties present.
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
    // `k` counts edges in creation order. The edges to leaves 1 and 2 share key "A" and year 2000,
    // the edge to leaf 3 has key "B2" and 2010, and the rest have year 0, meaning no year.
    unsigned k = 0;
    for (orv::edge e : star.graph.edges()) {
        year->setEdgeValue(e, k < 2 ? 2000 : k == 2 ? 2010 : 0);
        key->setEdgeValue(e, k < 2 ? "A" : "B" + std::to_string(k));
        ++k;
    }
    MapOptions byYear;
    byYear.colorBy = ColorBy::Year;
    const Map years = makeMap(star.graph, byYear);
    // Key "A" counts once and the edges without a year not at all: (2000 + 2010) / 2 = 2005.
    // Averaging over edges would give about 2003.3.
    EXPECT_DOUBLE_EQ(star.find(years, 0)->meanYear, 2005);
    EXPECT_DOUBLE_EQ(star.find(years, 3)->meanYear, 2010);
    // A mean year of 0 stands for none known, and such a node takes the colour of the others
    // instead of the start of the scale.
    EXPECT_EQ(star.find(years, 4)->meanYear, 0);
    EXPECT_EQ(star.find(years, 4)->fill, orv::output::otherColor());
    EXPECT_EQ(years.legend.firstYear, 2000);
    EXPECT_EQ(years.legend.lastYear, 2010);
    // The scale runs from 0 for the first year to 1 for the last, so the nodes with only 2000 or
    // only 2010 sit at its ends.
    EXPECT_EQ(star.find(years, 1)->fill, orv::output::yearColor(0));
    EXPECT_EQ(star.find(years, 3)->fill, orv::output::yearColor(1));
}

TEST(MapRules, LabelsOfADenseGraphNeitherOverlapNorLeaveThePage) {
    orv::Graph graph;
    auto* layout = graph.getLocalProperty<orv::LayoutProperty>("viewLayout");
    auto* label = graph.getLocalProperty<orv::StringProperty>("viewLabel");
    // A fixed seed makes runs repeatable, but the standard does not fix how normal_distribution
    // uses the numbers. The layout may differ between standard libraries, so the checks below name
    // no positions.
    std::mt19937 random(7);
    std::normal_distribution<double> position(0, 5);
    std::vector<orv::node> nodes;
    for (int i = 0; i < 600; ++i) {
        nodes.push_back(graph.addNode());
        layout->setNodeValue(nodes.back(), {position(random), position(random), 0});
        label->setNodeValue(nodes.back(), "Wilhelmina Q. Mustermann-" + std::to_string(i));
    }
    // Each node is joined to an earlier one, since random() % i is at most i - 1. That rules out
    // self-loops and isolated nodes, so all 600 stay on the map. Nodes 1 to 9 get 40 edges each,
    // which makes a few nodes far more connected than the rest.
    for (int i = 1; i < 600; ++i)
        for (int k = 0; k < (i < 10 ? 40 : 1); ++k)
            graph.addEdge(nodes[i], nodes[random() % i]);
    const Map map = makeMap(graph, {});
    ASSERT_GT(map.labels.size(), 10u);
    // The most important ones fit first, each followed by the most connected of its place.
    std::vector<std::size_t> connected(map.nodes.size());
    for (std::size_t i = 0; i < connected.size(); ++i)
        connected[i] = i;
    // A stable sort keeps nodes of equal degree in the order of `map.nodes`, so the expected order
    // is well defined.
    std::stable_sort(connected.begin(), connected.end(), [&](std::size_t a, std::size_t b) {
        return map.nodes[a].degree > map.nodes[b].degree;
    });
    // Builds the expected start of the labels by taking turns between the two orders and skipping
    // nodes already taken. With byRank 5, 2 and connected 5, 7 the result is 5, 2, 7. All of these
    // are indices into `map.nodes`, as is a label's `node`.
    std::vector<std::size_t> first;
    for (std::size_t k = 0; k < 10; ++k)
        for (std::size_t i : {map.byRank[k], connected[k]})
            if (std::find(first.begin(), first.end(), i) == first.end())
                first.push_back(i);
    for (std::size_t k = 0; k < first.size(); ++k)
        EXPECT_EQ(map.labels[k].node, first[k]);
    for (std::size_t i = 0; i < map.labels.size(); ++i) {
        const auto& b = map.labels[i].box;
        EXPECT_TRUE(b.x0 >= 0 && b.y0 >= 0 && b.x1 <= map.width && b.y1 <= map.height) << i;
        // Going only up to i compares each pair of labels once and no label with itself.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(b.overlaps(map.labels[j].box)) << i << " " << j;
    }
}

TEST(MapRules, ALayoutNearTheLargestDoubleStillFitsThePage) {
    Star star(4);
    auto* layout = star.graph.getLocalProperty<orv::LayoutProperty>("viewLayout");
    // The distance between the two corners, max - (-max), overflows to infinity. A scale computed
    // from it directly would turn the positions into zeros or NaN.
    const double huge = std::numeric_limits<double>::max();
    layout->setNodeValue(star.nodes[1], {-huge, huge, 0});
    layout->setNodeValue(star.nodes[2], {huge, -huge, 0});
    const Map map = makeMap(star.graph, {});
    ASSERT_EQ(map.nodes.size(), 5u);
    // Comparisons with NaN are false, so these bounds also catch a position that is not a number.
    for (const auto& n : map.nodes)
        EXPECT_TRUE(n.x >= 0 && n.x <= map.width && n.y >= 0 && n.y <= map.height)
            << n.x << ", " << n.y;
    for (const auto& l : map.labels)
        EXPECT_TRUE(std::isfinite(l.box.x0) && std::isfinite(l.box.y1));
}

// Ten co-authors of one paper, one publication each, in a tight core ringed by prolific
// authors with one co-author each, amid pairs of occasional authors around them that spread the
// map.
struct CrowdedCore {
    orv::Graph graph;
    std::vector<orv::node> core;
    CrowdedCore() {
        auto* layout = graph.getLocalProperty<orv::LayoutProperty>("viewLayout");
        auto* name = graph.getLocalProperty<orv::StringProperty>("name");
        auto* publications = graph.getLocalProperty<orv::IntegerProperty>("publications");
        std::mt19937 random(3);
        std::normal_distribution<double> wide(0, 40);
        // Makes one author with name, publication count and position, and returns the node so that
        // the caller can join it to others.
        const auto add = [&](const std::string& label, int count, double x, double y) {
            const orv::node n = graph.addNode();
            name->setNodeValue(n, label);
            publications->setNodeValue(n, count);
            layout->setNodeValue(n, {x, y, 0});
            return n;
        };
        // A spiral: turning by 2.4 radians, near the golden angle, while the radius grows as the
        // square root of k spreads the ten points evenly over a disc. The first lies at the
        // centre, the last at about 9.5.
        for (int k = 0; k < 10; ++k)
            core.push_back(add("Core Author " + std::to_string(k), 1,
                               10 * std::cos(k * 2.4) * std::sqrt(k / 10.0),
                               10 * std::sin(k * 2.4) * std::sqrt(k / 10.0)));
        // Joins each pair of the core once, 45 edges in all, so every core author has nine
        // co-authors there although its publication count is the lowest.
        for (std::size_t a = 0; a < core.size(); ++a)
            for (std::size_t b = a + 1; b < core.size(); ++b)
                graph.addEdge(core[a], core[b]);
        // Steps of 0.52 radians put twelve authors almost evenly on a circle of radius 24, with 20
        // to 31 publications. The modulo wraps after ten, so core authors 0 and 1 get two of them
        // as neighbours and the others one.
        for (int k = 0; k < 12; ++k) {
            const orv::node n = add("Prolific Author " + std::to_string(k), 20 + k,
                                    24 * std::cos(k * 0.52), 24 * std::sin(k * 0.52));
            graph.addEdge(n, core[static_cast<std::size_t>(k) % core.size()]);
        }
        for (int k = 0; k < 150; ++k) {
            // The absolute value keeps each pair at least 30 from the centre, outside the ring.
            // The two authors stand 3 apart and know only each other, so they rank low by both
            // measures.
            const double angle = k * 2.4, distance = 30 + std::abs(wide(random));
            const double x = distance * std::cos(angle), y = distance * std::sin(angle);
            graph.addEdge(add("Occasional Author " + std::to_string(2 * k), 1, x, y),
                          add("Occasional Author " + std::to_string(2 * k + 1), 1, x + 3, y));
        }
    }
};

// On the pictures' pages (the SVG's default, the PNG's slide), the ten most connected are
// labelled although the prolific authors come first by importance and crowd them; the most
// important keeps its label; the labels neither overlap nor leave the page.
TEST(MapRules, TheMostConnectedAreLabelledInACrowdedCore) {
    const CrowdedCore fixture;
    for (const auto& [width, height] : {std::pair{1600.0, 1200.0}, std::pair{1300.0, 1080.0}}) {
        MapOptions options;
        options.width = width;
        options.height = height;
        const Map map = makeMap(fixture.graph, options);
        // A label refers to its node by position in `map.nodes`, so it is translated back to the
        // graph's node before it can be compared with the core.
        std::set<orv::node> labelled;
        for (const auto& l : map.labels)
            labelled.insert(map.nodes[l.node].n);
        for (orv::node n : fixture.core)
            EXPECT_TRUE(labelled.count(n)) << width << ": " << n.id;
        EXPECT_TRUE(labelled.count(map.nodes[map.byRank.front()].n)) << width;
        for (std::size_t i = 0; i < map.labels.size(); ++i) {
            const auto& b = map.labels[i].box;
            EXPECT_TRUE(b.x0 >= 0 && b.y0 >= 0 && b.x1 <= map.width && b.y1 <= map.height) << i;
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(b.overlaps(map.labels[j].box)) << i << " " << j;
        }
    }
}

} // namespace
