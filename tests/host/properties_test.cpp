// Tests of properties: defaults, setAllNodeValue, the non-default count, text conversion, the
// storage of values against a plain model, and the graph's table of properties.
#include <orvel/properties.h>

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A graph with three nodes and two edges 0->1, 1->2.
struct PropertyTest : ::testing::Test {
    orv::Graph g;
    std::vector<orv::node> n;
    std::vector<orv::edge> e;
    void SetUp() override {
        g.addNodes(3, n);
        e = {g.addEdge(n[0], n[1]), g.addEdge(n[1], n[2])};
    }
};

TEST_F(PropertyTest, ValuesStartAtTheTypesDefault) {
    EXPECT_EQ(g.getLocalProperty<orv::IntegerProperty>("i")->getNodeValue(n[2]), 0);
    EXPECT_EQ(g.getLocalProperty<orv::StringProperty>("s")->getEdgeValue(e[1]), "");
    EXPECT_FALSE(g.getLocalProperty<orv::BooleanProperty>("b")->getNodeValue(n[0]));
    EXPECT_EQ(g.getLocalProperty<orv::SizeProperty>("z")->getNodeValue(n[0]), (orv::Size{1, 1, 1}));
    EXPECT_EQ(g.getLocalProperty<orv::ColorProperty>("c")->getNodeValue(n[0]), orv::Color(0, 0, 0));
}

TEST_F(PropertyTest, SetAllNodeValueReachesEveryNodeAlsoLaterOnes) {
    auto* shape = g.getLocalProperty<orv::IntegerProperty>("viewShape");
    shape->setNodeValue(n[1], 9);
    shape->setAllNodeValue(4);
    const orv::node later = g.addNode();
    for (orv::node x : {n[0], n[1], n[2], later})
        EXPECT_EQ(shape->getNodeValue(x), 4) << "node " << x.id;
    EXPECT_EQ(shape->getNodeDefaultValue(), 4);
    EXPECT_EQ(shape->getEdgeValue(e[0]), 0); // the edge default is separate
    EXPECT_EQ(shape->numberOfNonDefaultValuatedNodes(), 0u);
}

TEST_F(PropertyTest, NonDefaultCountCountsLiveNodesWithAnotherValue) {
    auto* teams = g.getLocalProperty<orv::StringVectorProperty>("teams");
    EXPECT_EQ(teams->numberOfNonDefaultValuatedNodes(), 0u);
    teams->setNodeValue(n[0], {"a"});
    teams->setNodeValue(n[1], {"b"});
    teams->setNodeValue(n[2], {}); // the default again
    teams->setEdgeValue(e[0], {"c"});
    EXPECT_EQ(teams->numberOfNonDefaultValuatedNodes(), 2u);
    EXPECT_EQ(teams->numberOfNonDefaultValuatedEdges(), 1u);
    g.delNode(n[0]); // takes e[0] too
    EXPECT_EQ(teams->numberOfNonDefaultValuatedNodes(), 1u);
    EXPECT_EQ(teams->numberOfNonDefaultValuatedEdges(), 0u);
}

TEST_F(PropertyTest, ValuesOfOneElementDoNotLeakToAnother) {
    auto* year = g.getLocalProperty<orv::IntegerProperty>("year");
    year->setEdgeValue(e[1], 2014);
    year->setNodeValue(n[0], 1999);
    EXPECT_EQ(year->getEdgeValue(e[0]), 0);
    EXPECT_EQ(year->getEdgeValue(e[1]), 2014);
    EXPECT_EQ(year->getNodeValue(n[1]), 0);
    const orv::node later = g.addNode();
    EXPECT_EQ(year->getNodeValue(later), 0);
}

TEST_F(PropertyTest, SettingANonElementChangesNothing) {
    auto* p = g.getLocalProperty<orv::IntegerProperty>("p");
    p->setNodeValue(orv::node(), 5);
    p->setNodeValue(orv::node(1000), 5);
    EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(), 0u);
    EXPECT_FALSE(p->setNodeStringValue(orv::node(1000), "x"));
}

// The text forms: each row sets `text` through the untyped interface of a property of `type`.
struct Conversion {
    const char* type;
    const char* text;
    bool converts;
    const char* readBack; // the value's text form afterwards, when it converts
};

// The property of `g` named after `type`, of the class whose type name that is.
template <class... P>
orv::PropertyInterface* makePropertyOf(orv::Graph& g, const std::string& type) {
    orv::PropertyInterface* made = nullptr;
    ((type == P::propertyTypename ? made = g.getLocalProperty<P>(type) : made), ...);
    return made;
}
orv::PropertyInterface* makeProperty(orv::Graph& g, const std::string& type) {
    return makePropertyOf<orv::StringProperty, orv::IntegerProperty, orv::BooleanProperty,
                          orv::DoubleProperty, orv::ColorProperty, orv::LayoutProperty,
                          orv::SizeProperty, orv::IntegerVectorProperty, orv::StringVectorProperty>(
        g, type);
}

class StringValue : public PropertyTest, public ::testing::WithParamInterface<Conversion> {};

TEST_P(StringValue, ConvertsOrLeavesTheValueUnchanged) {
    const Conversion& c = GetParam();
    orv::PropertyInterface* p = makeProperty(g, c.type);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->getTypename(), c.type);
    const std::string before = p->getNodeStringValue(n[1]);
    EXPECT_EQ(p->setNodeStringValue(n[1], c.text), c.converts);
    EXPECT_EQ(p->setEdgeStringValue(e[0], c.text), c.converts);
    if (c.converts) {
        EXPECT_EQ(p->getNodeStringValue(n[1]), c.readBack);
        EXPECT_EQ(p->getEdgeStringValue(e[0]), c.readBack);
        // The text form reads back to the same value.
        EXPECT_TRUE(p->setNodeStringValue(n[2], c.readBack));
        EXPECT_EQ(p->getNodeStringValue(n[2]), c.readBack);
    } else {
        EXPECT_EQ(p->getNodeStringValue(n[1]), before);
        EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StringValue,
    ::testing::Values(
        Conversion{"string", " any text, ( even \"this\" ", true, " any text, ( even \"this\" "},
        Conversion{"int", " 42\t", true, "42"}, Conversion{"int", "-7", true, "-7"},
        Conversion{"int", "+7", true, "7"}, Conversion{"int", "4 2", false, ""},
        Conversion{"int", "12abc", false, ""}, Conversion{"int", "", false, ""},
        Conversion{"int", "2147483648", false, ""}, Conversion{"int", "1.5", false, ""},
        Conversion{"double", " -2.5 ", true, "-2.5"}, Conversion{"double", "1e3", true, "1000"},
        Conversion{"double", "0.1", true, "0.1"}, Conversion{"double", "1e999", false, ""},
        Conversion{"double", "1,5", false, ""}, Conversion{"bool", "true", true, "true"},
        Conversion{"bool", " false ", true, "false"}, Conversion{"bool", "1", false, ""},
        Conversion{"bool", "True", false, ""},
        Conversion{"color", "(245, 245, 220, 255)", true, "(245,245,220,255)"},
        Conversion{"color", "(1,2,3,256)", false, ""}, Conversion{"color", "(1,2,3)", false, ""},
        Conversion{"color", "1,2,3,4", false, ""},
        Conversion{"layout", " ( 1 , 2.5 ,-3 ) ", true, "(1,2.5,-3)"},
        Conversion{"layout", "(1,2)", false, ""}, Conversion{"size", "(2,3,4)", true, "(2,3,4)"},
        Conversion{"size", "(2,3,4,5)", false, ""}, Conversion{"vector<int>", "()", true, "()"},
        Conversion{"vector<int>", "(1, -2,3)", true, "(1,-2,3)"},
        Conversion{"vector<int>", "(1,,2)", false, ""},
        Conversion{"vector<int>", "(1,2,)", false, ""},
        Conversion{"vector<string>", R"x(("a\"b", "c,d)", "e\\"))x", true,
                   R"x(("a\"b","c,d)","e\\"))x"},
        Conversion{"vector<string>", "()", true, "()"},
        Conversion{"vector<string>", R"x(("a))x", false, ""},
        Conversion{"vector<string>", R"x(("a" "b"))x", false, ""},
        Conversion{"vector<string>", "(a)", false, ""}));

TEST_F(PropertyTest, StringListsRoundTripAwkwardText) {
    auto* p = g.getLocalProperty<orv::StringVectorProperty>("authors");
    const std::vector<std::string> awkward{"", "\"", "\\", "a,b", "(x)", " spaced ", "\\\""};
    p->setNodeValue(n[0], awkward);
    ASSERT_TRUE(p->setNodeStringValue(n[1], p->getNodeStringValue(n[0])));
    EXPECT_EQ(p->getNodeValue(n[1]), awkward);
}

TEST_F(PropertyTest, DefaultsHaveTextFormsToo) {
    auto* p = g.getLocalProperty<orv::ColorProperty>("viewColor");
    EXPECT_TRUE(p->setAllNodeStringValue("(127,255,212,255)"));
    EXPECT_EQ(p->getNodeValue(n[0]), orv::Color::Aquamarine);
    EXPECT_EQ(p->getNodeDefaultStringValue(), "(127,255,212,255)");
    EXPECT_FALSE(p->setAllEdgeStringValue("aquamarine"));
    EXPECT_EQ(p->getEdgeDefaultStringValue(), "(0,0,0,255)");
}

TEST_F(PropertyTest, SameNameWithAnotherTypeGivesNull) {
    auto* year = g.getLocalProperty<orv::IntegerProperty>("year");
    ASSERT_NE(year, nullptr);
    EXPECT_EQ(g.getLocalProperty<orv::IntegerProperty>("year"), year);
    EXPECT_EQ(g.getLocalProperty<orv::StringProperty>("year"), nullptr);
    EXPECT_EQ(g.findLocalProperty<orv::StringProperty>("year"), nullptr);
    EXPECT_EQ(g.getProperty("year"), year);
    EXPECT_EQ(g.getLocalPropertyNames(), std::vector<std::string>{"year"});
}

TEST_F(PropertyTest, DeletedPropertiesLeaveTheGraph) {
    g.getLocalProperty<orv::IntegerProperty>("a");
    auto* b = g.getLocalProperty<orv::StringProperty>("b");
    g.getLocalProperty<orv::BooleanProperty>("c");
    g.delLocalProperty(b->getName()); // the name may be the property's own
    EXPECT_FALSE(g.existLocalProperty("b"));
    EXPECT_FALSE(g.existProperty("b"));
    EXPECT_EQ(g.getProperty("b"), nullptr);
    EXPECT_EQ(g.getLocalPropertyNames(), (std::vector<std::string>{"a", "c"}));
    g.delLocalProperty("absent");
    EXPECT_NE(g.getLocalProperty<orv::IntegerProperty>("b"), nullptr); // the name is free again
}

TEST_F(PropertyTest, AReplacedPropertyKeepsItsPlace) {
    g.getLocalProperty<orv::IntegerProperty>("a");
    g.getLocalProperty<orv::StringProperty>("b");
    g.getLocalProperty<orv::BooleanProperty>("c");
    auto replacement = std::make_unique<orv::IntegerProperty>(&g, "b");
    replacement->setNodeValue(n[1], 7);
    g.replaceLocalProperty(std::move(replacement));
    EXPECT_EQ(g.getLocalPropertyNames(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(g.getLocalProperty<orv::StringProperty>("b"), nullptr);
    EXPECT_EQ(g.getLocalProperty<orv::IntegerProperty>("b")->getNodeValue(n[1]), 7);
    g.replaceLocalProperty(std::make_unique<orv::StringProperty>(&g, "d")); // a new name
    EXPECT_EQ(g.getLocalPropertyNames(), (std::vector<std::string>{"a", "b", "c", "d"}));
}

// A value read from a property as a setter takes it: the same reference, or for a string, which
// is read as a view of the pooled bytes, a copy.
template <class T, class Read> decltype(auto) asValue(const Read& read) {
    if constexpr (std::is_same_v<Read, std::string_view>)
        return T(read);
    else
        return (read);
}

// String values are pooled, one copy per distinct string with a count of its users, and other
// values sit in arrays that grow in blocks: a long random run of sets, defaults and look-ups on
// nodes and edges, some values taken from the property itself, must read back exactly like a
// plain array of values.
template <class P, class Make>
void runAgainstModel(orv::Graph& g, P* p, unsigned nodes, unsigned edges, Make make) {
    using T = typename P::ValueType;
    std::vector<T> nodeModel(nodes), edgeModel(edges);
    T nodeDefault{}, edgeDefault{};
    std::uint32_t seed = 12345;
    auto next = [&seed](unsigned bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (int step = 0; step < 20000; ++step) {
        const orv::node n(next(nodes));
        const orv::edge e(next(edges));
        switch (next(10)) {
        case 0: { // a value that the property already holds, by reference
            const auto& held = p->getNodeValue(orv::node(next(nodes)));
            nodeModel[n.id] = asValue<T>(held);
            p->setNodeValue(n, asValue<T>(held));
            break;
        }
        case 1:
            p->setNodeValue(n, nodeDefault);
            nodeModel[n.id] = nodeDefault;
            break;
        case 2:
            if (next(50) == 0) {
                nodeDefault = p->getNodeValue(n);
                p->setAllNodeValue(asValue<T>(p->getNodeValue(n)));
                std::fill(nodeModel.begin(), nodeModel.end(), nodeDefault);
            }
            break;
        case 3:
            if (next(50) == 0) {
                edgeDefault = make(next(5));
                p->setAllEdgeValue(edgeDefault);
                std::fill(edgeModel.begin(), edgeModel.end(), edgeDefault);
            }
            break;
        case 4:
        case 5:
        case 6: {
            const T value = make(next(step < 10000 ? 8 : 4000));
            p->setEdgeValue(e, value);
            edgeModel[e.id] = value;
            break;
        }
        default: {
            const T value = make(next(12));
            p->setNodeValue(n, value);
            nodeModel[n.id] = value;
        }
        }
        ASSERT_EQ(p->getNodeValue(n), nodeModel[n.id]) << "step " << step;
        ASSERT_EQ(p->getEdgeValue(e), edgeModel[e.id]) << "step " << step;
    }
    unsigned nonDefaultNodes = 0, nonDefaultEdges = 0;
    for (unsigned i = 0; i < nodes; ++i) {
        EXPECT_EQ(p->getNodeValue(orv::node(i)), nodeModel[i]) << "node " << i;
        nonDefaultNodes += !(nodeModel[i] == nodeDefault);
    }
    for (unsigned i = 0; i < edges; ++i) {
        EXPECT_EQ(p->getEdgeValue(orv::edge(i)), edgeModel[i]) << "edge " << i;
        nonDefaultEdges += !(edgeModel[i] == edgeDefault);
    }
    EXPECT_EQ(p->getNodeDefaultValue(), nodeDefault);
    EXPECT_EQ(p->getEdgeDefaultValue(), edgeDefault);
    EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(), nonDefaultNodes);
    EXPECT_EQ(p->numberOfNonDefaultValuatedEdges(), nonDefaultEdges);
    static_cast<void>(g);
}

// A graph of `nodes` nodes and `edges` edges, all from node 0.
void growGraph(orv::Graph& g, unsigned nodes, unsigned edges) {
    std::vector<orv::node> added;
    g.addNodes(nodes, added);
    for (unsigned i = 0; i < edges; ++i)
        g.addEdge(added[0], added[i % nodes]);
}

TEST(PropertyStorage, StringValuesReadBackLikeAPlainArray) {
    orv::Graph g;
    growGraph(g, 300, 5000);
    runAgainstModel(g, g.getLocalProperty<orv::StringProperty>("s"), 300, 5000, [](unsigned k) {
        // Short texts and long ones, which live outside the string itself.
        std::string text(k % 2 ? "v" : "a longer value, past the inline size ");
        text += std::to_string(k);
        return text;
    });
    // Lists of strings, in the same pool: empty lists, empty items, and items whose lengths
    // take one, two and three bytes to write.
    runAgainstModel(g, g.getLocalProperty<orv::StringVectorProperty>("l"), 300, 5000,
                    [](unsigned k) {
                        std::vector<std::string> list;
                        const std::size_t lengths[] = {0, 5, 200};
                        for (unsigned i = 0; i < k % 4; ++i)
                            list.push_back(std::string(lengths[(k + i) % 3], char('a' + i)) +
                                           (k % 5 == 0 ? "" : std::to_string(k)));
                        if (k % 1000 == 1)
                            list.push_back(std::string(20000, 'z'));
                        return list;
                    });
}

TEST(PropertyStorage, OtherValuesReadBackLikeAPlainArray) {
    orv::Graph g;
    growGraph(g, 300, 5000);
    runAgainstModel(g, g.getLocalProperty<orv::IntegerVectorProperty>("v"), 300, 5000,
                    [](unsigned k) { return std::vector<int>(k % 4, int(k)); });
    runAgainstModel(g, g.getLocalProperty<orv::IntegerProperty>("i"), 300, 5000,
                    [](unsigned k) { return int(k); });
}

TEST(PropertyStorage, ManyDistinctStringsReadBack) {
    // More distinct strings than two bytes can number, set in a row and then over again.
    orv::Graph g;
    const unsigned count = 70000;
    growGraph(g, 2, count);
    auto* p = g.getLocalProperty<orv::StringProperty>("key");
    for (unsigned i = 0; i < count; ++i)
        p->setEdgeValue(orv::edge(i), "key" + std::to_string(i));
    for (unsigned i = 0; i < count; i += 7)
        p->setEdgeValue(orv::edge(i), "key" + std::to_string(count - i));
    for (unsigned i = 0; i < count; ++i)
        ASSERT_EQ(p->getEdgeValue(orv::edge(i)), "key" + std::to_string(i % 7 ? i : count - i));
    EXPECT_EQ(p->numberOfNonDefaultValuatedEdges(), count);
}

TEST(PropertyStorage, ValuesSetInIdOrderReadBack) {
    // Each edge gets its values as it is made, a run of edges sharing one (as the co-author
    // edges of one publication share its key); among them an edge deleted before its value
    // comes, and runs whose string loses every user and comes back.
    orv::Graph g;
    const std::vector<orv::node> n = {g.addNode(), g.addNode()};
    auto* key = g.getLocalProperty<orv::StringProperty>("key");
    auto* year = g.getLocalProperty<orv::IntegerProperty>("year");
    std::vector<std::string> model;
    for (unsigned i = 0; i < 3000; ++i) {
        const orv::edge e = g.addEdge(n[0], n[1]);
        std::string text = "key" + std::to_string(i / 3 % 500);
        if (i % 97 == 5) {
            g.delEdge(e);
            text.clear();
        }
        key->setEdgeValue(e, text);
        year->setEdgeValue(e, int(i / 3));
        model.push_back(text);
        if (i % 41 == 40) // the run's string leaves, then the next run brings it again
            for (unsigned j = i - i % 3; j <= i; ++j)
                key->setEdgeValue(orv::edge(j), model[j] = "");
    }
    unsigned held = 0;
    for (unsigned i = 0; i < model.size(); ++i) {
        ASSERT_EQ(key->getEdgeValue(orv::edge(i)), model[i]) << "edge " << i;
        ASSERT_EQ(year->getEdgeValue(orv::edge(i)), i % 97 == 5 ? 0 : int(i / 3)) << "edge " << i;
        held += !model[i].empty();
    }
    EXPECT_EQ(key->numberOfNonDefaultValuatedEdges(), held);
}

// A run of edges given one value at once reads back, counts and shares its string as the same
// values set edge by edge do: runs of new edges at the end (the import's case), runs over edges
// that hold values, empty runs, runs of the default, runs on a sparse column, and runs after an
// edge was deleted.
template <class P, class T> void runsAsOneByOne(const std::vector<T>& values) {
    orv::Graph g;
    const std::vector<orv::node> n = {g.addNode(), g.addNode()};
    P* runs = g.template getLocalProperty<P>("runs");
    P* single = g.template getLocalProperty<P>("single");
    struct Run {
        unsigned first, count, value; // first: an edge id, or UINT_MAX for the next new one
    };
    const std::vector<Run> table = {{UINT_MAX, 1, 1}, {UINT_MAX, 40, 2}, {UINT_MAX, 0, 3},
                                    {5, 10, 3},       {UINT_MAX, 7, 0},  {30, 20, 1},
                                    {UINT_MAX, 3, 2}, {0, 90, 0},        {UINT_MAX, 25, 3}};
    for (std::size_t step = 0; step < table.size(); ++step) {
        const Run run = table[step];
        unsigned first = run.first;
        if (first == UINT_MAX) {
            first = g.maxEdgeId();
            for (unsigned i = 0; i < run.count; ++i)
                g.addEdge(n[0], n[1]);
        }
        if (step == 6)
            g.delEdge(orv::edge(12));
        runs->setEdgeValues(orv::edge(first), run.count, values[run.value]);
        for (unsigned i = first; i < first + run.count; ++i)
            single->setEdgeValue(orv::edge(i), values[run.value]);
        for (unsigned i = 0; i < g.maxEdgeId(); ++i)
            ASSERT_EQ(runs->getEdgeValue(orv::edge(i)), single->getEdgeValue(orv::edge(i)))
                << "step " << step << ", edge " << i;
        ASSERT_EQ(runs->numberOfNonDefaultValuatedEdges(),
                  single->numberOfNonDefaultValuatedEdges())
            << "step " << step;
    }
    // The values left (and their shared strings) survive a new default and new values.
    runs->setAllEdgeValue(values[1]);
    runs->setEdgeValues(orv::edge(0), 4, values[2]);
    EXPECT_EQ(runs->getEdgeValue(orv::edge(3)), values[2]);
    EXPECT_EQ(runs->getEdgeValue(orv::edge(4)), values[1]);
}

TEST(PropertyStorage, ARunOfEdgesTakesOneValueAsEachEdgeWould) {
    runsAsOneByOne<orv::StringProperty>(std::vector<std::string>{
        "", "key1", "a key long enough to live outside the string", "key3"});
    runsAsOneByOne<orv::IntegerProperty>(std::vector<int>{0, 1998, 2024, -3});
}

TEST(PropertyStorage, AValueSetFarAheadLeavesTheDefaultBefore) {
    orv::Graph g;
    growGraph(g, 5000, 0);
    auto* p = g.getLocalProperty<orv::StringVectorProperty>("lists");
    p->setAllNodeValue({"default"});
    p->setNodeValue(orv::node(4321), {"x", "y"});
    EXPECT_EQ(p->getNodeValue(orv::node(4321)), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(p->getNodeValue(orv::node(0)), std::vector<std::string>{"default"});
    EXPECT_EQ(p->getNodeValue(orv::node(4999)), std::vector<std::string>{"default"});
    EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(), 1u);
    const orv::node later = g.addNode();
    EXPECT_EQ(p->getNodeValue(later), std::vector<std::string>{"default"});
}

TEST(PropertyStorage, FewHeldValuesAmongManyElementsThenMany) {
    // A column that holds values for a few of many elements keeps only those; when most
    // elements come to hold one, every value set before stays.
    orv::Graph g;
    growGraph(g, 20000, 0);
    auto* p = g.getLocalProperty<orv::StringProperty>("note");
    auto* v = g.getLocalProperty<orv::IntegerVectorProperty>("list");
    const std::vector<unsigned> few = {19999, 7, 12345, 0};
    for (unsigned id : few) {
        p->setNodeValue(orv::node(id), "note " + std::to_string(id));
        v->setNodeValue(orv::node(id), {int(id)});
    }
    p->setNodeValue(orv::node(5), ""); // the default: nothing to hold
    p->setNodeValue(orv::node(20000), "not a node");
    g.delNode(orv::node(7));
    EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(), 3u);
    EXPECT_EQ(p->getNodeValue(orv::node(12345)), "note 12345");
    EXPECT_EQ(p->getNodeValue(orv::node(5)), "");
    EXPECT_EQ(v->getNodeValue(orv::node(19999)), std::vector<int>{19999});
    for (unsigned id = 1; id < 20000; id += 2) {
        // A value held by another element, by reference, also while the column changes form.
        v->setNodeValue(orv::node(id), v->getNodeValue(orv::node(19999)));
        p->setNodeValue(orv::node(id), "odd");
    }
    EXPECT_EQ(p->getNodeValue(orv::node(0)), "note 0");
    EXPECT_EQ(p->getNodeValue(orv::node(12345)), "odd");
    EXPECT_EQ(p->getNodeValue(orv::node(12344)), "");
    EXPECT_EQ(v->getNodeValue(orv::node(3)), std::vector<int>{19999});
    EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(), 10000u); // node 7 is gone, node 0 added
    // Values moved in: a string the column holds already, a new one, and a list.
    std::string odd = "odd", text(100, 'x');
    p->setNodeValue(orv::node(2), std::move(odd));
    p->setNodeValue(orv::node(4), std::move(text));
    v->setNodeValue(orv::node(4), std::vector<int>{4, 4});
    EXPECT_EQ(p->getNodeValue(orv::node(2)), "odd");
    EXPECT_EQ(p->getNodeValue(orv::node(4)), std::string(100, 'x'));
    EXPECT_EQ(v->getNodeValue(orv::node(4)), (std::vector<int>{4, 4}));
    EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(), 10002u);
    p->setAllNodeValue("all");
    EXPECT_EQ(p->getNodeValue(orv::node(12345)), "all");
    EXPECT_EQ(p->numberOfNonDefaultValuatedNodes(), 0u);
}

TEST(PropertyStorage, StringPropertiesOfAGraphShareTheirStrings) {
    // A value that two properties hold is one string, which stays while either holds it; a
    // property of no graph keeps its own.
    orv::Graph g;
    growGraph(g, 3, 1);
    auto* key = g.getLocalProperty<orv::StringProperty>("key");
    auto* label = g.getLocalProperty<orv::StringProperty>("viewLabel");
    const std::string text = "a value past the inline size of a string";
    key->setNodeValue(orv::node(1), text);
    label->setNodeValue(orv::node(1), text);
    label->setEdgeValue(orv::edge(0), text);
    const char* shared = key->getNodeValue(orv::node(1)).data();
    EXPECT_EQ(label->getNodeValue(orv::node(1)).data(), shared);
    EXPECT_EQ(label->getEdgeValue(orv::edge(0)).data(), shared);

    key->setAllNodeValue("other");
    g.delLocalProperty("key");
    EXPECT_EQ(label->getNodeValue(orv::node(1)).data(), shared);
    EXPECT_EQ(label->getNodeValue(orv::node(1)), text);
    label->setNodeValue(orv::node(1), "");
    EXPECT_EQ(label->getEdgeValue(orv::edge(0)), text);
    auto* again = g.getLocalProperty<orv::StringProperty>("key");
    again->setNodeValue(orv::node(2), text);
    EXPECT_EQ(again->getNodeValue(orv::node(2)).data(), shared);

    orv::StringProperty alone(nullptr, "alone");
    EXPECT_EQ(alone.getNodeValue(orv::node(0)), "");
    alone.setAllNodeValue(text);
    EXPECT_EQ(alone.getNodeValue(orv::node(5)), text);
    EXPECT_EQ(label->getEdgeValue(orv::edge(0)), text);
}

// The pool keeps a string of up to 15 bytes in its slot's record, one up to 4096 bytes in a
// block of its size class (8 bytes apart), and a longer one as a string of its own. Each, any bytes
// at all, reads back, is shared by the same value met again, and keeps its address while many other
// strings come and go; once released, its slot serves the next string.
TEST(StringPool, StringsOfEveryLengthKeepTheirAddressUntilReleased) {
    using Pool = orv::detail::StringPool;
    Pool pool;
    const std::size_t lengths[] = {0, 1, 7, 15, 16, 17, 100, 4096, 4097, std::size_t(1) << 20};
    std::vector<std::string> texts;
    std::vector<Pool::Slot> slots, references; // every reference taken, given back at the end
    std::vector<const char*> addresses;
    for (std::size_t length : lengths) {
        std::string text(length, '\0');
        for (std::size_t j = 0; j < length; ++j)
            text[j] = static_cast<char>((texts.size() * 31 + j * 7) & 0xFF);
        const Pool::Slot slot = pool.acquire(text);
        EXPECT_EQ(pool.acquire(text), slot) << length; // in a row
        EXPECT_EQ(pool.acquire(std::string(text)), slot) << length;
        references.insert(references.end(), 3, slot);
        texts.push_back(text);
        slots.push_back(slot);
        addresses.push_back(pool.text(slot).data());
    }
    for (std::size_t i = 0; i < texts.size(); ++i) { // met recently, another value between
        const Pool::Slot slot = pool.acquire(texts[i]);
        references.push_back(pool.acquire(texts[(i + 1) % texts.size()]));
        EXPECT_EQ(pool.acquire(texts[i]), slot) << lengths[i];
        references.insert(references.end(), 2, slot);
    }
    std::vector<Pool::Slot> others;
    for (unsigned i = 0; i < 20000; ++i)
        others.push_back(pool.acquire("other " + std::to_string(i) + std::string(i % 40, 'x')));
    for (unsigned i = 0; i < 20000; i += 2)
        pool.release(others[i]);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(lengths[i]);
        EXPECT_EQ(pool.text(slots[i]), texts[i]);
        EXPECT_EQ(pool.text(slots[i]).data(), addresses[i]);
        EXPECT_TRUE(pool.holds(slots[i], texts[i]));
    }
    for (unsigned i = 1; i < 20000; i += 2) {
        ASSERT_EQ(pool.text(others[i]), "other " + std::to_string(i) + std::string(i % 40, 'x'));
        pool.release(others[i]);
    }
    for (Pool::Slot slot : references)
        pool.release(slot);
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_FALSE(pool.holds(slots[i], texts[i])) << lengths[i];
    // Every slot is free: the next strings take dropped slots, not new ones; a dropped block
    // serves the next string of its size class.
    const auto made = Pool::Slot(*std::max_element(references.begin(), references.end()) + 20000);
    for (const std::string& text : {std::string("short"), std::string(300, 'l'), texts.back()}) {
        const Pool::Slot slot = pool.acquire(text);
        EXPECT_LE(slot, made);
        EXPECT_EQ(pool.text(slot), text);
    }
    const Pool::Slot hundred = pool.acquire(std::string(100, 'p'));
    const char* block = pool.text(hundred).data();
    pool.release(hundred);
    EXPECT_EQ(pool.text(pool.acquire(std::string(97, 'q'))).data(), block);
}

// A string too long for the blocks is taken as it is when handed over, not copied, and its
// memory goes back with its last reference (glibc maps a block this large on its own, which
// mallinfo2 counts; a sanitizer's allocator is not counted there, and the check is skipped).
TEST(StringPool, AHugeStringIsTakenWithoutACopyAndFreedWithItsLastReference) {
    orv::detail::StringPool pool;
    constexpr std::size_t kSize = std::size_t(64) << 20;
    std::string huge(kSize, 'h');
    const char* bytes = huge.data();
    const auto slot = pool.acquire(std::move(huge));
    EXPECT_EQ(pool.text(slot).data(), bytes);
    EXPECT_EQ(pool.text(slot).size(), kSize);
    pool.addReference(slot);
    const std::size_t mapped = mallinfo2().hblkhd;
    pool.release(slot);
    EXPECT_EQ(pool.text(slot).data(), bytes);
    if (mapped < kSize)
        GTEST_SKIP() << "the allocator's mapped bytes are not counted";
    pool.release(slot);
    EXPECT_LE(mallinfo2().hblkhd + kSize, mapped);
}

TEST(Color, NamedColoursHaveTheirWebValues) {
    EXPECT_EQ(orv::Color::Beige, orv::Color(245, 245, 220, 255));
    EXPECT_EQ(orv::Color::Aquamarine, orv::Color(127, 255, 212, 255));
}

} // namespace
