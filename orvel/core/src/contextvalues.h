// Private to liborvel-core: what an import or algorithm takes from its context.
#pragma once

#include <orvel/plugin.h>

namespace orv::detail {

/// Copies graph, progress object and data set from `context` when it is an AlgorithmContext;
/// leaves the three alone otherwise.
inline void takeContext(const PluginContext* context, Graph*& graph, PluginProgress*& progress,
                        DataSet*& dataSet) {
    if (const auto* values = dynamic_cast<const AlgorithmContext*>(context)) {
        graph = values->graph;
        progress = values->pluginProgress;
        dataSet = values->dataSet;
    }
}

} // namespace orv::detail
