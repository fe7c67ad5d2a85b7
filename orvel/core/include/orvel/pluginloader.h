// Loading plug-in libraries from a directory, and modules that a library opens on demand.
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

/// The symbol `entry` of the shared module `file` (a path relative to the folder of the loaded
/// library that holds `address`, a function of that library), which is opened with
/// RTLD_NOW | RTLD_LOCAL and stays loaded; null with the reason in `error` when it cannot be
/// found, opened or has no such symbol. A library keeps its heavy dependencies in such a module
/// so that they are mapped only into processes that use them.
void* moduleEntry(const void* address, const std::string& file, const char* entry,
                  std::string& error);

} // namespace orv
