// Loading plug-in libraries from a directory.
#pragma once

#include <string>
#include <vector>

namespace orv {

/// What one loadPlugins() call did.
struct PluginLoadReport {
    struct Failure {
        std::string path;   ///< the library (or directory) that failed
        std::string reason; ///< the loader's reason
    };
    std::vector<std::string> loaded; ///< libraries loaded by this call, in load order
    std::vector<Failure> failures;
};

/// Loads every shared library (*.so) of `directory`, in name order, with RTLD_NOW | RTLD_LOCAL;
/// as each loads it registers its plug-ins with the PluginLister. A library that fails to load
/// is reported with its path and the loader's reason, and the others still load. A library
/// already loaded by an earlier call is skipped. A directory that cannot be read is reported as
/// one failure.
PluginLoadReport loadPlugins(const std::string& directory);

} // namespace orv
