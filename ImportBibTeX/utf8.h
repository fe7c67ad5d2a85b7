// forceUtf8String: makes name and field text from a .bib file UTF-8 before it reaches the graph.
#pragma once

#include <string>

namespace importbibtex {

/// Rewrites `text` in place so that it is UTF-8: well-formed two-, three- and four-byte UTF-8
/// sequences stay as they are, and the single bytes of 60 accented Latin letters (from
/// ISO-8859-1 or from code page 850) become their two-byte UTF-8 form. Every other byte stays.
/// Applying it to its own result changes nothing. Never fails.
void forceUtf8String(std::string& text);

} // namespace importbibtex
