// The progress bar on standard error.
#include "terminalprogress.h"

#include <algorithm>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace orv::cli {

namespace {
constexpr int kBarWidth = 30;
constexpr std::size_t kCommentWidth = 40;

// `line` cut to fit one line of a terminal of `columns` columns (0: of unknown width), leaving
// the last column free: a line that wrapped could not be redrawn in place. UTF-8 sequences stay
// whole.
std::string fitted(const std::string& line, std::size_t columns) {
    if (columns < 2)
        return line;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 && shown++ == columns - 1)
            return line.substr(0, i);
    return line;
}

// The width of the terminal on standard error, 0 when it is not known.
std::size_t terminalColumns() {
    winsize size{};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}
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
    const std::string comment = fitted(getComment(), kCommentWidth + 1);
    const std::string bar = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') +
                            "] " +
                            (percent_ < 10    ? "  "
                             : percent_ < 100 ? " "
                                              : "") +
                            std::to_string(percent_) + "% " + comment;
    out_ << '\r' << fitted(bar, terminalColumns()) << "\033[K" << std::flush;
    shown_ = true;
}

void TerminalProgress::showStatus(const std::string& text) {
    if (!draw_)
        return;
    out_ << '\r' << fitted(text, terminalColumns()) << "\033[K" << std::flush;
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
