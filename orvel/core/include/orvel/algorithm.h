// The base of algorithm plug-ins, of layout algorithms, which compute node positions, and of
// integer algorithms, which compute a number for every node (such as its community).
#pragma once

#include <orvel/graph.h>
#include <orvel/plugin.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orv {

class PropertyInterface;
class LayoutProperty;
class IntegerProperty;

/// An algorithm plug-in, run by Graph::applyPropertyAlgorithm() on the graph of its context.
class Algorithm : public Plugin {
public:
    /// Takes the graph, data set and progress object from `context` when it is an
    /// AlgorithmContext; each stays null otherwise.
    explicit Algorithm(const PluginContext* context);

    std::string category() const override;
    /// Called before run(); false, with a message in `errorMessage`, when the algorithm cannot
    /// run on this graph with these parameters. The default accepts.
    virtual bool check(std::string& errorMessage);
    /// Computes the result; false on failure, with the reason as the progress object's error.
    virtual bool run() = 0;
    /// Takes `result` as the property to write the result in; false when the algorithm does not
    /// compute a property of that type. The default accepts no property.
    virtual bool setResultProperty(PropertyInterface* result);

protected:
    /// The graph as plain arrays, for a core that knows no graph framework: the live nodes in
    /// creation order, and each edge as the positions of its source and target in `nodes`.
    struct NumberedGraph {
        std::vector<node> nodes;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    };
    NumberedGraph numberedGraph() const;
    /// A callback for a core's reports of the work done and the total work: passes them on to
    /// the progress object (in thousandths) and answers whether to go on; sets `cancelled` when
    /// the answer is to cancel. Empty without a progress object.
    std::function<bool(std::uint64_t done, std::uint64_t total)>
    progressCallback(bool& cancelled) const;
    /// Gives `message` to the progress object, if any, as the reason of a failure.
    void fail(const std::string& message) const;

    Graph* graph = nullptr;
    PluginProgress* pluginProgress = nullptr;
    DataSet* dataSet = nullptr;
};

/// An algorithm that computes a position for every node into a LayoutProperty.
class LayoutAlgorithm : public Algorithm {
public:
    explicit LayoutAlgorithm(const PluginContext* context) : Algorithm(context) {}
    /// LAYOUT_ALGORITHM_CATEGORY
    std::string category() const override;
    /// Accepts a LayoutProperty, which then is `result`.
    bool setResultProperty(PropertyInterface* result) override;

    /// The property to write positions in; set by the host before run().
    LayoutProperty* result = nullptr;
};

/// An algorithm that computes an integer for every node into an IntegerProperty.
class IntegerAlgorithm : public Algorithm {
public:
    explicit IntegerAlgorithm(const PluginContext* context) : Algorithm(context) {}
    /// INTEGER_ALGORITHM_CATEGORY
    std::string category() const override;
    /// Accepts an IntegerProperty, which then is `result`.
    bool setResultProperty(PropertyInterface* result) override;

    /// The property to write the numbers in; set by the host before run().
    IntegerProperty* result = nullptr;
};

} // namespace orv
