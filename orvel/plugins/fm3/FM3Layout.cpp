// The host plug-in "FM^3 (OGDF)": lays out the graph of its context with the FM3 core and
// writes every node's position into the result LayoutProperty.
#include "fm3.h"

#include <orvel/algorithm.h>
#include <orvel/graph.h>
#include <orvel/parameters.h>
#include <orvel/plugin.h>
#include <orvel/progress.h>
#include <orvel/properties.h>

#include <cmath>
#include <exception>
#include <new>
#include <type_traits>
#include <vector>

namespace {

// Adapts a graph of the host to the plain arrays of fm3::layout and copies the drawing back. The
// constructor declares the parameters, and run reads them from the data set under the same key
// strings, so a key changed in one place must change in both. Nodes are known to the core by their
// index in one vector, which ties radii, edge ends and positions together. Loading the library
// constructs a static factory, which registers itself and makes one layout object per request.
const char* const kUnitEdgeLength = "Unit edge length";
const char* const kSeed = "Seed";
const char* const kQuality = "Quality";
const char* const kPageRatio = "Page ratio";
const char* const kThreads = "Threads";
const char* const kNodeSizes = "Use node sizes";

class FM3Layout : public orv::LayoutAlgorithm {
public:
    explicit FM3Layout(const orv::PluginContext* context) : LayoutAlgorithm(context) {
        parameters.add<double>(kUnitEdgeLength,
                               "The desired length of an edge between two nodes of no size.", "10");
        parameters.add<unsigned>(kSeed,
                                 "The seed of the random choices; the same seed gives the same "
                                 "drawing.",
                                 "1");
        // The entries have to match the strings that run compares with; one it doesn't know is
        // treated as Default.
        parameters.add<orv::StringCollection>(
            kQuality,
            "How much work the force iterations do: <i>Default</i>, <i>Fast</i> (fewer "
            "iterations, coarser repulsion) or <i>Nice</i> (more of both).",
            "Default;Fast;Nice");
        parameters.add<double>(kPageRatio,
                               "The width divided by the height of the area that the connected "
                               "components are packed into.",
                               "1");
        parameters.add<unsigned>(kThreads,
                                 "Threads for the force computation; 0 uses every core the "
                                 "process may run on. The drawing does not depend on it.",
                                 "0");
        parameters.add<bool>(kNodeSizes,
                             "Lengthen edges by the radii of their ends' boxes, as given by the "
                             "size property <i>viewSize</i> when the graph has one.",
                             "true");
    }

    std::string name() const override { return "FM^3 (OGDF)"; }
    std::string group() const override { return "Force Directed"; }
    std::string author() const override { return "orvel developers"; }
    std::string date() const override { return "2025"; }
    std::string info() const override {
        return "The fast multipole multilevel method of Hachul and Juenger: a force-directed "
               "layout for large graphs, components packed into a square.";
    }
    std::string release() const override { return "1.0"; }

    // Returns false after fail has set a message. The result property is written in the last loop
    // alone, so a refused, failed or cancelled run leaves it as it was.
    bool run() override {
        if (graph == nullptr || result == nullptr) {
            fail("The layout needs a graph and a layout property to write to.");
            return false;
        }
        fm3::Options options;
        bool useSizes = true;
        // Without a data set, the defaults of fm3::Options and useSizes apply.
        if (dataSet != nullptr) {
            dataSet->get(kUnitEdgeLength, options.unitEdgeLength);
            // Read as unsigned, the type the parameter was declared with, then converted to the
            // type of options.seed.
            unsigned seed = 1;
            if (dataSet->get(kSeed, seed))
                options.seed = seed;
            orv::StringCollection quality;
            if (dataSet->get(kQuality, quality))
                options.quality = quality.getCurrentString() == "Fast"   ? fm3::Quality::Fast
                                  : quality.getCurrentString() == "Nice" ? fm3::Quality::Nice
                                                                         : fm3::Quality::Default;
            // Not checked here: fm3::layout takes 1 for a ratio that is not finite or not
            // positive.
            dataSet->get(kPageRatio, options.pageRatio);
            dataSet->get(kThreads, options.threads);
            dataSet->get(kNodeSizes, useSizes);
        }
        // Written as a negation so that NaN, which fails every comparison, is refused along with
        // zero, negatives and infinity.
        if (!(std::isfinite(options.unitEdgeLength) && options.unitEdgeLength > 0)) {
            fail("The unit edge length must be a positive number.");
            return false;
        }

        auto [nodes, edges] = numberedGraph();
        // Left empty, this means radius 0 for every node; otherwise fm3::layout demands exactly
        // one entry per node.
        std::vector<double> radii;
        if (useSizes)
            if (const auto* sizes = graph->findLocalProperty<orv::SizeProperty>("viewSize")) {
                radii.reserve(nodes.size());
                for (orv::node n : nodes) {
                    const orv::Size& s = sizes->getNodeValue(n);
                    // Half the box's diagonal: a 3 by 4 box gives 2.5, so an edge of unit length
                    // 10 between two such boxes is to be 15 long.
                    const double r = std::hypot(s.w, s.h) / 2;
                    // A radius that is not finite would make fm3::layout throw and lose the whole
                    // drawing, so that node counts as a point.
                    radii.push_back(std::isfinite(r) ? r : 0.0);
                }
            }

        bool cancelled = false;
        if (pluginProgress != nullptr)
            pluginProgress->setPhase({"Laying out"});
        options.progress = progressCallback(cancelled);
        // The edge list goes back once the layout has its own rows.
        // Through an init-capture: clang before 16 cannot capture a structured binding by name.
        options.edgesCopied = [&copied = edges] { std::decay_t<decltype(copied)>().swap(copied); };

        fm3::Result drawing;
        try {
            // The empty third member gives each edge the unit length. During this call edgesCopied
            // empties the edge vector, so edges must not be used afterwards.
            drawing = fm3::layout(
                fm3::Graph{static_cast<std::uint32_t>(nodes.size()), edges, {}, radii}, options);
        } catch (const std::bad_alloc&) {
            // bad_alloc derives from std::exception, so its handler has to come first.
            fail("Not enough memory to lay the graph out.");
            return false;
        } catch (const std::exception& e) {
            fail(std::string("FM^3 layout failed: ") + e.what());
            return false;
        }
        // A stopped layout returns normally, with positions for every node, so this flag has to be
        // tested before they are used.
        if (cancelled) {
            fail("The layout was cancelled.");
            return false;
        }
        // Position i belongs to nodes[i]. An empty graph has no positions, skips the loop and
        // succeeds.
        for (std::size_t i = 0; i < nodes.size(); ++i)
            result->setNodeValue(nodes[i],
                                 orv::Coord{drawing.positions[i].x, drawing.positions[i].y, 0});
        return true;
    }
};

class FM3LayoutFactory : public orv::FactoryInterface {
public:
    FM3LayoutFactory() { orv::PluginLister::registerPlugin(this); }
    // The factory keeps no pointer to the new object; releasing it is up to the caller.
    orv::Plugin* createPluginObject(orv::PluginContext* context) override {
        return new FM3Layout(context);
    }
};

} // namespace

extern "C" {
// Registers the plug-in when the library is loaded.
__attribute__((visibility("default"))) FM3LayoutFactory FM3LayoutFactoryInitializer;
}
