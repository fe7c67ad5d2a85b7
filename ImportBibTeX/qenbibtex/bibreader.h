// The reading driver behind File::readFromFile: sets up the two lexers, the token-stream
// selector and the top-level parser on one input, runs them and translates their errors.
#pragma once

#include <istream>
#include <string>

namespace qenbib {

class File;

/// Reads the .bib text of `input` into `file`, naming it `name` in messages and warnings.
/// `level & 3` is the quote compliance. Throws parsing_error and nothing else; what was read
/// before an error stays in `file`.
void readBibStream(File& file, std::istream& input, const std::string& name, int level);

} // namespace qenbib
