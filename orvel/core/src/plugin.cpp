// Plug-in metadata defaults, and the plug-in lister: the process-wide registry keyed by name.
#include <orvel/plugin.h>

#include "pluginregistry.h"

#include <orvel/error.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace orv {

// Keeps one Registration per plug-in name and answers the lookups from it. registerPlugin() has
// the factory create an object without a context, reads the name from it and keeps it as the
// plug-in's metadata; getPluginObject() goes back to the factory for a new object. The loader sets
// the shared loadingLibrary before it opens a library and empties it afterwards, so a registration
// made in between records that path. The first registration of a name wins, and entries are not
// removed. The major and minor numbers are cut from the release texts.
PluginContext::~PluginContext() = default;
FactoryInterface::~FactoryInterface() = default;
Plugin::~Plugin() = default;

namespace {

// The part of a "major.minor" release text before (`part` 0) or after (1) the first ".".
std::string releasePart(const std::string& release, int part) {
    const std::size_t dot = release.find('.');
    if (part == 0)
        return release.substr(0, dot);
    // "1.0" gives "0" and "1.2.3" gives "2.3"; a text without a dot has an empty second part.
    return dot == std::string::npos ? std::string() : release.substr(dot + 1);
}

struct Registration {
    FactoryInterface* factory;
    std::unique_ptr<Plugin> information;
    std::string library;
};

struct Registry {
    std::map<std::string, Registration> plugins;
    std::string loadingLibrary;
};

// Never destroyed: the metadata objects' code lives in libraries that stay loaded until the
// process ends, and destroying them during exit would race the libraries' own teardown.
Registry& registry() {
    // A function-local static is made by the first call, so registrations that run during static
    // initialisation find it whatever the order of the source files.
    static Registry* instance = new Registry;
    return *instance;
}

const Registration* findRegistration(const std::string& name) {
    const Registry& r = registry();
    auto it = r.plugins.find(name);
    return it == r.plugins.end() ? nullptr : &it->second;
}

} // namespace

std::string Plugin::icon() const {
    return "";
}
std::string Plugin::group() const {
    return "";
}
std::string Plugin::author() const {
    return "";
}
std::string Plugin::date() const {
    return "";
}
std::string Plugin::info() const {
    return "";
}
std::string Plugin::release() const {
    return "1.0";
}
std::string Plugin::orvelRelease() const {
    return ORVEL_RELEASE;
}
std::string Plugin::major() const {
    return releasePart(release(), 0);
}
std::string Plugin::minor() const {
    return releasePart(release(), 1);
}
std::string Plugin::orvelMajor() const {
    return releasePart(orvelRelease(), 0);
}
std::string Plugin::orvelMinor() const {
    return releasePart(orvelRelease(), 1);
}
int Plugin::id() const {
    return 0;
}
std::string Plugin::programmingLanguage() const {
    return "C++";
}

void detail::setLoadingLibrary(const std::string& path) {
    registry().loadingLibrary = path;
}

void PluginLister::registerPlugin(FactoryInterface* factory) {
    Registry& r = registry();
    // The conditional makes a new string, which the reference keeps alive until the function
    // returns.
    const std::string& from = r.loadingLibrary.empty() ? "the program" : r.loadingLibrary;
    std::unique_ptr<Plugin> information;
    try {
        // A factory must accept a null context, because this object is created only for its
        // metadata.
        information.reset(factory->createPluginObject(nullptr));
    } catch (const std::exception& e) {
        error() << "plug-in of " << from << " not registered: creating it failed: " << e.what()
                << '\n';
        return;
    }
    if (!information) {
        error() << "plug-in of " << from << " not registered: its factory created nothing\n";
        return;
    }
    std::string name = information->name();
    if (const Registration* existing = findRegistration(name)) {
        error() << "plug-in \"" << name << "\" of " << from << " ignored: a plug-in of that name "
                << "was already registered by "
                << (existing->library.empty() ? "the program" : existing->library) << '\n';
        return;
    }
    // The path is copied, because the loader empties loadingLibrary once the library is open.
    r.plugins.emplace(std::move(name),
                      Registration{factory, std::move(information), r.loadingLibrary});
}

Plugin* PluginLister::getPluginObject(const std::string& name, PluginContext* context) {
    const Registration* reg = findRegistration(name);
    return reg == nullptr ? nullptr : reg->factory->createPluginObject(context);
}

bool PluginLister::pluginExists(const std::string& name) {
    return findRegistration(name) != nullptr;
}

std::vector<std::string> PluginLister::availablePlugins(const std::string& category) {
    std::vector<std::string> names;
    for (const auto& [name, reg] : registry().plugins)
        if (category.empty() || reg.information->category() == category)
            names.push_back(name);
    return names;
}

const Plugin& PluginLister::pluginInformation(const std::string& name) {
    const Registration* reg = findRegistration(name);
    if (reg == nullptr)
        throw std::out_of_range("no plug-in named \"" + name + "\"");
    // The reference stays valid, since a map does not move its elements and nothing erases them.
    return *reg->information;
}

std::string PluginLister::pluginLibrary(const std::string& name) {
    const Registration* reg = findRegistration(name);
    // The result is empty for an unknown name and also for a plug-in registered while no library
    // was loading.
    return reg == nullptr ? std::string() : reg->library;
}

} // namespace orv
