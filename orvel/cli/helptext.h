// Turning the HTML help texts of plug-in parameters into readable plain text.
#pragma once

#include <string>

namespace orv::cli {

/// The readable text of `html`: the document head, style sheets and scripts are dropped, tags
/// are removed, paragraphs, line breaks and table rows start new lines, the cells of a row are
/// joined by ": ", entities are decoded and blanks are collapsed. Lines longer than `width` are
/// wrapped, continuing under the start of their text. The result has no trailing newline.
std::string htmlToText(const std::string& html, std::size_t width = 76);

/// `text` with each of its lines wrapped at blanks to stay within `width` where a word allows;
/// the continuations of a line start under its first non-blank character.
std::string wrapLines(const std::string& text, std::size_t width);

} // namespace orv::cli
