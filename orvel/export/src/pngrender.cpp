// The PNG renderer module: an SVG document rendered by librsvg onto a cairo image surface and
// written as PNG.
#include "pngrender.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>

namespace orv {
namespace {

// The image fits a full-HD slide.
constexpr double kSlideWidth = 1920, kSlideHeight = 1080;

// Called by cairo for each piece of the encoded PNG, with the output stream as closure. The error
// status makes cairo stop and comes back as the result of the write call in renderPNG.
cairo_status_t writeToStream(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::ostream*>(closure);
    out->write(reinterpret_cast<const char*>(data), length);
    return *out ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

bool renderPNG(const char* svg, std::size_t size, std::ostream& out, std::string& error) {
    GError* failure = nullptr;
    // A unique_ptr skips its deleter when it holds null, so a failed load needs no release of the
    // handle, only of the GError.
    std::unique_ptr<RsvgHandle, decltype(&g_object_unref)> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg), size, &failure),
        g_object_unref);
    if (!handle) {
        error = std::string("librsvg cannot read the picture: ") +
                (failure ? failure->message : "no reason given");
        // Freed only after its message has been copied into the error string.
        if (failure)
            g_error_free(failure);
        return false;
    }
    gdouble svgWidth = 0, svgHeight = 0;
    // The negated comparisons also reject NaN, and a zero size would be divided by below.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &svgWidth, &svgHeight) ||
        !(svgWidth > 0) || !(svgHeight > 0)) {
        error = "the picture has no size in pixels";
        return false;
    }
    // The smaller ratio keeps the proportions and fits both sides, enlarging small pictures too:
    // 1332 by 600 gives min(1.441, 1.8), so 1920 by 865.
    const double scale = std::min(kSlideWidth / svgWidth, kSlideHeight / svgHeight);
    // A very flat picture could round to 0 pixels: 10000 by 1 scales to a height of 0.192, which
    // is raised to 1.
    const int width = std::max(1, static_cast<int>(std::lround(svgWidth * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(svgHeight * scale)));

    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height), cairo_surface_destroy);
    // Declared after the surface, so it is destroyed first. Cairo reports a failed creation
    // through an object in an error state, not null, and a context made on a failed surface takes
    // over its error, so the one check below covers both.
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()),
                                                          cairo_destroy);
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot make a ") + std::to_string(width) + "×" +
                std::to_string(height) +
                " image: " + cairo_status_to_string(cairo_status(cr.get()));
        return false;
    }
    const RsvgRectangle viewport{0, 0, double(width), double(height)};
    if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &failure)) {
        error = std::string("librsvg cannot draw the picture: ") +
                (failure ? failure->message : "no reason given");
        if (failure)
            g_error_free(failure);
        return false;
    }
    // Drawing still pending must reach the pixels before they are read for the PNG.
    cairo_surface_flush(surface.get());
    const cairo_status_t written =
        cairo_surface_write_to_png_stream(surface.get(), writeToStream, &out);
    if (written != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot write the PNG image: ") + cairo_status_to_string(written);
        return false;
    }
    return true;
}

} // namespace
} // namespace orv

// The entry point that liborvel-export looks up by name.
extern "C" __attribute__((visibility("default"))) bool
orvelRenderPNG(const char* svg, std::size_t size, std::ostream& out, std::string& error) {
    // The signature above has to stay the same as RenderPNG: the exporter casts the address it
    // looks up to that type, so the compiler cannot notice a difference.
    return orv::renderPNG(svg, size, out, error);
}
