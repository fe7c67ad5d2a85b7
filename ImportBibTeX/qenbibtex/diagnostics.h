// Diagnostics of a read: the errors and warnings the reader finds, handed one by one to a sink
// that the caller chooses.
#pragma once

#include <cstdint>
#include <string>

namespace qenbib {

/// How much a diagnostic weighs. An error cost something of the bibliography (a command that
/// was skipped, an entry cut short); a warning did not.
enum class Severity { Error, Warning };

/// What a diagnostic is about. The names given by kindName() are stable: callers may count and
/// group diagnostics by them.
enum class DiagnosticKind {
    SyntaxError,    ///< "syntax error": a command that does not follow the grammar
    RepeatedField,  ///< "repeated field": a field given twice in an entry; the first one is kept
    UndefinedMacro, ///< "undefined macro": a macro used before any definition; it expands to ""
    Quote,          ///< "quote": an escaped double quote inside a double-quoted value
    AuthorList,     ///< "author list": a person of an author list with more than two commas
    RepeatedEntry,  ///< "repeated entry": an entry whose key an earlier entry already has
    Other           ///< "warning": any other warning
};

/// The stable name of `kind`, as listed with DiagnosticKind.
const char* kindName(DiagnosticKind kind);

/// One error or warning and its place. `line` and `column` count from 1; 0 means not known
/// (column 0 with a line: only the line is known). `file` is the name the read was given, empty
/// when the diagnostic is not about a place in a file. `message` is one sentence without the
/// place, as the reader's errors and warnings always read ("expecting RBRACE, found ','",
/// "multiple field title in k -> extra ignored").
struct Diagnostic {
    Severity severity = Severity::Error;
    DiagnosticKind kind = DiagnosticKind::Other;
    std::string file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::string message;
};

/// "FILE:LINE:COLUMN: MESSAGE" for `diagnostic`, the way compilers and the strict read's errors
/// place a message: the column is left out when it is 0, the line and column when the line is
/// 0, and the file too when it is empty.
std::string placed(const Diagnostic& diagnostic);

/// Where the diagnostics of a read go. report() is called once per diagnostic, in the order of
/// the file, while the read runs; it may throw, and the exception then ends the read.
class DiagnosticSink {
public:
    virtual ~DiagnosticSink();
    virtual void report(const Diagnostic& diagnostic) = 0;
};

/// The sink of a read that prints: each warning as the line
/// "Warning--MESSAGE-- in FILE, line LINE" on standard output, flushed (the form BibTeX's own
/// warnings take), and each error as the line placed(error) on standard error.
class PrintingSink : public DiagnosticSink {
public:
    void report(const Diagnostic& diagnostic) override;
};

} // namespace qenbib
