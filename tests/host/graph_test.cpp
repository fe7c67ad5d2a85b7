// Tests of the graph structure: adding, deleting, iterating, degrees and incidence.
#include <orvel/graph.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Checks how a graph numbers, links and forgets its nodes and edges. Each test builds a graph of
// its own, so node ids start from 0 and expected ids can be written as literals. The helper turns
// a range of nodes or edges into plain ids in iteration order; where a test does not rely on that
// order, it sorts them before comparing.
std::vector<unsigned> ids(const auto& range) {
    std::vector<unsigned> out;
    for (auto element : range)
        out.push_back(element.id);
    return out;
}

TEST(Graph, HandlesAreInvalidByDefault) {
    orv::Graph g;
    EXPECT_FALSE(orv::node().isValid());
    EXPECT_FALSE(orv::edge().isValid());
    EXPECT_FALSE(g.isElement(orv::node()));
    EXPECT_FALSE(g.isElement(orv::edge()));
}

TEST(Graph, AddNodesFillsTheVectorInCreationOrder) {
    orv::Graph g;
    const orv::node first = g.addNode();
    // Appending instead of replacing would leave node 77 in front and give a size of 4.
    std::vector<orv::node> added{orv::node(77)}; // cleared first
    g.addNodes(3, added);
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0].id, first.id + 1);
    EXPECT_EQ(added[2].id, first.id + 3);
    EXPECT_EQ(g.numberOfNodes(), 4u);
    EXPECT_EQ(ids(g.nodes()), (std::vector<unsigned>{0, 1, 2, 3}));
}

TEST(Graph, ParallelEdgesAndSelfLoopsAreAllowed) {
    orv::Graph g;
    const orv::node a = g.addNode(), b = g.addNode();
    const orv::edge ab1 = g.addEdge(a, b), ab2 = g.addEdge(a, b), loop = g.addEdge(a, a);
    EXPECT_NE(ab1, ab2);
    EXPECT_EQ(g.source(ab2), a);
    EXPECT_EQ(g.target(ab2), b);
    EXPECT_EQ(g.ends(loop), std::make_pair(a, a));
    EXPECT_EQ(g.opposite(ab1, b), a);
    EXPECT_EQ(g.deg(a), 4u); // the self-loop counts twice
    EXPECT_EQ(g.deg(b), 2u);
    // The loop is listed once for each of its ends, so the list has four entries, in step with the
    // degree of 4.
    auto incident = ids(g.incidentEdges(a));
    std::sort(incident.begin(), incident.end());
    EXPECT_EQ(incident, (std::vector<unsigned>{ab1.id, ab2.id, loop.id, loop.id}));
}

TEST(Graph, DelNodeTakesItsEdgesAndKeepsTheOthers) {
    orv::Graph g;
    std::vector<orv::node> n;
    g.addNodes(4, n);
    // Every edge except e23 touches n[1]: as target, as source, or with both ends. Deleting n[1]
    // must therefore also take entries out of the lists of n[0] and n[2].
    const orv::edge e01 = g.addEdge(n[0], n[1]), e12 = g.addEdge(n[1], n[2]),
                    e11 = g.addEdge(n[1], n[1]), e23 = g.addEdge(n[2], n[3]),
                    e21 = g.addEdge(n[2], n[1]);
    g.delNode(n[1], false);
    EXPECT_FALSE(g.isElement(n[1]));
    for (orv::edge e : {e01, e12, e11, e21})
        EXPECT_FALSE(g.isElement(e)) << "edge " << e.id;
    EXPECT_TRUE(g.isElement(e23));
    EXPECT_EQ(g.numberOfNodes(), 3u);
    EXPECT_EQ(g.numberOfEdges(), 1u);
    EXPECT_EQ(ids(g.nodes()), (std::vector<unsigned>{0, 2, 3}));
    EXPECT_EQ(ids(g.edges()), (std::vector<unsigned>{e23.id}));
    EXPECT_EQ(g.deg(n[0]), 0u);
    EXPECT_EQ(g.deg(n[2]), 1u);
    EXPECT_EQ(ids(g.incidentEdges(n[2])), (std::vector<unsigned>{e23.id}));
    EXPECT_TRUE(ids(g.incidentEdges(n[0])).empty());

    g.delNode(n[1]); // deleting again changes nothing
    EXPECT_EQ(g.numberOfNodes(), 3u);
}

TEST(Graph, IdsAreNotReused) {
    orv::Graph g;
    const orv::node a = g.addNode();
    g.delNode(a);
    const orv::node b = g.addNode();
    EXPECT_NE(a, b);
    EXPECT_FALSE(g.isElement(a));
    // This is one past the highest id given out, not a count: ids 0 and 1 were used and one node
    // is left.
    EXPECT_EQ(g.maxNodeId(), 2u);
}

TEST(Graph, DelEdgeInTheMiddleOfAnIncidenceList) {
    orv::Graph g;
    const orv::node a = g.addNode(), b = g.addNode();
    // e1 runs the other way, so it is the second of three edges at both nodes, incoming at a and
    // outgoing at b.
    const orv::edge e0 = g.addEdge(a, b), e1 = g.addEdge(b, a), e2 = g.addEdge(a, b);
    g.delEdge(e1);
    auto at = [&](orv::node n) {
        auto v = ids(g.incidentEdges(n));
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(at(a), (std::vector<unsigned>{e0.id, e2.id}));
    EXPECT_EQ(at(b), (std::vector<unsigned>{e0.id, e2.id}));
    EXPECT_EQ(g.deg(a), 2u);
}

} // namespace
