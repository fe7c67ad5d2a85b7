// Byte strings to valid UTF-8 (Latin-1 for stray bytes) and to text XML 1.0 allows.
#include "text.h"

#include <charconv>
#include <cmath>

namespace orv::output {
namespace {

/// The length of the well-formed UTF-8 sequence that starts at `s[i]`, 0 when there is none
/// (a stray continuation byte, an overlong form, a surrogate, a code point above U+10FFFF or a
/// sequence cut short).
std::size_t sequenceLength(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c == 0xE0)
        length = 3, low = 0xA0;
    else if (c == 0xED)
        length = 3, high = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF)
        length = 3;
    else if (c == 0xF0)
        length = 4, low = 0x90;
    else if (c == 0xF4)
        length = 4, high = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3)
        length = 4;
    else
        return 0;
    if (i + length > s.size())
        return 0;
    const auto second = static_cast<unsigned char>(s[i + 1]);
    if (second < low || second > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if (b < 0x80 || b > 0xBF)
            return 0;
    }
    return length;
}

/// The code point of the well-formed sequence of `length` bytes at `p`.
char32_t decode(const char* p, std::size_t length) {
    const auto b = [p](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(p[k]));
    };
    switch (length) {
    case 1:
        return b(0);
    case 2:
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    }
}

bool allowedInXml(char32_t c) {
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF; // surrogates cannot come out of a well-formed sequence
}

template <class Keep> std::string convert(std::string_view bytes, Keep keep) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, i);
        if (length == 0) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
            continue;
        }
        if (keep(decode(bytes.data() + i, length)))
            out.append(bytes.data() + i, length);
        else
            out += "\xEF\xBF\xBD";
        i += length;
    }
    return out;
}

} // namespace

std::string utf8Text(std::string_view bytes) {
    return convert(bytes, [](char32_t) { return true; });
}

std::string xmlText(std::string_view bytes) {
    return convert(bytes, allowedInXml);
}

std::string numberText(double value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace orv::output
