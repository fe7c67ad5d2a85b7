// The reading driver behind File::readFromFile: sets up the two lexers, the token-stream
// selector and the top-level parser on one input, runs them and translates their errors.
#pragma once

#include "diagnostics.h"

#include <istream>
#include <string>

namespace qenbib {

class File;

/// Reads the .bib text of `input` into `file`, naming it `name` in messages and warnings, which
/// go to `diagnostics`. `level & 3` is the quote compliance. Throws parsing_error and nothing
/// else; what was read before an error stays in `file`.
void readBibStream(File& file, std::istream& input, const std::string& name, int level,
                   DiagnosticSink& diagnostics);
/// The same with a PrintingSink: warnings on standard output.
void readBibStream(File& file, std::istream& input, const std::string& name, int level);

/// The same, going on after each syntax error, which goes to `diagnostics` with the warnings.
/// Throws parsing_error for a read error of `input`; any other failure (std::bad_alloc, an
/// exception of the sink) propagates as it is.
void readBibStreamOn(File& file, std::istream& input, const std::string& name, int level,
                     DiagnosticSink& diagnostics);

} // namespace qenbib
