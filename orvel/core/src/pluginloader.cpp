// Loading plug-in libraries from a directory, and modules beside a library, with dlopen().
#include <orvel/pluginloader.h>

#include "pluginregistry.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <set>
#include <system_error>

namespace orv {

namespace {

// Libraries opened so far, by canonical path; they stay loaded until the process ends.
std::set<std::string>& openedLibraries() {
    static std::set<std::string> opened;
    return opened;
}

} // namespace

PluginLoadReport loadPlugins(const std::string& directory) {
    namespace fs = std::filesystem;
    PluginLoadReport report;
    std::error_code ec;
    std::vector<fs::path> libraries;
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() == ".so" && it->is_regular_file(ec))
            libraries.push_back(path);
    }
    // No library has been opened yet, so a listing that fails midway loads nothing.
    if (ec) {
        report.failures.push_back({directory, ec.message()});
        return report;
    }
    // Directory order is unspecified and the first registration of a name wins, so sorting keeps
    // the winner the same from run to run.
    std::sort(libraries.begin(), libraries.end());

    for (const fs::path& path : libraries) {
        // Resolving links lets a library reached by two paths be opened once; the second path is
        // skipped and appears in neither list of the report.
        const std::string canonical = fs::weakly_canonical(path, ec).string();
        if (openedLibraries().count(canonical) != 0)
            continue;
        // A library's initialisers run inside dlopen() and may register plug-ins, so the path must
        // be set before that call and emptied right after it.
        detail::setLoadingLibrary(path.string());
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        detail::setLoadingLibrary("");
        if (handle == nullptr) {
            const char* raw = dlerror();
            std::string reason = raw != nullptr ? raw : "unknown reason";
            // dlerror() usually starts with the path, which the report already holds.
            const std::string prefix = path.string() + ": ";
            if (reason.compare(0, prefix.size(), prefix) == 0)
                reason.erase(0, prefix.size());
            report.failures.push_back({path.string(), reason});
            continue;
        }
        // Only a success is recorded, so a later call tries a failed library again.
        openedLibraries().insert(canonical);
        report.loaded.push_back(path.string());
    }
    return report;
}

void* moduleEntry(const void* address, const std::string& file, const char* entry,
                  std::string& error) {
    Dl_info library{};
    // `address` must lie in the library whose folder is wanted: from /opt/a/libx.so and "m.so" the
    // path becomes /opt/a/m.so.
    if (dladdr(address, &library) == 0 || library.dli_fname == nullptr) {
        error = "the folder of the library that opens " + file + " is unknown";
        return nullptr;
    }
    const std::string path =
        (std::filesystem::path(library.dli_fname).parent_path() / file).string();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = "cannot open " + (reason != nullptr ? std::string(reason) : path);
        return nullptr;
    }
    // The handle is left open on purpose of the result: the returned address is valid only while
    // the module stays loaded.
    void* symbol = dlsym(handle, entry);
    if (symbol == nullptr)
        error = path + " has no entry point " + entry;
    return symbol;
}

} // namespace orv
