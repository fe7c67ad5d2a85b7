// The algorithm plug-in bases, and Graph::applyPropertyAlgorithm, which runs them.
#include <orvel/algorithm.h>

#include "contextvalues.h"

#include <orvel/graph.h>
#include <orvel/progress.h>
#include <orvel/properties.h>

#include <memory>

namespace orv {

// Runs a named algorithm plug-in on a graph and turns each way it can fail into a message. The run
// looks the plug-in up, fills in missing parameters, creates it with a context, hands it the
// result property, then calls check() and run() in that order. The base constructors take graph,
// progress object and data set from that context, and the helpers here work on those members. An
// error set through fail() travels in the progress object, where the run picks it up.
Algorithm::Algorithm(const PluginContext* context) {
    detail::takeContext(context, graph, pluginProgress, dataSet);
}

Algorithm::NumberedGraph Algorithm::numberedGraph() const {
    NumberedGraph numbered;
    // Node ids may have gaps, so nodes get consecutive numbers in iteration order: ids 0, 2, 5
    // become 0, 1, 2, and an edge from 5 to 2 becomes (2, 1). The index is addressed by id, so
    // maxNodeId() must be above every id in use.
    numbered.nodes.reserve(graph->numberOfNodes());
    std::vector<std::uint32_t> index(graph->maxNodeId(), 0);
    for (node n : graph->nodes()) {
        index[n.id] = static_cast<std::uint32_t>(numbered.nodes.size());
        numbered.nodes.push_back(n);
    }
    numbered.edges.reserve(graph->numberOfEdges());
    for (edge e : graph->edges())
        numbered.edges.emplace_back(index[graph->source(e).id], index[graph->target(e).id]);
    return numbered;
}

std::function<bool(std::uint64_t, std::uint64_t)>
Algorithm::progressCallback(bool& cancelled) const {
    // The returned function is empty without a progress object; test it before calling, as calling
    // an empty std::function throws.
    if (pluginProgress == nullptr)
        return {};
    PluginProgress* progress = pluginProgress;
    // `cancelled` is captured by reference and must outlive the callback. Progress is scaled to
    // thousandths: 3 of 8 reports 375. A state that is neither continue nor cancel returns false
    // with `cancelled` false, so the caller can tell the two apart.
    return [progress, &cancelled](std::uint64_t done, std::uint64_t total) {
        const ProgressState state = progress->progress(static_cast<int>(done * 1000 / total), 1000);
        cancelled = state == ORV_CANCEL;
        return state == ORV_CONTINUE;
    };
}

void Algorithm::fail(const std::string& message) const {
    if (pluginProgress != nullptr)
        pluginProgress->setError(message);
}

std::string Algorithm::category() const {
    return ALGORITHM_CATEGORY;
}

bool Algorithm::check(std::string&) {
    return true;
}

// Refuses every property, so an algorithm that doesn't override this is turned down before its
// check() and run().
bool Algorithm::setResultProperty(PropertyInterface*) {
    return false;
}

std::string LayoutAlgorithm::category() const {
    return LAYOUT_ALGORITHM_CATEGORY;
}

bool LayoutAlgorithm::setResultProperty(PropertyInterface* property) {
    // The cast gives null for a null property or one of another type, and `result` is then null
    // too.
    result = dynamic_cast<LayoutProperty*>(property);
    return result != nullptr;
}

std::string IntegerAlgorithm::category() const {
    return INTEGER_ALGORITHM_CATEGORY;
}

bool IntegerAlgorithm::setResultProperty(PropertyInterface* property) {
    result = dynamic_cast<IntegerProperty*>(property);
    return result != nullptr;
}

namespace {

// The checks and the run of Graph::applyPropertyAlgorithm(), without the error hand-over.
bool runAlgorithm(Graph& graph, const std::string& algorithm, PropertyInterface* result,
                  std::string& errorMessage, PluginProgress* progress, DataSet* parameters) {
    if (!PluginLister::pluginExists(algorithm)) {
        errorMessage = "no algorithm named \"" + algorithm + "\" is loaded";
        return false;
    }
    const Plugin& information = PluginLister::pluginInformation(algorithm);
    if (dynamic_cast<const Algorithm*>(&information) == nullptr) {
        errorMessage = "\"" + algorithm + "\" is a plug-in of category \"" +
                       information.category() + "\", not an algorithm";
        return false;
    }
    if (result == nullptr || result->getGraph() != &graph) {
        errorMessage = "the result of \"" + algorithm + "\" must be a property of the graph";
        return false;
    }
    // Declared before the context and the plug-in, so it is destroyed after them: the plug-in may
    // hold a pointer to it.
    DataSet defaults;
    information.getParameters().buildDefaultDataSet(defaults);
    // The caller's own data set is completed in place; values it already holds win over the
    // defaults.
    if (parameters != nullptr)
        parameters->addMissing(defaults);
    AlgorithmContext context(&graph, parameters != nullptr ? parameters : &defaults, progress);
    std::unique_ptr<Plugin> plugin(PluginLister::getPluginObject(algorithm, &context));
    auto* run = dynamic_cast<Algorithm*>(plugin.get());
    if (run == nullptr) {
        errorMessage = "\"" + algorithm + "\" could not be created";
        return false;
    }
    if (!run->setResultProperty(result)) {
        errorMessage = "\"" + algorithm + "\" (" + information.category() +
                       ") cannot store its result in the " + result->getTypename() +
                       " property \"" + result->getName() + "\"";
        return false;
    }
    // With layout disabled a layout algorithm counts as successful without running. The test comes
    // after setResultProperty(), so a property of the wrong type is still reported.
    if (!graph.layoutEnabled() && dynamic_cast<LayoutAlgorithm*>(run) != nullptr)
        return true;
    if (!run->check(errorMessage))
        return false;
    if (!run->run()) {
        // The plug-in's own message, if it left one in the progress object, is preferred to the
        // general one.
        errorMessage = progress != nullptr && !progress->getError().empty()
                           ? progress->getError()
                           : "\"" + algorithm + "\" failed";
        return false;
    }
    return true;
}

} // namespace

bool Graph::applyPropertyAlgorithm(const std::string& algorithm, PropertyInterface* result,
                                   std::string& errorMessage, PluginProgress* progress,
                                   DataSet* parameters) {
    if (runAlgorithm(*this, algorithm, result, errorMessage, progress, parameters))
        return true;
    // A caller that passes the progress object on, as an import does with its own, then
    // reports why the algorithm did not run.
    if (progress != nullptr && progress->getError().empty())
        progress->setError(errorMessage);
    return false;
}

} // namespace orv
