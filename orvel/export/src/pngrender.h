// The entry point of the PNG renderer, a module of its own that liborvel-export loads on the
// first PNG it writes: librsvg, cairo and the libraries under them then stay out of every
// process that writes no PNG.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>

namespace orv {

/// The file name of the renderer module, which is installed beside liborvel-export.
inline constexpr const char* kPngRendererFile = "liborvel-png.so";
/// The name of its entry point, a RenderPNG.
inline constexpr const char* kPngRendererEntry = "orvelRenderPNG";

/// Renders the SVG document `svg` (`size` bytes) as a PNG image that fits a 1920 × 1080 slide
/// onto `out`; false with the reason in `error` when it cannot.
using RenderPNG = bool (*)(const char* svg, std::size_t size, std::ostream& out,
                           std::string& error);

} // namespace orv
