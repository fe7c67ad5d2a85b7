// Counted notes of a running plug-in: what it left out or warns about, by level and kind, for
// the host to show as counts with a few examples instead of one line each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

/// How much a note weighs. An error means that the plug-in's result lacks part of its input
/// (something was skipped or left out); a warning, that the result is complete but the input
/// was doubtful; an information, neither.
enum class NoteLevel { Info, Warning, Error };

/// One kind of note and how often it was made.
struct NoteCount {
    NoteLevel level = NoteLevel::Info;
    std::string kind;                  ///< what it is about, e.g. "repeated field"
    std::size_t count = 0;             ///< how many notes of this level and kind were made
    std::vector<std::string> examples; ///< the first examples given, as many as add() keeps
};

/// The notes of a run, counted by level and kind. A plug-in that meets the same thing a million
/// times leaves one count and a few examples.
class Notes {
public:
    static constexpr std::size_t maxExamples = 3;
    /// For add(): every example of the kind is kept, for notes that each name something the
    /// user must see, and are few.
    static constexpr std::size_t allExamples = SIZE_MAX;

    /// Counts one note of `kind` at `level`; `example` (one line, such as "refs.bib:12: ...")
    /// is kept when fewer than `keep` were kept for them, and an empty one never is.
    void add(NoteLevel level, const std::string& kind, const std::string& example = {},
             std::size_t keep = maxExamples);

    /// The counts, each level and kind once, in the order of their first note.
    const std::vector<NoteCount>& counts() const { return counts_; }
    /// The number of notes of `level`.
    std::size_t total(NoteLevel level) const;
    bool empty() const { return counts_.empty(); }

private:
    NoteCount& countOf(NoteLevel level, const std::string& kind);

    std::vector<NoteCount> counts_;
};

} // namespace orv
