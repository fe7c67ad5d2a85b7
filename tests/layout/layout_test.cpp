// Properties of FM3 drawings, checked the same way on the core (fm3::layout) and on the host
// plug-in "FM^3 (OGDF)" run by orv::Graph::applyPropertyAlgorithm.
#include "fm3.h"

#include <orvel/algorithm.h>
#include <orvel/graph.h>
#include <orvel/parameters.h>
#include <orvel/plugin.h>
#include <orvel/pluginloader.h>
#include <orvel/progress.h>
#include <orvel/properties.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using Edges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Drawing = std::vector<fm3::Point>;

struct TestGraph {
    std::string name;
    std::uint32_t nodes;
    Edges edges;
};

TestGraph grid(std::uint32_t side) {
    TestGraph g{"grid", side * side, {}};
    for (std::uint32_t r = 0; r < side; ++r)
        for (std::uint32_t c = 0; c < side; ++c) {
            if (c + 1 < side)
                g.edges.emplace_back(r * side + c, r * side + c + 1);
            if (r + 1 < side)
                g.edges.emplace_back(r * side + c, (r + 1) * side + c);
        }
    return g;
}

/// A binary tree, a path, a triangle, a star, a single edge and three isolated nodes.
TestGraph severalComponents() {
    TestGraph g{"components", 0, {}};
    auto add = [&](std::uint32_t count) {
        const std::uint32_t first = g.nodes;
        g.nodes += count;
        return first;
    };
    const std::uint32_t tree = add(63);
    for (std::uint32_t v = 1; v < 63; ++v)
        g.edges.emplace_back(tree + (v - 1) / 2, tree + v);
    const std::uint32_t path = add(12);
    for (std::uint32_t v = 1; v < 12; ++v)
        g.edges.emplace_back(path + v - 1, path + v);
    const std::uint32_t triangle = add(3);
    g.edges.insert(
        g.edges.end(),
        {{triangle, triangle + 1}, {triangle + 1, triangle + 2}, {triangle + 2, triangle}});
    add(1); // isolated
    const std::uint32_t star = add(9);
    for (std::uint32_t v = 1; v < 9; ++v)
        g.edges.emplace_back(star, star + v);
    const std::uint32_t pair = add(2);
    g.edges.emplace_back(pair, pair + 1);
    add(2); // isolated
    return g;
}

/// How a layout is run: the core called directly, or the plug-in through the host.
struct Layouter {
    std::string name;
    std::function<Drawing(const TestGraph&, std::uint64_t seed, unsigned threads)> run;
};

Drawing coreLayout(const TestGraph& g, std::uint64_t seed, unsigned threads) {
    fm3::Options options;
    options.seed = seed;
    options.threads = threads;
    return fm3::layout({g.nodes, g.edges, {}, {}}, options).positions;
}

void loadBuildPlugins() {
    static const bool loaded = [] {
        orv::loadPlugins(ORVEL_PLUGIN_BUILD_DIR);
        return true;
    }();
    (void)loaded;
}

Drawing hostLayout(const TestGraph& g, std::uint64_t seed, unsigned threads) {
    loadBuildPlugins();
    orv::Graph graph;
    std::vector<orv::node> nodes;
    graph.addNodes(g.nodes, nodes);
    for (auto [s, t] : g.edges)
        graph.addEdge(nodes[s], nodes[t]);
    auto* layout = graph.getLocalProperty<orv::LayoutProperty>("viewLayout");
    orv::DataSet parameters;
    parameters.set("Seed", static_cast<unsigned>(seed));
    parameters.set("Threads", threads);
    std::string error;
    EXPECT_TRUE(graph.applyPropertyAlgorithm("FM^3 (OGDF)", layout, error, nullptr, &parameters))
        << error;
    Drawing drawing;
    for (orv::node n : nodes) {
        const orv::Coord& c = layout->getNodeValue(n);
        EXPECT_EQ(c.z, 0.0);
        drawing.push_back({c.x, c.y});
    }
    return drawing;
}

double distance(fm3::Point a, fm3::Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

class LayoutProperties : public ::testing::TestWithParam<Layouter> {
protected:
    Drawing draw(const TestGraph& g, std::uint64_t seed = 1, unsigned threads = 1) {
        return GetParam().run(g, seed, threads);
    }
};

TEST_P(LayoutProperties, EmptyGraphGivesEmptyDrawing) {
    EXPECT_TRUE(draw({"empty", 0, {}}).empty());
}

TEST_P(LayoutProperties, OneNodeIsPlaced) {
    const Drawing d = draw({"one", 1, {}});
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(std::isfinite(d[0].x) && std::isfinite(d[0].y));
}

// Every node gets a finite position of its own, whatever the shape of the graph.
TEST_P(LayoutProperties, NodesGetFiniteDistinctPositions) {
    const std::vector<TestGraph> graphs = {
        {"isolated nodes", 7, {}},
        {"self-loops only", 3, {{0, 0}, {1, 1}, {2, 2}}},
        {"triangle with a self-loop and parallel edges",
         3,
         {{0, 1}, {1, 2}, {2, 0}, {1, 1}, {0, 1}, {1, 0}}},
        {"path", 30,
         [] {
             Edges e;
             for (std::uint32_t v = 1; v < 30; ++v)
                 e.emplace_back(v - 1, v);
             return e;
         }()},
        {"star", 200,
         [] {
             Edges e;
             for (std::uint32_t v = 1; v < 200; ++v)
                 e.emplace_back(0, v);
             return e;
         }()},
        severalComponents(),
        grid(25),
    };
    for (const TestGraph& g : graphs) {
        SCOPED_TRACE(g.name);
        const Drawing d = draw(g);
        ASSERT_EQ(d.size(), g.nodes);
        double closest = INFINITY;
        for (std::size_t i = 0; i < d.size(); ++i) {
            ASSERT_TRUE(std::isfinite(d[i].x) && std::isfinite(d[i].y)) << "node " << i;
            for (std::size_t j = i + 1; j < d.size(); ++j)
                closest = std::min(closest, distance(d[i], d[j]));
        }
        if (d.size() > 1) {
            EXPECT_GT(closest, 0.1) << "two nodes nearly coincide (unit edge length 10)";
        }
    }
}

// Self-loops are ignored: the drawing is the one of the graph without them.
TEST_P(LayoutProperties, SelfLoopsDoNotChangeTheDrawing) {
    const TestGraph simple = grid(8);
    TestGraph looped = simple;
    for (std::uint32_t v = 0; v < simple.nodes; v += 5)
        looped.edges.emplace_back(v, v);
    EXPECT_EQ(draw(simple), draw(looped));
}

// Parallel edges (joint publications of two authors) pull their ends closer, the more the
// closer, everything else equal: some edges of a grid drawn once, twice and eight times (in
// either direction). The grid of side 8 is refined over all pairs, that of side 30 by the
// sparse stress model.
TEST_P(LayoutProperties, ParallelEdgesPullTheirEndsCloser) {
    for (const std::uint32_t side : {8u, 30u}) {
        SCOPED_TRACE("grid side " + std::to_string(side));
        const TestGraph simple = grid(side);
        Edges joined; // every seventh edge
        for (std::size_t e = 0; e < simple.edges.size(); e += 7)
            joined.push_back(simple.edges[e]);
        auto meanLength = [&](const TestGraph& g) {
            const Drawing d = draw(g);
            double sum = 0, all = 0;
            for (auto [s, t] : joined)
                sum += distance(d[s], d[t]);
            for (auto [s, t] : simple.edges)
                all += distance(d[s], d[t]);
            // Relative to the mean edge, so that a drawing scaled as a whole does not count.
            return sum / static_cast<double>(joined.size()) /
                   (all / static_cast<double>(simple.edges.size()));
        };
        double previous = meanLength(simple);
        for (const unsigned copies : {2u, 8u}) {
            TestGraph multi = simple;
            for (auto [s, t] : joined)
                for (unsigned c = 1; c < copies; ++c)
                    multi.edges.emplace_back(c % 2 ? t : s, c % 2 ? s : t);
            const double length = meanLength(multi);
            EXPECT_LT(length, 0.95 * previous) << copies << " edges";
            previous = length;
        }
    }
}

// Packed components keep apart: their bounding boxes are disjoint.
TEST_P(LayoutProperties, ComponentsDoNotOverlap) {
    const TestGraph g = severalComponents();
    const Drawing d = draw(g);
    // Components by union-find.
    std::vector<std::uint32_t> parent(g.nodes);
    for (std::uint32_t v = 0; v < g.nodes; ++v)
        parent[v] = v;
    std::function<std::uint32_t(std::uint32_t)> root = [&](std::uint32_t v) {
        return parent[v] == v ? v : parent[v] = root(parent[v]);
    };
    for (auto [s, t] : g.edges)
        parent[root(s)] = root(t);
    struct Box {
        double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    };
    std::vector<Box> boxes(g.nodes);
    std::vector<std::uint32_t> roots;
    for (std::uint32_t v = 0; v < g.nodes; ++v) {
        Box& b = boxes[root(v)];
        if (b.x0 == INFINITY)
            roots.push_back(root(v));
        b.x0 = std::min(b.x0, d[v].x), b.x1 = std::max(b.x1, d[v].x);
        b.y0 = std::min(b.y0, d[v].y), b.y1 = std::max(b.y1, d[v].y);
    }
    ASSERT_EQ(roots.size(), 8u);
    for (std::size_t i = 0; i < roots.size(); ++i)
        for (std::size_t j = i + 1; j < roots.size(); ++j) {
            const Box &a = boxes[roots[i]], &b = boxes[roots[j]];
            const bool apart = a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0;
            // Isolated nodes share one block; the others must be apart from everything.
            const bool bothIsolated = a.x0 == a.x1 && a.y0 == a.y1 && b.x0 == b.x1 && b.y0 == b.y1;
            EXPECT_TRUE(apart || bothIsolated)
                << "components of nodes " << roots[i] << " and " << roots[j] << " overlap";
        }
    // Packed into a roughly square area, not strung out in a line.
    Box all;
    for (const fm3::Point& p : d)
        all.x0 = std::min(all.x0, p.x), all.x1 = std::max(all.x1, p.x),
        all.y0 = std::min(all.y0, p.y), all.y1 = std::max(all.y1, p.y);
    const double ratio = (all.x1 - all.x0) / (all.y1 - all.y0);
    EXPECT_GT(ratio, 0.4);
    EXPECT_LT(ratio, 2.5);
}

// Isolated nodes stand in a band beneath the connected drawings (y grows upwards), so that a
// view leaving them out finds the connected ones packed to the page ratio without a hole.
TEST_P(LayoutProperties, IsolatedNodesLieBeneathTheComponents) {
    TestGraph g = severalComponents();
    g.nodes += 400;
    std::vector<bool> linked(g.nodes, false);
    for (auto [s, t] : g.edges)
        linked[s] = linked[t] = true;
    const Drawing d = draw(g);
    double lowest = INFINITY, x0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (std::uint32_t v = 0; v < g.nodes; ++v)
        if (linked[v]) {
            lowest = std::min(lowest, d[v].y);
            x0 = std::min(x0, d[v].x), x1 = std::max(x1, d[v].x), y1 = std::max(y1, d[v].y);
        }
    for (std::uint32_t v = 0; v < g.nodes; ++v) {
        if (!linked[v]) {
            ASSERT_LT(d[v].y, lowest) << v;
        }
    }
    const double ratio = (x1 - x0) / (y1 - lowest);
    EXPECT_GT(ratio, 0.5);
    EXPECT_LT(ratio, 2.0);
}

// A component's drawing does not depend on the components after it: the tree, the largest
// component of severalComponents(), is laid out in the memory of the whole graph; with a
// larger grid after it, the grid is, and the tree is copied out. Packing may turn drawings,
// so their distances are compared.
TEST_P(LayoutProperties, ComponentsDrawnAloneOrInPlaceAlike) {
    const TestGraph alone = severalComponents();
    TestGraph followed = alone;
    const TestGraph square = grid(10);
    for (auto [s, t] : square.edges)
        followed.edges.emplace_back(alone.nodes + s, alone.nodes + t);
    followed.nodes += square.nodes;
    const Drawing a = draw(alone), b = draw(followed);
    // The tree, the path, the triangle, the star and the pair.
    for (auto [first, count] : {std::pair{0u, 63u}, {63u, 12u}, {75u, 3u}, {79u, 9u}, {88u, 2u}})
        for (std::uint32_t u = first; u < first + count; ++u)
            for (std::uint32_t v = u + 1; v < first + count; ++v)
                ASSERT_NEAR(distance(a[u], a[v]), distance(b[u], b[v]), 1e-9)
                    << "nodes " << u << " and " << v;
}

// The drawing depends on the seed only, not on the run or the number of threads. The grid is
// large enough for the multipole method and for parallel loops of several chunks.
TEST_P(LayoutProperties, SameSeedGivesSameDrawing) {
    const TestGraph g = grid(34);
    const Drawing first = draw(g, 42, 1);
    EXPECT_EQ(first, draw(g, 42, 1));
    EXPECT_EQ(first, draw(g, 42, 3));
    EXPECT_NE(first, draw(g, 43, 1));
}

// On a grid, neighbours lie closer than non-neighbours on average, and the mean edge length is
// the unit edge length (10 by default).
TEST_P(LayoutProperties, GridKeepsItsShape) {
    const std::uint32_t side = 20;
    const TestGraph g = grid(side);
    const Drawing d = draw(g);
    double edgeSum = 0;
    for (auto [s, t] : g.edges)
        edgeSum += distance(d[s], d[t]);
    const double meanEdge = edgeSum / static_cast<double>(g.edges.size());
    EXPECT_NEAR(meanEdge, 10.0, 0.01);

    double pairSum = 0;
    std::size_t pairs = 0;
    for (std::uint32_t a = 0; a < g.nodes; ++a)
        for (std::uint32_t b = a + 1; b < g.nodes; ++b) {
            const std::uint32_t ra = a / side, ca = a % side, rb = b / side, cb = b % side;
            if ((ra == rb && (ca + 1 == cb || cb + 1 == ca)) || (ca == cb && ra + 1 == rb))
                continue;
            pairSum += distance(d[a], d[b]);
            ++pairs;
        }
    EXPECT_LT(meanEdge, 0.2 * pairSum / static_cast<double>(pairs));
    // A grid drawn well has nearly equal edges.
    double variance = 0;
    for (auto [s, t] : g.edges)
        variance += std::pow(distance(d[s], d[t]) - meanEdge, 2);
    EXPECT_LT(std::sqrt(variance / static_cast<double>(g.edges.size())) / meanEdge, 0.15);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutProperties,
                         ::testing::Values(Layouter{"Core", coreLayout},
                                           Layouter{"Host", hostLayout}),
                         [](const ::testing::TestParamInfo<Layouter>& info) {
                             return info.param.name;
                         });

// --- the core alone ---

TEST(LayoutCore, RejectsInvalidInput) {
    const Edges outOfRange = {{0, 1}, {1, 3}};
    EXPECT_THROW(fm3::layout({3, outOfRange, {}, {}}), std::invalid_argument);
    const Edges edges = {{0, 1}, {1, 2}};
    const std::vector<double> oneLength = {1.0};
    EXPECT_THROW(fm3::layout({3, edges, oneLength, {}}), std::invalid_argument);
    const std::vector<double> negative = {1.0, -2.0};
    EXPECT_THROW(fm3::layout({3, edges, negative, {}}), std::invalid_argument);
    const std::vector<double> radii = {1.0, NAN, 1.0};
    EXPECT_THROW(fm3::layout({3, edges, {}, radii}), std::invalid_argument);
    fm3::Options zeroUnit;
    zeroUnit.unitEdgeLength = 0;
    EXPECT_THROW(fm3::layout({3, edges, {}, {}}, zeroUnit), std::invalid_argument);
}

// Given edge lengths are honoured: an edge alone is drawn at its length, and of two edges of a
// path the longer one is drawn longer.
TEST(LayoutCore, HonoursEdgeLengths) {
    const Edges single = {{0, 1}};
    const std::vector<double> length = {25.0};
    const Drawing one = fm3::layout({2, single, length, {}}).positions;
    EXPECT_NEAR(distance(one[0], one[1]), 25.0, 1e-9);

    const Edges path = {{0, 1}, {1, 2}};
    const std::vector<double> lengths = {10.0, 40.0};
    const Drawing two = fm3::layout({3, path, lengths, {}}).positions;
    EXPECT_GT(distance(two[1], two[2]), 2 * distance(two[0], two[1]));
}

// Once the layout says it has copied the edges and their lengths, the caller may reuse them:
// spoiled then, they change nothing in the drawing.
TEST(LayoutCore, EdgesMayBeReusedOnceCopied) {
    const TestGraph g = severalComponents();
    std::vector<double> lengths(g.edges.size());
    for (std::size_t e = 0; e < lengths.size(); ++e)
        lengths[e] = 5.0 + static_cast<double>(e % 3);
    const Drawing kept = fm3::layout({g.nodes, g.edges, lengths, {}}).positions;
    Edges edges = g.edges;
    unsigned calls = 0;
    fm3::Options options;
    options.edgesCopied = [&] {
        ++calls;
        std::fill(edges.begin(), edges.end(), std::pair<std::uint32_t, std::uint32_t>{0, 1});
        std::fill(lengths.begin(), lengths.end(), 1.0);
    };
    EXPECT_EQ(fm3::layout({g.nodes, edges, lengths, {}}, options).positions, kept);
    EXPECT_EQ(calls, 1u);
}

// Progress goes up to the total; a callback that says stop ends the iterations early with every
// node still placed.
TEST(LayoutCore, ReportsProgressAndStops) {
    const TestGraph g = grid(30);
    for (const TestGraph& shown : {g, severalComponents()}) {
        SCOPED_TRACE(shown.name);
        std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
        fm3::Options options;
        options.progress = [&](std::uint64_t done, std::uint64_t total) {
            calls.emplace_back(done, total);
            return true;
        };
        const fm3::Result full = fm3::layout({shown.nodes, shown.edges, {}, {}}, options);
        EXPECT_FALSE(full.stopped);
        ASSERT_GT(calls.size(), 10u);
        for (std::size_t i = 1; i < calls.size(); ++i) {
            EXPECT_LE(calls[i - 1].first, calls[i].first);
            EXPECT_EQ(calls[i].second, calls[0].second);
        }
        EXPECT_EQ(calls.back().first, calls.back().second);
    }

    fm3::Options options;
    unsigned count = 0;
    options.progress = [&](std::uint64_t, std::uint64_t) { return ++count < 3; };
    const fm3::Result stopped = fm3::layout({g.nodes, g.edges, {}, {}}, options);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(stopped.positions.size(), g.nodes);
    for (const fm3::Point& p : stopped.positions)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

// --- the plug-in alone ---

TEST(LayoutPlugin, IsRegisteredAsLayout) {
    loadBuildPlugins();
    ASSERT_TRUE(orv::PluginLister::pluginExists("FM^3 (OGDF)"));
    EXPECT_EQ(orv::PluginLister::pluginInformation("FM^3 (OGDF)").category(),
              orv::LAYOUT_ALGORITHM_CATEGORY);
}

/// Answers every progress report with a fixed state.
class FixedProgress : public orv::PluginProgress {
public:
    explicit FixedProgress(orv::ProgressState answer) : answer_(answer) {}
    orv::ProgressState progress(int, int) override { return answer_; }

private:
    orv::ProgressState answer_;
};

// Cancel discards the result and fails with a reason; stop keeps a complete drawing. Nodes are
// numbered with a gap (a deleted node) to check that positions reach the right nodes.
TEST(LayoutPlugin, CancelFailsAndStopKeepsADrawing) {
    loadBuildPlugins();
    orv::Graph graph;
    std::vector<orv::node> nodes;
    graph.addNodes(400, nodes);
    graph.delNode(nodes[7]);
    for (std::uint32_t v = 1; v < 400; ++v)
        if (v != 7 && v != 8)
            graph.addEdge(nodes[v - 1], nodes[v]);
    auto* layout = graph.getLocalProperty<orv::LayoutProperty>("viewLayout");
    const orv::Coord marker{-1, -2, -3};
    layout->setAllNodeValue(marker);

    std::string error;
    FixedProgress cancel(orv::ORV_CANCEL);
    EXPECT_FALSE(graph.applyPropertyAlgorithm("FM^3 (OGDF)", layout, error, &cancel));
    EXPECT_FALSE(cancel.getError().empty());
    EXPECT_EQ(layout->numberOfNonDefaultValuatedNodes(), 0u);

    FixedProgress stop(orv::ORV_STOP);
    EXPECT_TRUE(graph.applyPropertyAlgorithm("FM^3 (OGDF)", layout, error, &stop)) << error;
    EXPECT_EQ(layout->numberOfNonDefaultValuatedNodes(), 399u);
    for (orv::node n : graph.nodes()) {
        const orv::Coord& c = layout->getNodeValue(n);
        EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y)) << "node " << n.id;
        EXPECT_FALSE(c == marker);
    }
}

} // namespace
