// Where the import's diagnostics go: errors as one line each on the host's error stream, and
// every diagnostic counted in the host's notes.
#pragma once

#include <diagnostics.h>

#include <cstddef>
#include <string>
#include <vector>

namespace orv {
class PluginProgress;
}

namespace importbibtex {

/// The kinds of note that the import gives the host (orv::PluginProgress::notes()).
inline constexpr const char* skippedCommandsNote = "commands skipped after a syntax error";
inline constexpr const char* cutEntriesNote = "entries cut short by an author list";
inline constexpr const char* repeatedEntriesNote = "entries left out for a key already used";

/// The sink of one import of the file `path`. A syntax error (one skipped command) and an author
/// list error (an entry cut short) each write the line
/// "BibTeX file parsing error: PLACE: MESSAGE" on orv::error(), where PLACE is the file (`path`
/// when the diagnostic names none), line and column of qenbib::placed() and the message has its
/// line ends written as \n and \r; each is an error note of kind skippedCommandsNote or
/// cutEntriesNote with PLACE: MESSAGE as its example. A repeated entry writes no line: it is a
/// warning note of kind repeatedEntriesNote with the example PLACE: MESSAGE (the first entry
/// with the key is imported whole, as documented, so nothing of the data is lost). A warning is a
/// warning note of its qenbib::kindName() with PLACE: MESSAGE as its example. Without a progress
/// object only the lines are written.
class ImportDiagnostics : public qenbib::DiagnosticSink {
public:
    ImportDiagnostics(std::string path, orv::PluginProgress* progress)
        : path_(std::move(path)), progress_(progress) {}
    void report(const qenbib::Diagnostic& diagnostic) override;
    /// Counts `count` repeated entries more, without examples.
    void countRepeatedEntries(std::size_t count);

private:
    std::string path_;
    orv::PluginProgress* progress_;
};

/// A sink that holds what it is given until release() hands it on to `target` in the same
/// order: the graph is built while the file is read, and its diagnostics follow the reader's as
/// they did when the whole file was read first. Past the examples that the host keeps, a
/// repeated entry is held as a count, so that a file of copies holds no line per copy.
class HeldDiagnostics : public qenbib::DiagnosticSink {
public:
    explicit HeldDiagnostics(ImportDiagnostics& target) : target_(target) {}
    void report(const qenbib::Diagnostic& diagnostic) override;
    /// Hands on what was held, and holds nothing more.
    void release();

private:
    ImportDiagnostics& target_;
    std::vector<qenbib::Diagnostic> held_;
    std::size_t repeated_ = 0;     // repeated entries held in full
    std::size_t moreRepeated_ = 0; // and counted only
};

/// "PLACE: MESSAGE" for `diagnostic` as qenbib::placed() gives it, the file being `path` when the
/// diagnostic names none, with each line feed and carriage return written as \n and \r, so that
/// the text stays on one line.
std::string placedLine(const qenbib::Diagnostic& diagnostic, const std::string& path);

} // namespace importbibtex
