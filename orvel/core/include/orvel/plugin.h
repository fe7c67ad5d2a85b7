// Plug-ins: their metadata, the factories that create them, the contexts they run in, and the
// process-wide registry (the plug-in lister) in which loaded libraries register them.
#pragma once

#include <orvel/parameters.h>

#include <string>
#include <vector>

namespace orv {

class Graph;
class PluginProgress;

/// Category names of plug-ins.
inline constexpr const char* IMPORT_CATEGORY = "Import";
inline constexpr const char* LAYOUT_ALGORITHM_CATEGORY = "Layout";
inline constexpr const char* ALGORITHM_CATEGORY = "Algorithm";
inline constexpr const char* INTEGER_ALGORITHM_CATEGORY = "Integer";

/// The release of this host library's plug-in interface.
inline constexpr const char* ORVEL_RELEASE = "4.6";

/// What a plug-in object is created with.
class PluginContext {
public:
    virtual ~PluginContext();
};

/// The context of an import or an algorithm: the graph to work on, the parameter values and
/// the progress object. Each may be null.
class AlgorithmContext : public PluginContext {
public:
    AlgorithmContext() = default;
    AlgorithmContext(Graph* graph, DataSet* dataSet, PluginProgress* progress)
        : graph(graph), dataSet(dataSet), pluginProgress(progress) {}
    Graph* graph = nullptr;
    DataSet* dataSet = nullptr;
    PluginProgress* pluginProgress = nullptr;
};

/// A plug-in: metadata and declared parameters. The metadata operations return new strings
/// and have no side effects.
class Plugin {
public:
    virtual ~Plugin();
    /// A resource path of the plug-in's icon; empty when it has none.
    virtual std::string icon() const;
    /// One of the category names (IMPORT_CATEGORY, ...).
    virtual std::string category() const = 0;
    /// The name the plug-in is found by; unique among loaded plug-ins.
    virtual std::string name() const = 0;
    /// The group the plug-in is listed in within its category; may be empty.
    virtual std::string group() const;
    virtual std::string author() const;
    virtual std::string date() const;
    /// A one-line description.
    virtual std::string info() const;
    /// The plug-in's own release, "major.minor".
    virtual std::string release() const;
    /// The host release the plug-in was built for, "major.minor".
    virtual std::string orvelRelease() const;
    /// The parts of release() and orvelRelease() before and after the first ".".
    virtual std::string major() const;
    virtual std::string minor() const;
    virtual std::string orvelMajor() const;
    virtual std::string orvelMinor() const;
    virtual int id() const;
    virtual std::string programmingLanguage() const;

    /// The parameters the plug-in declares.
    const ParameterDescriptionList& getParameters() const { return parameters; }

protected:
    ParameterDescriptionList parameters;
};

/// Creates objects of one plug-in.
class FactoryInterface {
public:
    virtual ~FactoryInterface();
    /// A new plug-in object built with `context` (which may be null); owned by the caller.
    virtual Plugin* createPluginObject(PluginContext* context) = 0;
};

/// The process-wide registry of plug-ins, keyed by name.
class PluginLister {
public:
    /// Registers the plug-in that `factory` creates; called by a plug-in library as it loads.
    /// The factory must live as long as the process. One object is created with a null context
    /// to learn the plug-in's name and metadata. A plug-in whose name is already registered, or
    /// whose creation throws, is reported on orv::error() and ignored.
    static void registerPlugin(FactoryInterface* factory);
    /// A new object of the plug-in `name` built with `context`, owned by the caller; nullptr when
    /// no plug-in has that name.
    static Plugin* getPluginObject(const std::string& name, PluginContext* context);
    static bool pluginExists(const std::string& name);
    /// The names of the registered plug-ins of `category` (of every category when empty), in
    /// name order.
    static std::vector<std::string> availablePlugins(const std::string& category = "");
    /// The metadata object of plug-in `name`; throws std::out_of_range when there is none.
    static const Plugin& pluginInformation(const std::string& name);
    /// The path of the library that registered plug-in `name`; empty when it was registered
    /// outside a library load (linked into the program) or does not exist.
    static std::string pluginLibrary(const std::string& name);
};

} // namespace orv
