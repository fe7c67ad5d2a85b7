// Progress reporting between a running plug-in and the host: steps, a comment, an error text,
// counted notes.
#pragma once

#include <orvel/notes.h>

#include <string>

namespace orv {

/// What a running plug-in should do next.
enum ProgressState {
    ORV_CONTINUE, ///< go on
    ORV_CANCEL,   ///< stop and discard the result
    ORV_STOP      ///< stop early and keep what was computed
};

/// The progress object a plug-in reports to. This base keeps the state, the comment and
/// the error text and draws nothing; a host derives from it to show progress.
class PluginProgress {
public:
    virtual ~PluginProgress();

    /// Reports that `step` of `maxStep` steps are done; returns what the plug-in should do next.
    virtual ProgressState progress(int step, int maxStep);
    /// Sets a short text describing the current work.
    virtual void setComment(const std::string& comment);
    const std::string& getComment() const { return comment_; }

    /// Sets the text that explains why the plug-in failed.
    virtual void setError(const std::string& error);
    /// The error text; empty when none was set.
    const std::string& getError() const { return error_; }

    /// What the plug-in left out or warns about, counted by level and kind; the host shows them
    /// when the plug-in has ended.
    Notes& notes() { return notes_; }
    const Notes& notes() const { return notes_; }

    /// The current state: ORV_CONTINUE until cancel() or stop() is called.
    ProgressState state() const { return state_; }
    void cancel() { state_ = ORV_CANCEL; }
    void stop() { state_ = ORV_STOP; }

private:
    ProgressState state_ = ORV_CONTINUE;
    std::string comment_;
    std::string error_;
    Notes notes_;
};

} // namespace orv
