// A plain-text dump of a File, for comparing what the reader made with an expected text.
#pragma once

#include "file.h"

#include <string>

/// Every entry (type, key, line, comment, fields with their parts and joined value), the
/// macros, the preamble components and the File's comment, one item a line, with bytes outside
/// printable ASCII escaped.
std::string dumpFile(const qenbib::File& file);

/// `text` in double quotes with \n, \r, \t, \", \\ and other non-printable bytes escaped.
std::string quoted(const std::string& text);
