// Colours as four bytes (red, green, blue, alpha) with the usual named web colours.
#pragma once

#include <cstdint>

namespace orv {

/// An RGBA colour, one byte per channel; alpha 255 is opaque.
struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;

    constexpr Color() = default;
    constexpr Color(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                    std::uint8_t alpha = 255)
        : r(red), g(green), b(blue), a(alpha) {}

    constexpr std::uint8_t getR() const { return r; }
    constexpr std::uint8_t getG() const { return g; }
    constexpr std::uint8_t getB() const { return b; }
    constexpr std::uint8_t getA() const { return a; }

    friend constexpr bool operator==(const Color&, const Color&) = default;

    // Named colours, opaque, with their web values.
    static const Color Black;      // (0, 0, 0)
    static const Color White;      // (255, 255, 255)
    static const Color Red;        // (255, 0, 0)
    static const Color Green;      // (0, 128, 0)
    static const Color Blue;       // (0, 0, 255)
    static const Color Yellow;     // (255, 255, 0)
    static const Color Orange;     // (255, 165, 0)
    static const Color Gray;       // (128, 128, 128)
    static const Color Beige;      // (245, 245, 220)
    static const Color Aquamarine; // (127, 255, 212)
};

} // namespace orv
