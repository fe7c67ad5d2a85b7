// The PNG exporter: the SVG map handed to the renderer module (pngrender.cpp), which
// liborvel-export opens from its own folder on the first PNG it writes, so that librsvg and the
// libraries under it cost nothing to the processes that write no PNG.
#include <orvel/export.h>

#include "pngrender.h"

#include <orvel/pluginloader.h>

#include <new>
#include <sstream>

namespace orv {

bool exportPNG(const Graph& graph, std::ostream& out, const ExportOptions& options,
               std::string& error) {
    std::string reason;
    const auto render = reinterpret_cast<RenderPNG>(moduleEntry(
        reinterpret_cast<const void*>(&exportPNG), kPngRendererFile, kPngRendererEntry, reason));
    if (render == nullptr) {
        error = "the PNG renderer cannot be loaded: " + reason;
        return false;
    }
    std::ostringstream svg;
    if (!exportSVG(graph, svg, options, error)) {
        // A string stream fails only when its memory runs out.
        if (svg.bad())
            throw std::bad_alloc();
        return false;
    }
    const std::string data = svg.str();
    return render(data.data(), data.size(), out, error);
}

} // namespace orv
