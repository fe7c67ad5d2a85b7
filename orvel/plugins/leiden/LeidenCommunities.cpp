// The host plug-in "Leiden communities": finds the communities of the graph of its context with
// the Leiden core (in the module that it opens on its first run, see leidenmodule.h) and writes
// each node's community number into the result IntegerProperty.
#include "leidenmodule.h"

#include <orvel/algorithm.h>
#include <orvel/graph.h>
#include <orvel/parameters.h>
#include <orvel/plugin.h>
#include <orvel/pluginloader.h>
#include <orvel/progress.h>
#include <orvel/properties.h>

#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

// Wraps a community-finding core as an integer algorithm of the host. The constructor declares
// three parameters, check() tests the resolution and the connector property, and run() numbers the
// graph, marks connector nodes, calls the core through an entry looked up at run time and copies
// its answer into the result property. Node positions in the numbered graph tie these steps
// together: connector flags and communities are both indexed by them. A static factory at the end
// registers the plug-in.
const char* const kResolution = "resolution";
const char* const kSeed = "seed";
const char* const kConnectors = "connectors";

class LeidenCommunities : public orv::IntegerAlgorithm {
public:
    explicit LeidenCommunities(const orv::PluginContext* context) : IntegerAlgorithm(context) {
        parameters.add<double>(kResolution,
                               "The resolution of the modularity: above 1, more and smaller "
                               "communities; below 1, fewer and larger ones.",
                               "1");
        parameters.add<unsigned>(kSeed,
                                 "The seed of the random choices; the same graph, resolution and "
                                 "seed give the same communities on every run.",
                                 "1");
        parameters.add<std::string>(
            kConnectors,
            "Empty, or the name of a node property: the nodes whose value of it is not the "
            "default are not clustered themselves but join each pair of their neighbours (as a "
            "publication joins its authors), and then take the community most of their "
            "neighbours are in.",
            "", false);
    }

    std::string name() const override { return "Leiden communities"; }
    std::string group() const override { return "Clustering"; }
    std::string author() const override { return "orvel developers"; }
    std::string date() const override { return "2026"; }
    std::string info() const override {
        return "The communities of the graph by the Leiden method with the modularity objective "
               "(igraph), numbered by size from 0; parallel edges add up, directions are "
               "ignored.";
    }
    std::string release() const override { return "1.0"; }

    // Without a data set the resolution stays 1 and no connector property is named, so the check
    // passes.
    bool check(std::string& errorMessage) override {
        double resolution = 1;
        if (dataSet != nullptr)
            dataSet->get(kResolution, resolution);
        // The finiteness test matters for infinity, which would pass the comparison with 0; NaN
        // fails either way.
        if (!(std::isfinite(resolution) && resolution > 0)) {
            errorMessage = "The resolution must be a positive number.";
            return false;
        }
        // A null graph skips this test, since there is nothing to look the property up in; run()
        // refuses a null graph itself.
        if (const std::string property = connectorProperty();
            !property.empty() && graph != nullptr && graph->getProperty(property) == nullptr) {
            errorMessage = "The graph has no property \"" + property + "\" to find connectors by.";
            return false;
        }
        return true;
    }

    // Every failing path returns before the first write to the result, so a failed or cancelled
    // run leaves its values as they were.
    bool run() override {
        if (graph == nullptr || result == nullptr) {
            fail("The communities need a graph and an integer property to write to.");
            return false;
        }
        leiden::Options options;
        if (dataSet != nullptr) {
            dataSet->get(kResolution, options.resolution);
            unsigned seed = 1;
            if (dataSet->get(kSeed, seed))
                options.seed = seed;
        }

        const auto [nodes, edges] = numberedGraph();
        // A plain bool array, because std::vector<bool> packs its bits and has no bool pointer to
        // hand to the core. It stays null when no property is named or found, and the core then
        // gets a length of 0.
        std::unique_ptr<bool[]> connectors;
        if (const std::string name = connectorProperty(); !name.empty())
            if (const orv::PropertyInterface* property = graph->getProperty(name)) {
                connectors = std::make_unique<bool[]>(nodes.size());
                // Values are compared as strings, so one test serves properties of different
                // types. With a default of "0", a node holding "1" is a connector, and one
                // explicitly set to "0" is not.
                const std::string none = property->getNodeDefaultStringValue();
                for (std::size_t i = 0; i < nodes.size(); ++i)
                    connectors[i] = property->getNodeStringValue(nodes[i]) != none;
            }

        bool cancelled = false;
        if (pluginProgress != nullptr)
            pluginProgress->setPhase({"Finding the communities"});
        options.progress = progressCallback(cancelled);

        std::string reason;
        // The cast fixes the entry's signature without any check by the compiler, so
        // leiden::CommunitiesEntry must match what the module exports.
        const auto communities = reinterpret_cast<leiden::CommunitiesEntry>(
            orv::moduleEntry(reinterpret_cast<const void*>(&kResolution), leiden::kModuleFile,
                             leiden::kModuleEntry, reason));
        if (communities == nullptr) {
            fail("Leiden communities failed: " + reason);
            return false;
        }
        leiden::Result found;
        // The connector flags are passed as a pointer and a length; this function keeps owning
        // them until the call is over.
        try {
            communities(leiden::Graph{static_cast<std::uint32_t>(nodes.size()),
                                      edges,
                                      {},
                                      {connectors.get(), connectors ? nodes.size() : 0}},
                        options, found);
        } catch (const std::exception& e) {
            fail(std::string("Leiden communities failed: ") + e.what());
            return false;
        }
        if (cancelled) {
            fail("The communities were cancelled.");
            return false;
        }
        // -1, no community, is the default, so that every node given a community holds it as a
        // value of its own and the exports write it on every node (readers such as networkx do
        // not fill in a declared default).
        result->setAllNodeValue(-1);
        // Position i means the same node here as in the numbered graph: if nodes[2] has
        // found.community[2] equal to 5, that node gets 5.
        for (std::size_t i = 0; i < nodes.size(); ++i)
            result->setNodeValue(nodes[i], static_cast<int>(found.community[i]));
        return true;
    }

private:
    std::string connectorProperty() const {
        std::string property;
        if (dataSet != nullptr)
            dataSet->get(kConnectors, property);
        return property;
    }
};

class LeidenCommunitiesFactory : public orv::FactoryInterface {
public:
    // Registration happens in the constructor, so creating the static object below is enough to
    // announce the plug-in.
    LeidenCommunitiesFactory() { orv::PluginLister::registerPlugin(this); }
    orv::Plugin* createPluginObject(orv::PluginContext* context) override {
        return new LeidenCommunities(context);
    }
};

} // namespace

extern "C" {
// Registers the plug-in when the library is loaded.
__attribute__((visibility("default"))) LeidenCommunitiesFactory LeidenCommunitiesFactoryInitializer;
}
