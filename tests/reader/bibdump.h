// A plain-text dump of a File, for comparing what the reader made with an expected text.
#pragma once

#include "file.h"

#include <string>

/// Every entry (type, key, line, comment, fields with their parts and joined value), the
/// macros, the preamble components and the File's comment, one item a line, with bytes outside
/// printable ASCII escaped.
std::string dumpFile(const qenbib::File& file);
/// One entry as dumpFile writes it: what a copy of it shows, its macros expanded as its File
/// expands them for it.
std::string dumpEntry(const qenbib::FileEntry& entry);
/// What dumpFile writes after the entries: the macros, the preamble and the File's comment.
std::string dumpDefinitions(const qenbib::File& file);

/// `text` in double quotes with \n, \r, \t, \", \\ and other non-printable bytes escaped.
std::string quoted(const std::string& text);
