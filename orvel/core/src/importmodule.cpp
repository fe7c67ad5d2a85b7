// The import plug-in base.
#include <orvel/importmodule.h>

#include "contextvalues.h"

namespace orv {

// Gives import plug-ins their common base: the constructor takes graph, progress object and data
// set from the context, and the methods supply default descriptions.
ImportModule::ImportModule(const PluginContext* context) {
    detail::takeContext(context, graph, pluginProgress, dataSet);
}

std::string ImportModule::icon() const {
    return ":/orvel/gui/icons/32/plugin_import_export.png";
}

std::string ImportModule::category() const {
    return IMPORT_CATEGORY;
}

std::list<std::string> ImportModule::fileExtensions() const {
    return {};
}

std::string ImportModule::getGroup() const {
    return "Import";
}

} // namespace orv
