// The command's progress object: a progress bar on a terminal, silence elsewhere.
#pragma once

#include <orvel/progress.h>

#include <ostream>

namespace orv::cli {

/// A PluginProgress that draws a one-line bar with the percentage and the comment on `out`
/// when `draw` is true (the command passes whether standard error is a terminal), and
/// draws nothing otherwise.
class TerminalProgress : public orv::PluginProgress {
public:
    TerminalProgress(std::ostream& out, bool draw) : out_(out), draw_(draw) {}
    ~TerminalProgress() override;

    orv::ProgressState progress(int step, int maxStep) override;
    void setComment(const std::string& comment) override;
    /// Shows `text` alone on the line (when drawing), until the next bar or finish().
    void showStatus(const std::string& text);
    /// Erases the bar, if one is shown, so that later output starts on a clean line.
    void finish();

private:
    void redraw();

    std::ostream& out_;
    bool draw_;
    bool shown_ = false;
    int percent_ = -1;
};

/// True when standard error is a terminal.
bool stderrIsTerminal();

} // namespace orv::cli
