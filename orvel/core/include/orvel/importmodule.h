// The base of import plug-ins: build a graph from outside data.
#pragma once

#include <orvel/plugin.h>

#include <list>
#include <string>

namespace orv {

/// The name under which an import may leave in its data set, when importGraph() returns, the
/// parameter setting ("NAME=VALUE") that would make the labels it wrote plain text where they
/// hold the markup of their source (the LaTeX commands of a bibliography). The host names the
/// setting where it finds labels with markup.
inline const char* const plainLabelsSetting = "plain labels setting";

/// An import plug-in. The host creates one per import, with an AlgorithmContext holding the
/// graph to fill, the parameter values and the progress object, and calls importGraph() once.
class ImportModule : public Plugin {
public:
    /// Takes the graph, data set and progress object from `context` when it is an
    /// AlgorithmContext; each stays null otherwise.
    explicit ImportModule(const PluginContext* context);

    /// ":/orvel/gui/icons/32/plugin_import_export.png"
    std::string icon() const override;
    /// IMPORT_CATEGORY
    std::string category() const override;
    /// The file name extensions (without a dot) this import reads; empty when it reads no file.
    virtual std::list<std::string> fileExtensions() const;
    /// "Import"
    virtual std::string getGroup() const;
    /// Fills the graph; false on failure, with the reason as the progress object's error text.
    virtual bool importGraph() = 0;

protected:
    Graph* graph = nullptr;
    PluginProgress* pluginProgress = nullptr;
    DataSet* dataSet = nullptr;
};

} // namespace orv
