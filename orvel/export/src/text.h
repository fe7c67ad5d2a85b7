// Turning the byte strings of a graph into text that every output file may hold.
#pragma once

#include <string>
#include <string_view>

namespace orv::output {

/// `bytes` as valid UTF-8: valid UTF-8 sequences are kept, and every other byte becomes the
/// Latin-1 character of that byte (so single-byte Latin-1 text reads as intended).
std::string utf8Text(std::string_view bytes);

/// utf8Text(bytes) with every character that XML 1.0 does not allow (the control characters
/// other than tab, line feed and carriage return, U+FFFE and U+FFFF) replaced by U+FFFD.
std::string xmlText(std::string_view bytes);

/// The shortest text that reads back as `value`; "NaN", "INF" or "-INF" when not finite.
std::string numberText(double value);

} // namespace orv::output
