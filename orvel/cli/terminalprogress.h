// The command's progress display: a labelled line for each phase on a terminal, silence
// elsewhere.
#pragma once

#include <orvel/progress.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace orv::cli {

/// A PluginProgress that shows the current phase on one line of `out` when `draw` is true (the
/// command passes whether standard error is a terminal), and draws nothing otherwise. A phase
/// shows its label at once ("Writing map.svg ..."), and once it reports, a bar with the share
/// done and its counts: "Reading refs.bib  [=====>    ]  45 %  3.1 MB of 6.9 MB". The line is
/// redrawn in place and erased when the next phase starts or on finish(), so that later output
/// starts on a clean line; it is cut to the width of the terminal.
class TerminalProgress : public orv::PluginProgress {
public:
    /// `columns` is the width to cut the line to; 0 asks the terminal of standard error at each
    /// redraw.
    TerminalProgress(std::ostream& out, bool draw, std::size_t columns = 0)
        : out_(out), draw_(draw), columns_(columns) {}
    ~TerminalProgress() override;

    void setPhase(const orv::ProgressPhase& phase) override;
    orv::ProgressState progress(int step, int maxStep) override;
    orv::ProgressState progressCount(std::uint64_t done, std::uint64_t total) override;
    void setComment(const std::string& comment) override;
    /// Erases the line, if one is shown, so that later output starts on a clean line.
    void finish();

private:
    void show(std::uint64_t done, std::uint64_t total);
    void redraw();

    std::ostream& out_;
    bool draw_;
    std::size_t columns_;
    bool shown_ = false;
    int percent_ = -1; // -1: the phase has not reported yet
    std::uint64_t done_ = 0, total_ = 0;
    std::chrono::steady_clock::time_point drawnAt_;
};

/// `bytes` as a size a reader takes in at a glance: "512 B", "3.1 kB", "44.5 MB", "1.2 GB".
std::string sizeText(std::uint64_t bytes);

/// True when standard error is a terminal.
bool stderrIsTerminal();

} // namespace orv::cli
