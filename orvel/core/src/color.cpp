// The named colours.
#include <orvel/color.h>

namespace orv {

// Defines the named colour constants from their red, green and blue parts, 0 to 255 each; Green is
// (0, 128, 0), at half intensity.
const Color Color::Black(0, 0, 0);
const Color Color::White(255, 255, 255);
const Color Color::Red(255, 0, 0);
const Color Color::Green(0, 128, 0);
const Color Color::Blue(0, 0, 255);
const Color Color::Yellow(255, 255, 0);
const Color Color::Orange(255, 165, 0);
const Color Color::Gray(128, 128, 128);
const Color Color::Beige(245, 245, 220);
const Color Color::Aquamarine(127, 255, 212);

} // namespace orv
