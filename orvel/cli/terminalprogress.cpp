// The progress display on standard error: one labelled line per phase, redrawn in place.
#include "terminalprogress.h"

#include <orvel/counts.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace orv::cli {

namespace {
constexpr int kBarWidth = 30;
constexpr std::size_t kLabelWidth = 40;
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

// `label` in at most `columns` code points: when longer, its start and its end with "..."
// between them, since the end of a label often names the file.
std::string shortened(const std::string& label, std::size_t columns) {
    std::vector<std::size_t> starts; // of the code points
    for (std::size_t i = 0; i < label.size(); ++i)
        if ((static_cast<unsigned char>(label[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    if (starts.size() <= columns)
        return label;
    const std::size_t head = (columns - 3) / 2, tail = columns - 3 - head;
    return label.substr(0, starts[head]) + "..." + label.substr(starts[starts.size() - tail]);
}

// The width of the terminal on standard error, 0 when it is not known.
std::size_t terminalColumns() {
    winsize size{};
    return ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

// "[=====>    ]": the share done of a bar, an arrow at its head until it is full.
std::string bar(int percent) {
    const int filled = percent * kBarWidth / 100;
    std::string text = "[" + std::string(filled, '=');
    if (filled < kBarWidth)
        text += '>' + std::string(kBarWidth - filled - 1, ' ');
    return text + "]";
}
} // namespace

std::string sizeText(std::uint64_t bytes) {
    if (bytes < 1000)
        return std::to_string(bytes) + " B";
    const char* const units[] = {"kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1000;
    std::size_t unit = 0;
    // 999.95 kB and more would round to "1000.0 kB": the next unit then.
    while (value >= 999.95 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

TerminalProgress::~TerminalProgress() {
    finish();
}

void TerminalProgress::setPhase(const orv::ProgressPhase& phase) {
    PluginProgress::setPhase(phase);
    percent_ = -1;
    done_ = total_ = 0;
    if (draw_)
        redraw();
}

orv::ProgressState TerminalProgress::progress(int step, int maxStep) {
    if (maxStep > 0)
        show(static_cast<std::uint64_t>(std::max(step, 0)), static_cast<std::uint64_t>(maxStep));
    return PluginProgress::progress(step, maxStep);
}

orv::ProgressState TerminalProgress::progressCount(std::uint64_t done, std::uint64_t total) {
    if (total > 0)
        show(done, total);
    return state();
}

void TerminalProgress::show(std::uint64_t done, std::uint64_t total) {
    if (!draw_)
        return;
    done = std::min(done, total);
    const int percent = static_cast<int>(static_cast<double>(done) * 100 / total);
    // A line shows the share done, redrawn when it moves by a percent; counts of bytes or items
    // are shown too and move in between, redrawn some twenty times a second at most.
    const auto now = std::chrono::steady_clock::now();
    const bool counted = getPhase().unit != orv::ProgressUnit::Steps;
    if (percent != percent_ ||
        (counted && done != done_ && now - drawnAt_ >= std::chrono::milliseconds(50))) {
        percent_ = percent;
        done_ = done;
        total_ = total;
        drawnAt_ = now;
        redraw();
    }
}

void TerminalProgress::setComment(const std::string& comment) {
    PluginProgress::setComment(comment);
    if (draw_ && shown_)
        redraw();
}

void TerminalProgress::redraw() {
    const orv::ProgressPhase& phase = getPhase();
    std::string line = shortened(phase.label, kLabelWidth);
    if (percent_ < 0) {
        line += line.empty() ? "..." : " ...";
    } else {
        if (!line.empty())
            line += "  ";
        const std::string percent = std::to_string(percent_);
        line += bar(percent_) + " " + std::string(3 - percent.size(), ' ') + percent + " %";
        if (phase.unit == orv::ProgressUnit::Bytes)
            line += "  " + sizeText(done_) + " of " + sizeText(total_);
        else if (phase.unit == orv::ProgressUnit::Items)
            line += "  " + orv::groupedNumber(done_) + " of " + orv::groupedNumber(total_) +
                    (phase.items.empty() ? "" : " " + phase.items);
    }
    if (!getComment().empty())
        line += "  " + fitted(getComment(), kCommentWidth + 1);
    out_ << '\r' << fitted(line, columns_ != 0 ? columns_ : terminalColumns()) << "\033[K"
         << std::flush;
    shown_ = true;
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
