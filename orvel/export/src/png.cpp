// The PNG exporter: the SVG map handed to the renderer module (pngrender.cpp), which
// liborvel-export loads from its own folder on the first PNG it writes, so that librsvg and the
// libraries under it cost nothing to the processes that write no PNG.
#include <orvel/export.h>

#include "pngrender.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <sstream>

namespace orv {
namespace {

// The renderer module, loaded once and kept; null with the reason in `error` when it cannot be.
RenderPNG loadRenderer(std::string& error) {
    static std::once_flag once;
    static RenderPNG render = nullptr;
    static std::string failure;
    std::call_once(once, [] {
        Dl_info self{};
        if (::dladdr(reinterpret_cast<const void*>(&exportPNG), &self) == 0 ||
            self.dli_fname == nullptr) {
            failure = "the PNG renderer cannot be found: the export library's folder is unknown";
            return;
        }
        const std::string path =
            (std::filesystem::path(self.dli_fname).parent_path() / kPngRendererFile).string();
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* reason = ::dlerror();
            failure = "the PNG renderer cannot be loaded: " +
                      std::string(reason != nullptr ? reason : path);
            return;
        }
        render = reinterpret_cast<RenderPNG>(::dlsym(module, kPngRendererEntry));
        if (render == nullptr)
            failure = "the PNG renderer " + path + " has no entry point " + kPngRendererEntry;
    });
    if (render == nullptr)
        error = failure;
    return render;
}

} // namespace

bool exportPNG(const Graph& graph, std::ostream& out, const ExportOptions& options,
               std::string& error) {
    const RenderPNG render = loadRenderer(error);
    if (render == nullptr)
        return false;
    std::ostringstream svg;
    if (!exportSVG(graph, svg, options, error))
        return false;
    const std::string data = svg.str();
    return render(data.data(), data.size(), out, error);
}

} // namespace orv
