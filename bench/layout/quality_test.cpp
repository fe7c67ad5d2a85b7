// Tests of the benchmark's yardstick: the quality measures on drawings whose values are known,
// and several drawings judged together as each alone.
#include "quality.h"

#include <gtest/gtest.h>

#include <cmath>

namespace layoutbench {
namespace {

// Comparing v + 1 rather than subtracting from nodes keeps an unsigned 0 from wrapping around.
EdgeList path(std::uint32_t nodes) {
    EdgeList g;
    g.nodeCount = nodes;
    for (std::uint32_t v = 0; v + 1 < nodes; ++v)
        g.edges.emplace_back(v, v + 1);
    return g;
}

// Consecutive nodes are sqrt(7.5^2 + 2.5^2), about 7.91, apart, so drawn distances are that
// multiple of the path distances and the optimal scale removes it.
TEST(Quality, APathOnALineIsPerfectAtAnyScale) {
    const EdgeList g = path(30);
    std::vector<Position> line;
    for (std::uint32_t v = 0; v < g.nodeCount; ++v)
        line.push_back({7.5 * v - 3, 2.5 * v + 1});
    // 0 takes all nodes; 100 draws with replacement from only 30.
    for (const unsigned all : {0u, 100u}) {
        QualitySamples samples;
        samples.stressSources = all;
        samples.neighbourhoodNodes = all;
        const DrawingQuality q = measureDrawing(g, line, samples);
        EXPECT_NEAR(q.stress, 0, 1e-12);
        EXPECT_NEAR(q.mainStress, 0, 1e-12);
        // Looser than the stress bounds because the square root magnifies a tiny rounding error in
        // the variance.
        EXPECT_NEAR(q.edgeLengthCv, 0, 1e-6);
        EXPECT_EQ(q.crossingRate, 0);
        EXPECT_DOUBLE_EQ(q.neighbourhood, 1);
    }
}

TEST(Quality, AFoldedPathLosesStressAndNeighbourhood) {
    // 0-1-2-3 with 3 drawn back on top of 0's side: 3 is nearer to 1 than to 2.
    const EdgeList g = path(4);
    const std::vector<Position> folded = {{0, 0}, {1, 0}, {2, 0}, {1, 0.1}};
    // All sources, 1000 edge pairs, all nodes, seed 7. The stress comes to about 0.22.
    const DrawingQuality q = measureDrawing(g, folded, {0, 1000, 0, 7});
    EXPECT_GT(q.stress, 0.1);
    // Nodes 0 and 2 score 1, node 1 scores 1/3 and node 3 scores 0, a mean of 7/12.
    EXPECT_LT(q.neighbourhood, 1);
}

TEST(Quality, TheLargestComponentIsJudgedAlsoAlone) {
    // A path of 10 nodes on a line, and a path of 4 folded beside it.
    EdgeList g = path(10);
    g.nodeCount = 14;
    g.edges.insert(g.edges.end(), {{10, 11}, {11, 12}, {12, 13}});
    std::vector<Position> p;
    for (std::uint32_t v = 0; v < 10; ++v)
        p.push_back({2.0 * v, 0});
    p.insert(p.end(), {{0, 5}, {1, 5}, {2, 5}, {1, 5.1}});
    const DrawingQuality q = measureDrawing(g, p, {0, 1000, 0, 7});
    EXPECT_NEAR(q.mainStress, 0, 1e-12);
    // One scale must serve both paths, but the long one has steps of 2 and the folded one steps of
    // about 1, so the whole graph keeps a stress of about 0.05.
    EXPECT_GT(q.stress, 0.01);
}

TEST(Quality, CrossingEdgesAreCounted) {
    EdgeList g;
    g.nodeCount = 4;
    // The repeated edge collapses into one. Pairs of an edge with itself are skipped, so the rate
    // is exactly 1 or 0.
    g.edges = {{0, 2}, {1, 3}, {0, 2}};
    const std::vector<Position> cross = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_EQ(measureDrawing(g, cross).crossingRate, 1);
    // Swapping the last two corners turns the diagonals into the parallel sides x = 0 and x = 1.
    const std::vector<Position> apart = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    EXPECT_EQ(measureDrawing(g, apart).crossingRate, 0);
}

TEST(Quality, DrawingsJudgedTogetherAsEachAlone) {
    const EdgeList g = randomGraph(300, 600, 3);
    std::vector<Position> circle, spiral;
    for (std::uint32_t v = 0; v < g.nodeCount; ++v) {
        circle.push_back({std::cos(v * 0.1), std::sin(v * 0.1)});
        spiral.push_back({v * std::cos(v * 0.7), v * std::sin(v * 0.7)});
    }
    for (const unsigned all : {0u, 50u}) {
        const QualitySamples samples{all, 5000, all, 11};
        const auto both = measureDrawings(g, {&circle, &spiral}, samples);
        ASSERT_EQ(both.size(), 2u);
        for (std::size_t k = 0; k < 2; ++k) {
            const DrawingQuality alone = measureDrawing(g, k == 0 ? circle : spiral, samples);
            EXPECT_DOUBLE_EQ(both[k].stress, alone.stress);
            EXPECT_DOUBLE_EQ(both[k].mainStress, alone.mainStress);
            EXPECT_DOUBLE_EQ(both[k].neighbourhood, alone.neighbourhood);
            EXPECT_DOUBLE_EQ(both[k].crossingRate, alone.crossingRate);
        }
        // Guards against one drawing's sums being reported for both.
        EXPECT_NE(both[0].stress, both[1].stress);
    }
}

} // namespace
} // namespace layoutbench
