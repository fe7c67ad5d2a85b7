// The names of the diagnostic kinds, the placed form of a diagnostic, and the printing sink.
#include "diagnostics.h"

#include <iostream>

namespace qenbib {

// Turns diagnostics into text for callers and for the printing sink. Errors are printed through
// placed(), while warnings have their own form, which shows the line even when it is 0 and leaves
// out the column.
const char* kindName(DiagnosticKind kind) {
    switch (kind) {
    case DiagnosticKind::SyntaxError:
        return "syntax error";
    case DiagnosticKind::RepeatedField:
        return "repeated field";
    case DiagnosticKind::UndefinedMacro:
        return "undefined macro";
    case DiagnosticKind::Quote:
        return "quote";
    case DiagnosticKind::AuthorList:
        return "author list";
    case DiagnosticKind::RepeatedEntry:
        return "repeated entry";
    // Leaves the switch for the return below, which also serves a value outside the enumeration.
    case DiagnosticKind::Other:
        break;
    }
    return "warning";
}

std::string placed(const Diagnostic& diagnostic) {
    std::string text = diagnostic.file;
    if (!text.empty())
        text += ':';
    if (diagnostic.line > 0) {
        text += std::to_string(diagnostic.line);
        if (diagnostic.column > 0)
            text += ':' + std::to_string(diagnostic.column);
        text += ':';
    }
    if (!text.empty())
        text += ' ';
    return text + diagnostic.message;
}

DiagnosticSink::~DiagnosticSink() = default;

void PrintingSink::report(const Diagnostic& diagnostic) {
    if (diagnostic.severity == Severity::Warning)
        std::cout << "Warning--" << diagnostic.message << "-- in " << diagnostic.file << ", line "
                  << diagnostic.line << std::endl;
    else
        std::cerr << placed(diagnostic) << std::endl;
}

} // namespace qenbib
