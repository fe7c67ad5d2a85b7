// Recognising UTF-16 by its byte-order mark or its NUL bytes, and transcoding it with iconv.
#include "encoding.h"

#include "base.h"

#include <cerrno>
#include <cstddef>
#include <iconv.h>

namespace qenbib {

Utf16 utf16FormOf(std::string_view prefix) {
    if (prefix.size() >= 2) {
        const auto first = static_cast<unsigned char>(prefix[0]);
        const auto second = static_cast<unsigned char>(prefix[1]);
        if (first == 0xFF && second == 0xFE)
            return Utf16::LittleEndian;
        if (first == 0xFE && second == 0xFF)
            return Utf16::BigEndian;
    }
    const std::size_t pairs = prefix.size() / 2;
    if (pairs == 0)
        return Utf16::None;
    std::size_t evenNuls = 0, oddNuls = 0;
    for (std::size_t i = 0; i < 2 * pairs; ++i)
        if (prefix[i] == '\0')
            ++(i % 2 == 0 ? evenNuls : oddNuls);
    // Text beyond ASCII has no NUL in some pairs; at least half of them show the order.
    if (evenNuls == 0 && 2 * oddNuls >= pairs)
        return Utf16::LittleEndian;
    if (oddNuls == 0 && 2 * evenNuls >= pairs)
        return Utf16::BigEndian;
    return Utf16::None;
}

const char* utf16Name(Utf16 form) {
    return form == Utf16::BigEndian ? "UTF-16BE" : "UTF-16LE";
}

namespace {

// An iconv descriptor, closed at the end of its scope.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

} // namespace

std::string utf8FromUtf16(std::string_view bytes, Utf16 form, const std::string& name) {
    const auto byteAt = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const bool marked =
        bytes.size() >= 2 && (form == Utf16::BigEndian ? byteAt(0) == 0xFE && byteAt(1) == 0xFF
                                                       : byteAt(0) == 0xFF && byteAt(1) == 0xFE);
    const std::size_t bom = marked ? 2 : 0;
    Converter converter("UTF-8", utf16Name(form));
    if (!converter.valid())
        throw parsing_error("Cannot read file " + name + ": no converter from " + utf16Name(form) +
                            " to UTF-8");
    std::string text;
    // A UTF-16 unit of two bytes becomes at most three bytes of UTF-8 (a surrogate pair of four
    // bytes becomes four).
    text.resize((bytes.size() - bom) / 2 * 3 + 4);
    char* in = const_cast<char*>(bytes.data()) + bom;
    std::size_t inLeft = bytes.size() - bom;
    char* out = text.data();
    std::size_t outLeft = text.size();
    if (iconv(converter.get(), &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        const int error = errno;
        const std::size_t at = static_cast<std::size_t>(in - bytes.data());
        throw parsing_error("Cannot read file " + name + ": not valid " + utf16Name(form) +
                            " text at byte " + std::to_string(at) +
                            (error == EINVAL ? " (the text ends inside a character)" : ""));
    }
    text.resize(text.size() - outLeft);
    return text;
}

} // namespace qenbib
