// The Leiden communities, checked on the core (leiden::communities) on small graphs of known
// structure and through the host plug-in "Leiden communities" run by
// orv::Graph::applyPropertyAlgorithm.
#include "leiden.h"

#include <orvel/algorithm.h>
#include <orvel/graph.h>
#include <orvel/parameters.h>
#include <orvel/plugin.h>
#include <orvel/pluginloader.h>
#include <orvel/progress.h>
#include <orvel/properties.h>

#include <gtest/gtest.h>
#include <igraph.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Edges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Communities = std::vector<std::uint32_t>;

// The edges of a clique on the nodes first .. first + size - 1.
void addClique(Edges& edges, std::uint32_t first, std::uint32_t size) {
    for (std::uint32_t a = first; a < first + size; ++a)
        for (std::uint32_t b = a + 1; b < first + size; ++b)
            edges.emplace_back(a, b);
}

Communities communitiesOf(std::uint32_t nodes, const Edges& edges,
                          const leiden::Options& options = {}) {
    return leiden::communities({nodes, edges, {}, {}}, options).community;
}

struct StructureCase {
    const char* name;
    std::uint32_t nodes;
    Edges edges;
    Communities expected;
};

class Structure : public ::testing::TestWithParam<StructureCase> {};

TEST_P(Structure, FindsTheCommunitiesNumberedBySize) {
    const StructureCase& c = GetParam();
    EXPECT_EQ(communitiesOf(c.nodes, c.edges), c.expected);
}

Edges cliquesJoinedByAnEdge(std::uint32_t first, std::uint32_t second) {
    Edges edges;
    addClique(edges, 0, first);
    addClique(edges, first, second);
    edges.emplace_back(first - 1, first);
    return edges;
}

// A ring of six nodes with three parallel edges on every other link, starting at `offset`.
Edges ringWithHeavyPairs(std::uint32_t offset) {
    Edges edges;
    for (std::uint32_t v = 0; v < 6; ++v) {
        const std::pair<std::uint32_t, std::uint32_t> link{v, (v + 1) % 6};
        edges.push_back(link);
        if (v % 2 == offset)
            edges.insert(edges.end(), 2, link);
    }
    return edges;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Structure,
    ::testing::Values(
        // The smaller clique comes first: numbers go by size, not by node order.
        StructureCase{"FourThenFive", 9, cliquesJoinedByAnEdge(4, 5), {1, 1, 1, 1, 0, 0, 0, 0, 0}},
        // Equal sizes: the community of the smallest node first.
        StructureCase{"FourAndFour", 8, cliquesJoinedByAnEdge(4, 4), {0, 0, 0, 0, 1, 1, 1, 1}},
        // The parallel edges decide which neighbours belong together.
        StructureCase{"HeavyPairsFromZero", 6, ringWithHeavyPairs(0), {0, 0, 1, 1, 2, 2}},
        StructureCase{"HeavyPairsFromOne", 6, ringWithHeavyPairs(1), {0, 1, 1, 2, 2, 0}},
        // Self-loops are ignored; isolated nodes are communities of one, after the larger ones.
        StructureCase{"LoopsAndIsolatedNodes",
                      7,
                      {{1, 1}, {1, 2}, {2, 3}, {1, 3}, {5, 5}, {5, 5}},
                      {1, 0, 0, 0, 2, 3, 4}},
        StructureCase{"NoEdges", 3, {}, {0, 1, 2}}, StructureCase{"NoNodes", 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Four groups of 30 nodes, dense inside, sparse between, edges in a shuffled order.
Edges plantedGroups(std::mt19937& random) {
    Edges edges;
    std::bernoulli_distribution inside(0.3), between(0.01);
    for (std::uint32_t a = 0; a < 120; ++a)
        for (std::uint32_t b = a + 1; b < 120; ++b)
            if (a / 30 == b / 30 ? inside(random) : between(random))
                edges.emplace_back(a, b);
    std::shuffle(edges.begin(), edges.end(), random);
    return edges;
}

TEST(Communities, DependOnTheWeightedGraphOnlyNotOnEdgeOrderOrDirection) {
    std::mt19937 random(7);
    const Edges edges = plantedGroups(random);
    const leiden::Result first = leiden::communities({120, edges, {}, {}});
    const leiden::Result again = leiden::communities({120, edges, {}, {}});
    EXPECT_EQ(again.community, first.community);
    EXPECT_EQ(again.modularity, first.modularity);

    // Every edge twice, in both directions, reshuffled: the same as weights of 2, and as the
    // graph itself, since modularity does not change when all weights double.
    Edges twice;
    for (const auto& [a, b] : edges) {
        twice.emplace_back(b, a);
        twice.emplace_back(a, b);
    }
    std::shuffle(twice.begin(), twice.end(), random);
    const std::vector<double> twos(edges.size(), 2.0);
    const leiden::Result doubled = leiden::communities({120, twice, {}, {}});
    EXPECT_EQ(doubled.community, leiden::communities({120, edges, twos, {}}).community);
    EXPECT_EQ(doubled.community, first.community);

    EXPECT_EQ(first.communityCount, 4u);
    for (std::uint32_t v = 0; v < 120; ++v)
        EXPECT_EQ(first.community[v], first.community[v - v % 30]) << "node " << v;
    EXPECT_GT(first.modularity, 0.5);
}

// Parallel edges with weights whose sum depends on the order of the additions (in floating point
// 1 + 1.1e-16 + 1.1e-16 is 1, and 1.1e-16 + 1.1e-16 + 1 is not), given in shuffled orders: the
// same communities and the same modularity to the last bit, since the weighted graph is the same.
TEST(Communities, WeightedParallelEdgesAddUpAlikeInAnyOrder) {
    std::mt19937 random(11);
    const Edges groups = cliquesJoinedByAnEdge(4, 5);
    const double parts[] = {1.0, 1.1e-16, 1.1e-16, 0.3, 0.1};
    Edges edges;
    std::vector<double> weights;
    for (const auto& edge : groups)
        for (double w : parts) {
            edges.push_back(edge);
            weights.push_back(w);
        }
    const leiden::Result first = leiden::communities({9, edges, weights, {}});
    std::vector<std::size_t> order(edges.size());
    for (int shuffle = 0; shuffle < 20; ++shuffle) {
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::shuffle(order.begin(), order.end(), random);
        Edges shuffledEdges;
        std::vector<double> shuffledWeights;
        for (std::size_t i : order) {
            shuffledEdges.push_back(edges[i]);
            shuffledWeights.push_back(weights[i]);
        }
        const leiden::Result again = leiden::communities({9, shuffledEdges, shuffledWeights, {}});
        EXPECT_EQ(again.community, first.community) << "shuffle " << shuffle;
        EXPECT_EQ(again.modularity, first.modularity) << "shuffle " << shuffle;
    }
}

// The core seeds a generator of its own: igraph's default one, which other code in the process
// may use, is left as it was, and its use in between changes nothing.
TEST(Communities, LeaveIgraphsDefaultGeneratorAsItWas) {
    const Edges edges = cliquesJoinedByAnEdge(4, 5);
    const igraph_rng_t before = *igraph_rng_default();
    const Communities first = communitiesOf(9, edges);
    EXPECT_EQ(igraph_rng_default()->type, before.type);
    EXPECT_EQ(igraph_rng_default()->state, before.state);
    igraph_rng_seed(igraph_rng_default(), 12345);
    igraph_rng_get_integer(igraph_rng_default(), 0, 1000);
    EXPECT_EQ(communitiesOf(9, edges), first);
}

TEST(Communities, TheResolutionChangesHowLargeTheyAre) {
    const Edges edges = cliquesJoinedByAnEdge(4, 5);
    leiden::Options coarse;
    coarse.resolution = 0.05;
    EXPECT_EQ(communitiesOf(9, edges, coarse), Communities(9, 0));
    leiden::Options fine;
    fine.resolution = 50;
    EXPECT_GT(leiden::communities({9, edges, {}, {}}, fine).communityCount, 2u);
}

// Publications 0 and 1 join authors 2 .. 6 as cliques joined by one author; publication 7 has
// no author. Clustered through the publications, the authors get the communities of the
// co-author graph, and each publication that of its authors.
TEST(Communities, ConnectorsClusterTheirNeighboursAsTheirCoauthorGraph) {
    const Edges authorship{{2, 0}, {3, 0}, {4, 0}, {4, 1}, {5, 1}, {6, 1}, {0, 1}};
    const std::vector<bool> marks{true, true, false, false, false, false, false, true};
    const std::unique_ptr<bool[]> connectors(new bool[8]);
    std::copy(marks.begin(), marks.end(), connectors.get());
    const leiden::Result through = leiden::communities({8, authorship, {}, {connectors.get(), 8}});

    Edges coauthors;
    addClique(coauthors, 0, 3);
    addClique(coauthors, 2, 3);
    const Communities alone = communitiesOf(5, coauthors);
    for (std::uint32_t a = 0; a < 5; ++a)
        EXPECT_EQ(through.community[a + 2], alone[a]) << "author " << a;
    EXPECT_EQ(through.community[0], through.community[2]);
    EXPECT_EQ(through.community[1], through.community[6]);
    // The publication without authors is a community of its own, numbered last.
    EXPECT_EQ(through.community[7], through.communityCount - 1);
}

// Authors 0 .. 5 on a ring: three direct edges between 1-2, 3-4 and 5-0, and two shared
// publications (connectors 6 .. 11) for each of 0-1, 2-3 and 4-5. A publication weighs as one
// direct edge, so the direct pairs, three to two, hold together.
TEST(Communities, AConnectorWeighsAsMuchAsADirectEdge) {
    Edges edges;
    for (std::uint32_t a = 1; a < 6; a += 2)
        edges.insert(edges.end(), 3, {a, (a + 1) % 6});
    std::vector<bool> marks(12, false);
    for (std::uint32_t p = 6; p < 12; ++p) {
        const std::uint32_t a = 2 * ((p - 6) / 2);
        edges.insert(edges.end(), {{a, p}, {p, a + 1}});
        marks[p] = true;
    }
    const std::unique_ptr<bool[]> connectors(new bool[12]);
    std::copy(marks.begin(), marks.end(), connectors.get());
    const Communities found =
        leiden::communities({12, edges, {}, {connectors.get(), 12}}).community;
    EXPECT_EQ(Communities(found.begin(), found.begin() + 6), (Communities{0, 1, 1, 2, 2, 0}));
}

TEST(Communities, AStoppedRunStillGivesEveryNodeACommunity) {
    std::mt19937 random(3);
    const Edges edges = plantedGroups(random);
    std::vector<std::uint64_t> calls;
    leiden::Options options;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_LT(done, total);
        calls.push_back(done);
        return calls.size() < 2;
    };
    const leiden::Result stopped = leiden::communities({120, edges, {}, {}}, options);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(calls, (std::vector<std::uint64_t>{0, 1}));
    ASSERT_EQ(stopped.community.size(), 120u);
    for (std::uint32_t c : stopped.community)
        EXPECT_LT(c, stopped.communityCount);
}

TEST(Communities, RefuseWhatIsNoGraph) {
    const Edges outside{{0, 3}};
    const Edges one{{0, 1}};
    const double zero[] = {0.0};
    const double two[] = {1.0, 1.0};
    const bool marks[] = {false};
    leiden::Options negative;
    negative.resolution = -1;
    const std::vector<std::pair<leiden::Graph, leiden::Options>> bad{{{3, outside, {}, {}}, {}},
                                                                     {{2, one, zero, {}}, {}},
                                                                     {{2, one, two, {}}, {}},
                                                                     {{2, one, {}, marks}, {}},
                                                                     {{2, one, {}, {}}, negative}};
    for (const auto& [graph, options] : bad)
        EXPECT_THROW(leiden::communities(graph, options), std::invalid_argument);
}

// --- the plug-in ---

void loadBuildPlugins() {
    static const bool loaded = [] {
        orv::loadPlugins(ORVEL_PLUGIN_BUILD_DIR);
        return true;
    }();
    (void)loaded;
}

// The plug-in, on a host graph with a deleted node and parallel edges in both directions,
// writes the core's communities into the nodes they belong to, with the layout disabled too.
TEST(CommunitiesPlugin, WritesEachNodesCommunityIntoTheIntegerProperty) {
    loadBuildPlugins();
    ASSERT_TRUE(orv::PluginLister::pluginExists("Leiden communities"));
    EXPECT_EQ(orv::PluginLister::pluginInformation("Leiden communities").category(),
              orv::INTEGER_ALGORITHM_CATEGORY);

    orv::Graph graph;
    graph.setLayoutEnabled(false);
    std::vector<orv::node> nodes;
    graph.addNodes(10, nodes);
    graph.delNode(nodes[0]);
    const Edges edges = ringWithHeavyPairs(1);
    Edges shifted;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const auto [a, b] = edges[i];
        graph.addEdge(nodes[1 + (i % 2 ? a : b)], nodes[1 + (i % 2 ? b : a)]);
        shifted.emplace_back(a, b);
    }
    auto* community = graph.getLocalProperty<orv::IntegerProperty>("community");
    std::string error;
    ASSERT_TRUE(graph.applyPropertyAlgorithm("Leiden communities", community, error)) << error;
    const Communities expected = communitiesOf(9, shifted);
    for (std::uint32_t v = 1; v < 10; ++v)
        EXPECT_EQ(community->getNodeValue(nodes[v]), int(expected[v - 1])) << "node " << v;

    // Publications marked by a property join their authors' community.
    auto* key = graph.getLocalProperty<orv::StringProperty>("key");
    const orv::node publication = graph.addNode();
    key->setNodeValue(publication, "p");
    graph.addEdge(nodes[2], publication);
    graph.addEdge(nodes[3], publication);
    orv::DataSet parameters;
    parameters.set("connectors", std::string("key"));
    ASSERT_TRUE(
        graph.applyPropertyAlgorithm("Leiden communities", community, error, nullptr, &parameters))
        << error;
    EXPECT_EQ(community->getNodeValue(publication), community->getNodeValue(nodes[2]));

    parameters.set("connectors", std::string("no such property"));
    EXPECT_FALSE(
        graph.applyPropertyAlgorithm("Leiden communities", community, error, nullptr, &parameters));
    EXPECT_NE(error.find("no property \"no such property\""), std::string::npos) << error;
    parameters.set("connectors", std::string());
    parameters.set("resolution", 0.0);
    EXPECT_FALSE(
        graph.applyPropertyAlgorithm("Leiden communities", community, error, nullptr, &parameters));
    EXPECT_EQ(error, "The resolution must be a positive number.");
    auto* layout = graph.getLocalProperty<orv::LayoutProperty>("viewLayout");
    EXPECT_FALSE(graph.applyPropertyAlgorithm("Leiden communities", layout, error));
    EXPECT_NE(error.find("cannot store its result in the layout property"), std::string::npos)
        << error;
}

} // namespace
