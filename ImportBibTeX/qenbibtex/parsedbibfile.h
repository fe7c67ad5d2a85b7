// The context shared by the lexers and parsers of one read of a .bib file: the File being
// filled, the token-stream selector, the quote compliance level, the gathered comment text and
// the warnings.
#pragma once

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
    /// A context with an empty current comment.
    ParsedBibFile(qenbib::File* file, antlr::TokenStreamSelector* selector, Compliance compliance);
    virtual ~ParsedBibFile();

    /// Writes one line "Warning--<message>-- in <fileName>, line <line>" to standard output
    /// and flushes it.
    virtual void issueWarning(const std::string& message, const std::string& fileName,
                              unsigned line);

    void setQuoteCompliance(Compliance compliance) { quoteCompliance = compliance; }

    /// The free text gathered since the comment was last cleared.
    const std::string& currentComment() const { return currentComment_; }
    void addToCurrentComment(const std::string& text) { currentComment_ += text; }
    void clearCurrentComment() { currentComment_.clear(); }

    qenbib::File* file;                   ///< the File being filled, not owned
    antlr::TokenStreamSelector* selector; ///< switches between "file" and "cmnd", not owned
    Compliance quoteCompliance;
    /// The bytes that the fields stored so far take from macros (see maxFieldMacroText).
    std::size_t fieldMacroText = 0;

private:
    std::string currentComment_;
};
