// The base progress object: keeps state, comment and error text, draws nothing.
#include <orvel/progress.h>

namespace orv {

PluginProgress::~PluginProgress() = default;

ProgressState PluginProgress::progress(int, int) {
    return state_;
}

void PluginProgress::setComment(const std::string& comment) {
    comment_ = comment;
}

void PluginProgress::setError(const std::string& error) {
    error_ = error;
}

} // namespace orv
