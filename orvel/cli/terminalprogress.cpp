// The progress bar on standard error.
#include "terminalprogress.h"

#include <algorithm>
#include <string>
#include <unistd.h>

namespace orv::cli {

namespace {
constexpr int kBarWidth = 30;
constexpr std::size_t kCommentWidth = 40;
} // namespace

TerminalProgress::~TerminalProgress() {
    finish();
}

orv::ProgressState TerminalProgress::progress(int step, int maxStep) {
    if (draw_ && maxStep > 0) {
        const long long clamped = std::max(0, std::min(step, maxStep));
        const int percent = int(clamped * 100 / maxStep);
        if (percent != percent_) {
            percent_ = percent;
            redraw();
        }
    }
    return PluginProgress::progress(step, maxStep);
}

void TerminalProgress::setComment(const std::string& comment) {
    PluginProgress::setComment(comment);
    if (draw_ && percent_ >= 0)
        redraw();
}

void TerminalProgress::redraw() {
    const int filled = percent_ * kBarWidth / 100;
    std::string comment = getComment().substr(0, kCommentWidth);
    out_ << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, ' ') << "] "
         << (percent_ < 10    ? "  "
             : percent_ < 100 ? " "
                              : "")
         << percent_ << "% " << comment << "\033[K" << std::flush;
    shown_ = true;
}

void TerminalProgress::showStatus(const std::string& text) {
    if (!draw_)
        return;
    out_ << '\r' << text << "\033[K" << std::flush;
    shown_ = true;
    percent_ = -1;
}

void TerminalProgress::finish() {
    if (shown_)
        out_ << "\r\033[K" << std::flush;
    shown_ = false;
    percent_ = -1;
}

bool stderrIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

} // namespace orv::cli
