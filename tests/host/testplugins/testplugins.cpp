// Plug-ins built only for the host's tests: an import whose outcome is chosen by a parameter,
// and a layout that puts node i at (i, 0, 0). They register themselves when the library loads.
#include <orvel/algorithm.h>
#include <orvel/importmodule.h>
#include <orvel/progress.h>
#include <orvel/properties.h>

#include <stdexcept>

namespace {

// Two static factories register an import and a layout with the plug-in lister during static
// initialization, and each later creates its plug-in from the context it is handed. A plug-in
// declares its parameters in its constructor and reads them back from dataSet by the same names
// when it runs. The import then writes to graph, while the layout only reads graph and writes its
// coordinates to result.
class TestImport : public orv::ImportModule {
public:
    explicit TestImport(const orv::PluginContext* context) : orv::ImportModule(context) {
        parameters.add<std::string>("file::filename", "<p>The file, &lt;unused&gt;.</p>", "");
        parameters.add<int>("nodes", "<b>Number</b> of nodes of the path to build", "3");
        parameters.add<orv::StringCollection>(
            "outcome", "<table><tr><td>values</td><td>graph<br/>fail<br/>throw</td></tr></table>",
            "graph;fail;throw");
    }
    std::string name() const override { return "Test Import"; }
    std::string group() const override { return "Testing"; }
    std::string author() const override { return "The orvel developers"; }
    std::string date() const override { return "01/02/2024"; }
    std::string info() const override { return "Builds a path, fails or throws"; }
    std::string release() const override { return "2.5"; }
    std::list<std::string> fileExtensions() const override { return {"test"}; }

    // Builds a path of "nodes" nodes with "label" = the file name on the first node.
    bool importGraph() override {
        orv::StringCollection outcome("graph;fail;throw");
        dataSet->get("outcome", outcome);
        // Both failing outcomes are decided before the graph is touched, so neither leaves a
        // partly built path behind.
        if (outcome.getCurrentString() == "fail") {
            pluginProgress->setError("Deliberate failure.");
            return false;
        }
        if (outcome.getCurrentString() == "throw")
            throw std::runtime_error("deliberate exception");
        int count = 0;
        std::string file;
        dataSet->get("nodes", count);
        dataSet->get("file::filename", file);
        std::vector<orv::node> nodes;
        graph->addNodes(unsigned(count), nodes);
        auto* weight = graph->getLocalProperty<orv::IntegerProperty>("weight");
        // Starting at 1 links each node to its predecessor: 3 nodes give the edges 0-1 and 1-2,
        // and 0 or 1 node gives none.
        for (std::size_t i = 1; i < nodes.size(); ++i)
            weight->setEdgeValue(graph->addEdge(nodes[i - 1], nodes[i]), 1);
        auto* label = graph->getLocalProperty<orv::StringProperty>("label");
        // With a count of 0 there is no first node to label.
        if (!nodes.empty())
            label->setNodeValue(nodes[0], file);
        // Runs after the path is complete and ignores the returned state, so a cancel or stop
        // answer does not change the import.
        for (int i = 0; i < count; ++i)
            pluginProgress->progress(i + 1, count);
        return true;
    }
};

class TestLayout : public orv::LayoutAlgorithm {
public:
    explicit TestLayout(const orv::PluginContext* context) : orv::LayoutAlgorithm(context) {
        parameters.add<double>("spacing", "Distance between neighbours", "1.5");
    }
    std::string name() const override { return "Test Layout"; }
    bool run() override {
        double spacing = 0;
        dataSet->get("spacing", spacing);
        // The position comes from the node's id, not its rank in the list, so a deleted node
        // leaves a gap. With a spacing of 1.5, node 2 lands at x = 3.
        for (orv::node n : graph->nodes())
            result->setNodeValue(n, orv::Coord{spacing * n.id, 0, 0});
        return true;
    }
};

template <class P> class Factory : public orv::FactoryInterface {
public:
    // Passes on its own address, so a factory has to live as long as the lister may use it; the
    // instances below are static for that reason.
    Factory() { orv::PluginLister::registerPlugin(this); }
    orv::Plugin* createPluginObject(orv::PluginContext* context) override { return new P(context); }
};

Factory<TestImport> importFactory;
Factory<TestLayout> layoutFactory;

} // namespace
