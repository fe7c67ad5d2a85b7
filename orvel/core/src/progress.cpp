// The base progress object: keeps state, phase, comment and error text, draws nothing.
#include <orvel/progress.h>

#include <algorithm>

namespace orv {

PluginProgress::~PluginProgress() = default;

void PluginProgress::setPhase(const ProgressPhase& phase) {
    phase_ = phase;
}

ProgressState PluginProgress::progress(int, int) {
    return state_;
}

ProgressState PluginProgress::progressCount(std::uint64_t done, std::uint64_t total) {
    if (total == 0)
        return progress(0, 0);
    // Thousandths of the share done; the product cannot overflow for any real count.
    const std::uint64_t share = std::min(done, total) * 1000 / total;
    return progress(static_cast<int>(share), 1000);
}

void PluginProgress::setComment(const std::string& comment) {
    comment_ = comment;
}

void PluginProgress::setError(const std::string& error) {
    error_ = error;
}

} // namespace orv
