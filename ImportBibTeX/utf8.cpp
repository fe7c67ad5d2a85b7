// forceUtf8String: byte-by-byte conversion of ISO-8859-1 and code page 850 letters to UTF-8.
#include "utf8.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace importbibtex {
namespace {

bool isContinuation(unsigned char c) {
    return c >= 0x80 && c <= 0xBF;
}

// For each single byte that names an accented letter in ISO-8859-1 or code page 850, the second
// byte of that letter's UTF-8 form (the first is always 0xC3); 0 for bytes left alone.
// The two sets of bytes do not overlap, so one table serves both code pages.
constexpr std::array<unsigned char, 256> makeConversionTable() {
    std::array<unsigned char, 256> table{};
    // ISO-8859-1: the byte is the code point, so its UTF-8 form is 0xC3, byte - 0x40.
    const unsigned char latin1[] = {0xC8, 0xC9, 0xCA, 0xCB, 0xDF, 0xE0, 0xE1, 0xE2,
                                    0xE3, 0xE4, 0xE5, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB,
                                    0xEC, 0xED, 0xEE, 0xEF, 0xF1, 0xF2, 0xF3, 0xF4,
                                    0xF5, 0xF6, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFF};
    for (unsigned char b : latin1)
        table[b] = static_cast<unsigned char>(b - 0x40);
    // Code page 850: byte, then the second UTF-8 byte of the letter that the code page gives it.
    const unsigned char cp850[][2] = {
        {0x81, 0xBC}, {0x82, 0xA9}, {0x83, 0xA2}, {0x84, 0xA4}, {0x85, 0xA0}, {0x86, 0xA5},
        {0x88, 0xAA}, {0x89, 0xAB}, {0x8A, 0xA8}, {0x8B, 0xAF}, {0x8C, 0xAE}, {0x8D, 0xAC},
        {0x90, 0x89}, {0x93, 0xB4}, {0x94, 0xB6}, {0x95, 0xB2}, {0x96, 0xBB}, {0x97, 0xB9},
        {0x98, 0xBF}, {0x9B, 0xB8}, {0xA0, 0xA1}, {0xA1, 0xAD}, {0xA2, 0xB3}, {0xA3, 0xBA},
        {0xA4, 0xB1}, {0xD2, 0x8A}, {0xD3, 0x8B}, {0xD4, 0x88}};
    for (const auto& pair : cp850)
        table[pair[0]] = pair[1];
    return table;
}

constexpr std::array<unsigned char, 256> conversion = makeConversionTable();

// Whether the `count` bytes after position i exist and are all continuation bytes.
bool continuationsFollow(const std::string& text, std::size_t i, std::size_t count) {
    if (i + count >= text.size())
        return false;
    for (std::size_t j = 1; j <= count; ++j)
        if (!isContinuation(static_cast<unsigned char>(text[i + j])))
            return false;
    return true;
}

// What the rules make of the bytes at position i: either `length` bytes kept as they are, or
// (length 1, `replacement` non-zero) one byte replaced by 0xC3 followed by `replacement`.
// Conversions never change the bytes that later rules look at, so one scan over the original
// text decides every step.
struct Step {
    std::size_t length;
    unsigned char replacement;
};

Step stepAt(const std::string& text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0xC2 && c <= 0xDF && continuationsFollow(text, i, 1))
        return {2, 0};
    if (c >= 0xE0 && c <= 0xEF && continuationsFollow(text, i, 2))
        return {3, 0};
    // A four-byte sequence (U+10000 and up) is a character like the shorter ones.
    if (c >= 0xF0 && c <= 0xF4 && continuationsFollow(text, i, 3))
        return {4, 0};
    // A lone 0xC3 keeps itself and the byte after it, which is never converted.
    if (c == 0xC3)
        return {i + 1 < text.size() ? std::size_t{2} : std::size_t{1}, 0};
    return {1, conversion[c]};
}

// The length of the longest prefix of `text` that is ASCII, found eight bytes at a time.
std::size_t asciiPrefix(const std::string& text) {
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if ((word & highBits) != 0)
            break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

} // namespace

void forceUtf8String(std::string& text) {
    // Text that is all ASCII, the common case, has nothing to convert; the rules step over its
    // bytes one by one, so the scan can start at the first other byte.
    const std::size_t start = asciiPrefix(text);
    std::size_t conversions = 0;
    for (std::size_t i = start; i < text.size();) {
        const Step step = stepAt(text, i);
        conversions += step.replacement != 0;
        i += step.length;
    }
    if (conversions == 0)
        return;
    std::string result;
    result.reserve(text.size() + conversions);
    result.append(text, 0, start);
    for (std::size_t i = start; i < text.size();) {
        const Step step = stepAt(text, i);
        if (step.replacement != 0) {
            result += static_cast<char>(0xC3);
            result += static_cast<char>(step.replacement);
        } else {
            result.append(text, i, step.length);
        }
        i += step.length;
    }
    text = std::move(result);
}

} // namespace importbibtex
