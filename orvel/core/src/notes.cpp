// Counting the notes of a run by level and kind.
#include <orvel/notes.h>

namespace orv {

// The kinds of a run are few: a linear search finds them.
NoteCount& Notes::countOf(NoteLevel level, const std::string& kind) {
    for (NoteCount& count : counts_)
        if (count.level == level && count.kind == kind)
            return count;
    counts_.push_back({level, kind, 0, {}});
    return counts_.back();
}

void Notes::add(NoteLevel level, const std::string& kind, const std::string& example,
                std::size_t keep) {
    NoteCount& count = countOf(level, kind);
    ++count.count;
    if (!example.empty() && count.examples.size() < keep)
        count.examples.push_back(example);
}

std::size_t Notes::total(NoteLevel level) const {
    std::size_t sum = 0;
    for (const NoteCount& count : counts_)
        if (count.level == level)
            sum += count.count;
    return sum;
}

} // namespace orv
