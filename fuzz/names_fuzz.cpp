// Fuzz target: the readable names. The bytes are decoded as field text (decodeLatex) and read
// as an author field (up to the first NUL) split by BibTeX's case rule, each person then
// labelled and keyed as the name style "Readable" does. Nothing may crash, and valid UTF-8 in
// gives valid UTF-8 out, in normalisation form C.
#include "fuzz_check.h"

#include "identity.h"
#include "latex.h"

#include <author.h>
#include <base.h>

#include <utf8proc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool isUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    for (utf8proc_ssize_t at = 0; at < size;) {
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(bytes + at, size - at, &c);
        if (length <= 0)
            return false;
        at += length;
    }
    return true;
}

bool isNfc(const std::string& text) {
    utf8proc_uint8_t* composed =
        utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(text.c_str()));
    const bool same = composed != nullptr && text == reinterpret_cast<const char*>(composed);
    std::free(composed);
    return same;
}

// Checks a decoded text of an input that was valid UTF-8.
void checkDecoded(const std::string& decoded, const char* what) {
    FUZZ_CHECK(isUtf8(decoded), what);
    if (decoded.find('\0') == std::string::npos)
        FUZZ_CHECK(isNfc(decoded), what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const bool valid = isUtf8(input);
    const std::string decoded = importbibtex::decodeLatex(input);
    if (valid)
        checkDecoded(decoded, "decodeLatex");

    qenbib::AuthorList authors;
    try {
        authors.readFrom(input.c_str(), qenbib::WordCase::BibTeX);
    } catch (const qenbib::parsing_error&) {
    }
    importbibtex::ReadableName name;
    std::string label, key;
    for (const qenbib::Author& author : authors) {
        name.read(author.first(), author.von(), author.last(), author.jr());
        name.writeLabel(label);
        name.writeIdentityKey(key, false);
        if (valid)
            checkDecoded(label, "label");
        FUZZ_CHECK(name.firstLength() <= name.first().size());
    }
    return 0;
}
