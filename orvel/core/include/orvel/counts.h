// Counts written for people to read, as the command's progress and the pictures show them.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

/// `n` in decimal with a comma between groups of three digits: 200000 gives "200,000".
std::string groupedNumber(std::uint64_t n);

} // namespace orv
