// Author labels, identity keys, initials and the accent fold of keys.
#include "identity.h"

#include "latex.h"
#include "utf8.h"

#include <utf8proc.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace importbibtex {
namespace {

bool isContinuation(unsigned char c) {
    return c >= 0x80 && c <= 0xBF;
}

// The plain letter of the lower-case letter whose UTF-8 form is 0xC3 followed by
// 0xA0 + index; 0 for the letters that stay (æ ç ð ñ ÷ þ).
constexpr char foldTable[32 + 1] = "aaaaaa\0\0eeeeiiii\0\0ooooo\0ouuuuy\0y";

// The Latin letters with a stroke, which Unicode does not decompose, and their base letters.
constexpr std::pair<char32_t, char> strokeLetters[] = {
    {U'\u00D8', 'O'}, {U'\u00F8', 'o'}, {U'\u0110', 'D'}, {U'\u0111', 'd'}, {U'\u0126', 'H'},
    {U'\u0127', 'h'}, {U'\u0131', 'i'}, {U'\u0141', 'L'}, {U'\u0142', 'l'}, {U'\u0166', 'T'},
    {U'\u0167', 't'}, {U'\u0180', 'b'}, {U'\u0197', 'I'}, {U'\u0268', 'i'}};

// The ASCII base letter of the character `c`, or 0 when it has none.
char baseLetter(char32_t c) {
    for (const auto& [letter, base] : strokeLetters)
        if (letter == c)
            return base;
    utf8proc_int32_t parts[8];
    const utf8proc_ssize_t count = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), parts,
                                                           8, UTF8PROC_DECOMPOSE, nullptr);
    if (count < 2 || parts[0] >= 0x80 || !std::isalpha(parts[0]))
        return 0;
    for (utf8proc_ssize_t i = 1; i < count; ++i)
        if (utf8proc_category(parts[i]) != UTF8PROC_CATEGORY_MN)
            return 0;
    return static_cast<char>(parts[0]);
}

// baseLetter of `c`, from tables made once for the Latin blocks (U+0080 to U+024F and the
// Latin Extended Additional block, U+1E00 to U+1EFF); 0 outside them.
char foldedLetter(char32_t c) {
    struct Tables {
        char latin[0x250];
        char additional[0x100];
    };
    static const Tables tables = [] {
        Tables t{};
        for (char32_t l = 0x80; l < 0x250; ++l)
            t.latin[l] = baseLetter(l);
        for (char32_t l = 0; l < 0x100; ++l)
            t.additional[l] = baseLetter(0x1E00 + l);
        return t;
    }();
    if (c < 0x250)
        return tables.latin[c];
    if (c >= 0x1E00 && c < 0x1F00)
        return tables.additional[c - 0x1E00];
    return 0;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

namespace {

// The bytes of `words` joined by single blanks.
std::size_t joinedSize(Words words) {
    std::size_t size = words.empty() ? 0 : words.size() - 1;
    for (const std::string_view word : words)
        size += word.size();
    return size;
}

// Writes `words` joined by single blanks at `out`, and returns the end.
char* putJoined(char* out, Words words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i != 0)
            *out++ = ' ';
        out = std::copy(words[i].begin(), words[i].end(), out);
    }
    return out;
}

// Views of the strings of `words`.
std::vector<std::string_view> viewsOf(const std::vector<std::string>& words) {
    return {words.begin(), words.end()};
}

} // namespace

// These writers size their text once and copy into it: names are short, and appending piece by
// piece costs more than the bytes.
void writeJoined(std::string& text, Words words) {
    text.resize(joinedSize(words));
    putJoined(text.data(), words);
}

void writeLabelText(std::string& text, Words firstNames, std::string_view lastNames) {
    text.resize(joinedSize(firstNames) + 1 + lastNames.size());
    char* out = putJoined(text.data(), firstNames);
    *out++ = ' ';
    std::copy(lastNames.begin(), lastNames.end(), out);
}

std::string authorLabel(const std::vector<std::string>& firstNames, std::string_view lastNames) {
    std::string label;
    writeLabelText(label, viewsOf(firstNames), lastNames);
    forceUtf8String(label);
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

std::string_view writeIdentityKeyInto(std::string& buffer, Words firstNames,
                                      std::string_view lastNames, bool member) {
    const std::size_t used =
        member ? std::min<std::size_t>(firstNames.size(), 1) : firstNames.size();
    // An initial takes four bytes at most, with its "." and the blank before it.
    const std::size_t most = 6 * used + 1 + lastNames.size();
    if (buffer.size() < most)
        buffer.resize(std::max(most, 2 * buffer.size()));
    char* const begin = buffer.data();
    char* out = begin;
    for (std::size_t i = 0; i < used; ++i) {
        const std::string_view initial = initialOf(firstNames[i]);
        if (initial.empty())
            continue;
        if (out != begin)
            *out++ = ' ';
        out = std::copy(initial.begin(), initial.end(), out);
        *out++ = '.';
    }
    *out++ = ' ';
    out = std::copy(lastNames.begin(), lastNames.end(), out);
    const auto size = static_cast<std::size_t>(out - begin);
    return {begin, foldVowelsIn(begin, size)};
}

void writeIdentityKey(std::string& key, Words firstNames, std::string_view lastNames, bool member) {
    key.resize(writeIdentityKeyInto(key, firstNames, lastNames, member).size());
}

std::string identityKey(const std::vector<std::string>& firstNames, std::string_view lastNames,
                        bool member) {
    std::string key;
    writeIdentityKey(key, viewsOf(firstNames), lastNames, member);
    return key;
}

void foldDiacritics(std::string& text) {
    if (isAscii(text))
        return;
    // Folding never lengthens the text: a base letter replaces a character of two or more
    // bytes, marks go, the rest stays. So the text is rewritten in place.
    std::size_t out = 0;
    bool afterFolded = false; // whether the last character was a letter folded to its base
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    for (utf8proc_ssize_t at = 0; at < size;) {
        const auto lead = bytes[at];
        if (lead < 0x80) {
            text[out++] = static_cast<char>(lead);
            afterFolded = std::isalpha(lead) != 0;
            ++at;
            continue;
        }
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(bytes + at, size - at, &c);
        if (length <= 0) {
            text[out++] = static_cast<char>(lead);
            afterFolded = false;
            ++at;
            continue;
        }
        if (const char base = foldedLetter(static_cast<char32_t>(c)); base != 0) {
            text[out++] = base;
            afterFolded = true;
        } else if (afterFolded && utf8proc_category(c) == UTF8PROC_CATEGORY_MN) {
            // a mark on the letter before, written apart
        } else {
            for (utf8proc_ssize_t i = 0; i < length; ++i)
                text[out++] = static_cast<char>(bytes[at + i]);
            afterFolded = false;
        }
        at += length;
    }
    text.resize(out);
}

namespace {

// Appends `words` to `text`, with a blank between each two and before the first when `text`
// is not empty.
void appendJoined(std::string& text, Words words) {
    for (const std::string_view word : words) {
        if (!text.empty())
            text += ' ';
        text += word;
    }
}

} // namespace

void ReadableName::decode(std::string_view text, std::string& part) {
    // ASCII text without markup, the common case, stays as it is.
    if (!mayHoldLatex(text)) {
        part.assign(text);
        return;
    }
    // Text of one word is read where it is unless it must be made UTF-8 first.
    if (!isAscii(text)) {
        if (text.data() != raw_.data())
            raw_.assign(text);
        forceUtf8String(raw_);
        text = raw_;
    }
    decodeLatex(text, part);
    // The author-list reader writes a comma inside braces as a word of its own.
    for (std::size_t at = part.find(" ,"); at != std::string::npos; at = part.find(" ,", at))
        part.erase(at, 1);
}

void ReadableName::decodeWords(Words words, std::string& part) {
    if (words.size() == 1) {
        decode(words[0], part);
    } else {
        writeJoined(raw_, words);
        decode(raw_, part);
    }
}

void ReadableName::read(const std::vector<std::string>& first, const std::vector<std::string>& von,
                        const std::vector<std::string>& last, const std::vector<std::string>& jr) {
    read(viewsOf(first), viewsOf(von), viewsOf(last), viewsOf(jr));
}

namespace {

// Whether `word` is a suffix that follows the last name: "Jr.", "Sr." and the like.
bool isSuffix(std::string_view word) {
    for (const std::string_view suffix : {"Jr.", "Jr", "Sr.", "Sr", "II", "III", "IV"})
        if (word == suffix)
            return true;
    return false;
}

// Whether `word` is a homonym number as DBLP writes it: four decimal digits.
bool isHomonymNumber(std::string_view word) {
    return word.size() == 4 &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `word` is a particle that starts a last name in one letter case or the other ("van
// der Waals", "{Van der Waals}"; "de la Fontaine", "De La Fontaine").
bool isParticle(std::string_view word) {
    static constexpr std::string_view particles[] = {
        "af", "al", "da", "das", "de",  "del", "della", "den", "der", "des", "di", "do",  "dos",
        "du", "el", "la", "le",  "les", "lo",  "ten",   "ter", "van", "von", "zu", "zum", "zur"};
    if (word.empty() || word.size() > 5)
        return false;
    char lower[5];
    for (std::size_t i = 0; i < word.size(); ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
    const std::string_view folded(lower, word.size());
    return std::find(std::begin(particles), std::end(particles), folded) != std::end(particles);
}

// Writes in lower case, in `text` from `at` on, each word but the last that is a particle.
void lowerParticles(std::string& text, std::size_t at) {
    while (at < text.size()) {
        const std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            return; // the last word is the last name itself
        if (isParticle(std::string_view(text).substr(at, end - at)))
            for (std::size_t i = at; i < end; ++i)
                text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        at = end + 1;
    }
}

} // namespace

void ReadableName::read(Words first, Words von, Words last, Words jr) {
    // A suffix or homonym number as the last word of the last names leaves them; when it is the
    // whole last name, the last first name becomes the last name.
    Words suffix;
    bool homonym = false;
    if (!last.empty() && (isHomonymNumber(last.back()) || (jr.empty() && isSuffix(last.back())))) {
        homonym = isHomonymNumber(last.back());
        if (last.size() > 1) {
            suffix = last.last(1);
            last = last.first(last.size() - 1);
        } else if (von.empty() && !first.empty()) {
            suffix = last;
            last = first.last(1);
            first = first.first(first.size() - 1);
        }
    }
    if (homonym) {
        decodeWords(suffix, homonym_);
    } else {
        homonym_.clear();
        if (!suffix.empty())
            jr = suffix;
    }
    decodeWords(first, first_);
    // The von part and the last names decode as one text, as they are printed together.
    if (von.empty()) {
        decodeWords(last, last_);
    } else {
        writeJoined(raw_, von);
        appendJoined(raw_, last);
        decode(raw_, last_);
    }
    decodeWords(jr, jr_);
}

void ReadableName::writeLabel(std::string& label) const {
    label.clear();
    for (const std::string* part : {&first_, &last_, &jr_, &homonym_}) {
        if (part->empty())
            continue;
        if (!label.empty())
            label += ' ';
        label += *part;
    }
}

void ReadableName::writeIdentityKey(std::string& key, bool member) const {
    key.clear();
    bool any = false;
    for (std::size_t at = 0; at < first_.size();) {
        std::size_t end = first_.find(' ', at);
        if (end == std::string::npos)
            end = first_.size();
        const std::string_view initial = initialOf(std::string_view(first_).substr(at, end - at));
        if (!initial.empty()) {
            if (any)
                key += ' ';
            key += initial;
            key += '.';
            any = true;
            if (member)
                break;
        }
        at = end + 1;
    }
    key += ' ';
    const std::size_t lastAt = key.size();
    key += last_;
    lowerParticles(key, lastAt);
    if (!homonym_.empty()) {
        key += ' ';
        key += homonym_;
    }
    foldDiacritics(key);
}

std::size_t ReadableName::firstLength() const {
    return static_cast<std::size_t>(std::count_if(first_.begin(), first_.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::size_t foldVowelsIn(char* text, std::size_t size) {
    // Bytes before the first 0xC3 stay where they are.
    const void* found = std::memchr(text, 0xC3, size);
    if (found == nullptr)
        return size;
    std::size_t out = static_cast<std::size_t>(static_cast<const char*>(found) - text);
    for (std::size_t p = out; p < size; ++p) {
        const auto c = static_cast<unsigned char>(text[p]);
        const auto next = p + 1 < size ? static_cast<unsigned char>(text[p + 1]) : 0;
        if (c == 0xC3 && next >= 0xA0 && next <= 0xBF && foldTable[next - 0xA0] != 0) {
            text[out++] = foldTable[next - 0xA0];
            ++p;
        } else {
            text[out++] = text[p];
        }
    }
    return out;
}

void foldVowels(std::string& text) {
    text.resize(foldVowelsIn(text.data(), text.size()));
}

} // namespace importbibtex
