// The context shared by the lexers and parsers of one read of a .bib file: the File being
// filled, the token-stream selector, the quote compliance level, the gathered comment text and
// the sink of its diagnostics.
#pragma once

#include "diagnostics.h"

#include <cstddef>
#include <string>

namespace antlr {
class TokenStreamSelector;
}
namespace qenbib {
class File;
}

/// How the reader treats an escaped double quote inside a double-quoted value. Any value other
/// than Strict and Warn behaves like Lax.
enum Compliance {
    Strict = 0, ///< a parsing_error ends the read
    Warn = 1,   ///< a warning is printed and the value is accepted
    Lax = 2     ///< accepted silently
};

/// The shared context of one read. The lexers and parsers use its members directly.
class ParsedBibFile {
public:
    /// A context with an empty current comment whose diagnostics go to `diagnostics`, which
    /// must outlive it. With `readOn`, a syntax error inside a command goes to `diagnostics` and
    /// the read goes on at the next '@'; without, it ends the read.
    ParsedBibFile(qenbib::File* file, antlr::TokenStreamSelector* selector, Compliance compliance,
                  qenbib::DiagnosticSink& diagnostics, bool readOn = false);
    /// The same, stopping at the first syntax error, with a PrintingSink of its own.
    ParsedBibFile(qenbib::File* file, antlr::TokenStreamSelector* selector, Compliance compliance)
        : ParsedBibFile(file, selector, compliance, printing_) {}
    virtual ~ParsedBibFile();

    /// Hands the warning of `kind` with `message`, at `line` of `fileName`, to the sink.
    void issueWarning(qenbib::DiagnosticKind kind, const std::string& message,
                      const std::string& fileName, unsigned line);
    /// The same, of kind Other.
    void issueWarning(const std::string& message, const std::string& fileName, unsigned line) {
        issueWarning(qenbib::DiagnosticKind::Other, message, fileName, line);
    }

    void setQuoteCompliance(Compliance compliance) { quoteCompliance = compliance; }

    /// The free text gathered since the comment was last cleared.
    const std::string& currentComment() const { return currentComment_; }
    void addToCurrentComment(const std::string& text) { currentComment_ += text; }
    void clearCurrentComment() { currentComment_.clear(); }

    qenbib::File* file;                   ///< the File being filled, not owned
    antlr::TokenStreamSelector* selector; ///< switches between "file" and "cmnd", not owned
    Compliance quoteCompliance;
    qenbib::DiagnosticSink& diagnostics;
    const bool readOn; ///< whether the read goes on after a syntax error
    /// The bytes that the fields stored so far take from macros (see maxFieldMacroText).
    std::size_t fieldMacroText = 0;

private:
    std::string currentComment_;
    qenbib::PrintingSink printing_;
};
