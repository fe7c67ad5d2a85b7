// The import's diagnostics: error lines on the host's error stream, and notes for the host.
#include "importdiagnostics.h"

#include <orvel/error.h>
#include <orvel/progress.h>

namespace importbibtex {

// Turns each parser diagnostic into one line of text and routes it by kind and severity: errors go
// to the error stream, and the notes are filled when a progress object exists. A holding sink can
// stand in front, storing diagnostics until its release replays them into the real sink, which
// does the formatting.
std::string placedLine(const qenbib::Diagnostic& diagnostic, const std::string& path) {
    qenbib::Diagnostic located = diagnostic;
    if (located.file.empty())
        located.file = path;
    std::string line;
    for (char c : qenbib::placed(located)) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    return line;
}

void ImportDiagnostics::report(const qenbib::Diagnostic& diagnostic) {
    using qenbib::DiagnosticKind;
    const std::string line = placedLine(diagnostic, path_);
    // Tested before severity, so a repeated entry stays off the error stream whatever severity it
    // carries.
    if (diagnostic.kind == DiagnosticKind::RepeatedEntry) {
        if (progress_ != nullptr)
            progress_->notes().add(orv::NoteLevel::Warning, repeatedEntriesNote, line);
        return;
    }
    if (diagnostic.severity == qenbib::Severity::Warning) {
        if (progress_ != nullptr)
            progress_->notes().add(orv::NoteLevel::Warning, qenbib::kindName(diagnostic.kind),
                                   line);
        return;
    }
    orv::error() << "BibTeX file parsing error: " << line << std::endl;
    if (progress_ != nullptr)
        progress_->notes().add(orv::NoteLevel::Error,
                               diagnostic.kind == DiagnosticKind::AuthorList ? cutEntriesNote
                                                                             : skippedCommandsNote,
                               line);
}

void ImportDiagnostics::countRepeatedEntries(std::size_t count) {
    if (progress_ != nullptr)
        for (; count > 0; --count)
            progress_->notes().add(orv::NoteLevel::Warning, repeatedEntriesNote);
}

void HeldDiagnostics::report(const qenbib::Diagnostic& diagnostic) {
    if (diagnostic.kind == qenbib::DiagnosticKind::RepeatedEntry) {
        // With a limit of 3, five repeated entries would leave three in held_ and moreRepeated_ at
        // 2; other kinds are held without limit.
        if (repeated_ == orv::Notes::maxExamples) {
            ++moreRepeated_;
            return;
        }
        ++repeated_;
    }
    held_.push_back(diagnostic);
}

void HeldDiagnostics::release() {
    for (const qenbib::Diagnostic& diagnostic : held_)
        target_.report(diagnostic);
    // Comes after the loop so that the repeats with example text reach the notes before the bare
    // counts.
    target_.countRepeatedEntries(moreRepeated_);
    held_.clear();
    // Without this reset a second release would count the same surplus again.
    repeated_ = moreRepeated_ = 0;
}

} // namespace importbibtex
