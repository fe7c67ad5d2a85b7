// The shared context of one read of a .bib file, and its warnings on standard output.
#include "parsedbibfile.h"

#include <iostream>

ParsedBibFile::ParsedBibFile(qenbib::File* file, antlr::TokenStreamSelector* selector,
                             Compliance compliance)
    : file(file), selector(selector), quoteCompliance(compliance) {}

ParsedBibFile::~ParsedBibFile() = default;

void ParsedBibFile::issueWarning(const std::string& message, const std::string& fileName,
                                 unsigned line) {
    std::cout << "Warning--" << message << "-- in " << fileName << ", line " << line << std::endl;
}
