// The encodings of .bib files that are not 8-bit text: UTF-16, recognised and transcoded to
// UTF-8 before the reader sees them.
#pragma once

#include <string>
#include <string_view>

namespace qenbib {

/// The byte order of a UTF-16 text, or None for 8-bit text.
enum class Utf16 { None, LittleEndian, BigEndian };

/// The form of a file whose first bytes are `prefix` (up to a few hundred): UTF-16 when it
/// starts with a byte-order mark (FF FE little-endian, FE FF big-endian), or when, without one,
/// its first two bytes or more hold a NUL in every other byte and none in between (ASCII text
/// in UTF-16: "@\0m\0" little-endian, "\0@\0m" big-endian). None otherwise: UTF-8 and the
/// 8-bit encodings are read as they are.
Utf16 utf16FormOf(std::string_view prefix);

/// The name of `form`, as messages give it: "UTF-16LE" or "UTF-16BE".
const char* utf16Name(Utf16 form);

/// `bytes`, UTF-16 text of byte order `form` (not None), as UTF-8, with a leading byte-order
/// mark dropped. Throws parsing_error, naming `name`, the encoding and the offset of the first
/// byte that does not decode (an unpaired surrogate, an odd last byte).
std::string utf8FromUtf16(std::string_view bytes, Utf16 form, const std::string& name);

} // namespace qenbib
