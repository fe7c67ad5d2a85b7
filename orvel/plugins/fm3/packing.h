// Packing the drawings of connected components into one compact, roughly square drawing.
#pragma once

#include <cstdint>
#include <span>

namespace fm3::detail {

/// Moves the drawings of the components so that no two overlap and together they fill a
/// rectangle of about `pageRatio` (width / height). Component c has the nodes
/// nodes[offsets[c] .. offsets[c + 1]), positioned in (x, y) with `radius` each (none when
/// empty). Each drawing is turned to its smallest bounding box over a few angles, lying wide,
/// then the boxes are placed into rows, tallest first, at least `gap` apart.
void packComponents(std::span<const std::uint32_t> offsets, std::span<const std::uint32_t> nodes,
                    std::span<const double> radius, double gap, double pageRatio,
                    std::span<double> x, std::span<double> y);

} // namespace fm3::detail
