// Author labels, identity keys, initials and the accent fold of keys.
#include "identity.h"

#include "utf8.h"

#include <algorithm>

namespace importbibtex {
namespace {

bool isContinuation(unsigned char c) {
    return c >= 0x80 && c <= 0xBF;
}

// The plain letter of the lower-case letter whose UTF-8 form is 0xC3 followed by
// 0xA0 + index; 0 for the letters that stay (æ ç ð ñ ÷ þ).
constexpr char foldTable[32 + 1] = "aaaaaa\0\0eeeeiiii\0\0ooooo\0ouuuuy\0y";

} // namespace

void writeJoined(std::string& text, const std::vector<std::string>& words) {
    text.clear();
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i != 0)
            text += ' ';
        text += words[i];
    }
}

void writeLabelText(std::string& text, const std::vector<std::string>& firstNames,
                    std::string_view lastNames) {
    writeJoined(text, firstNames);
    text += ' ';
    text += lastNames;
}

void writeAuthorLabel(std::string& label, const std::vector<std::string>& firstNames,
                      std::string_view lastNames) {
    writeLabelText(label, firstNames, lastNames);
    forceUtf8String(label);
}

std::string authorLabel(const std::vector<std::string>& firstNames, std::string_view lastNames) {
    std::string label;
    writeAuthorLabel(label, firstNames, lastNames);
    return label;
}

std::string_view initialOf(std::string_view name) {
    if (name.empty())
        return {};
    const auto lead = static_cast<unsigned char>(name[0]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length > name.size())
        return name.substr(0, 1);
    for (std::size_t i = 1; i < length; ++i)
        if (!isContinuation(static_cast<unsigned char>(name[i])))
            return name.substr(0, 1);
    return name.substr(0, length);
}

void writeIdentityKey(std::string& key, const std::vector<std::string>& firstNames,
                      std::string_view lastNames, bool member) {
    const std::size_t used =
        member ? std::min<std::size_t>(firstNames.size(), 1) : firstNames.size();
    key.clear();
    bool any = false;
    for (std::size_t i = 0; i < used; ++i) {
        const std::string_view initial = initialOf(firstNames[i]);
        if (initial.empty())
            continue;
        if (any)
            key += ' ';
        key += initial;
        key += '.';
        any = true;
    }
    key += ' ';
    key += lastNames;
    foldVowels(key);
}

std::string identityKey(const std::vector<std::string>& firstNames, std::string_view lastNames,
                        bool member) {
    std::string key;
    writeIdentityKey(key, firstNames, lastNames, member);
    return key;
}

void foldVowels(std::string& text) {
    // Bytes before the first 0xC3 stay where they are.
    const std::size_t first = text.find('\xC3');
    if (first == std::string::npos)
        return;
    std::size_t out = first;
    for (std::size_t p = first; p < text.size(); ++p) {
        const auto c = static_cast<unsigned char>(text[p]);
        const auto next = p + 1 < text.size() ? static_cast<unsigned char>(text[p + 1]) : 0;
        if (c == 0xC3 && next >= 0xA0 && next <= 0xBF && foldTable[next - 0xA0] != 0) {
            text[out++] = foldTable[next - 0xA0];
            ++p;
        } else {
            text[out++] = text[p];
        }
    }
    text.resize(out);
}

} // namespace importbibtex
