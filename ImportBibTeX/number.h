// leadingInt: the number at the start of a text, read the way C's atoi reads it, without its
// undefined behaviour out of range.
#pragma once

#include <string_view>

namespace importbibtex {

/// The integer that `text` starts with: leading white space (blank, tab, line feed, vertical
/// tab, form feed, carriage return) skipped, an optional '+' or '-', then decimal digits up to
/// the first other character. 0 when there are no digits. A value beyond the range of int is
/// clamped to INT_MIN or INT_MAX.
int leadingInt(std::string_view text);

} // namespace importbibtex
