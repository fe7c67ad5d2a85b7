// The shared context of one read of a .bib file, and its warnings handed to the sink.
#include "parsedbibfile.h"

ParsedBibFile::ParsedBibFile(qenbib::File* file, antlr::TokenStreamSelector* selector,
                             Compliance compliance, qenbib::DiagnosticSink& diagnostics,
                             bool readOn)
    : file(file), selector(selector), quoteCompliance(compliance), diagnostics(diagnostics),
      readOn(readOn) {}

ParsedBibFile::~ParsedBibFile() = default;

void ParsedBibFile::issueWarning(qenbib::DiagnosticKind kind, const std::string& message,
                                 const std::string& fileName, unsigned line) {
    diagnostics.report({qenbib::Severity::Warning, kind, fileName, line, 0, message});
}
