// Progress reporting between a running plug-in and the host: named phases measured in steps,
// bytes or counted items, a comment, an error text, counted notes.
#pragma once

#include <orvel/notes.h>

#include <cstdint>
#include <string>
#include <utility>

namespace orv {

/// What a running plug-in should do next.
enum ProgressState {
    ORV_CONTINUE, ///< go on
    ORV_CANCEL,   ///< stop and discard the result
    ORV_STOP      ///< stop early and keep what was computed
};

/// What the counts of a phase measure, so that a host can show them for what they are.
enum class ProgressUnit {
    Steps, ///< steps of the work: only the share done means something
    Bytes, ///< bytes, shown as sizes ("3.1 MB of 6.9 MB")
    Items, ///< things counted, which ProgressPhase::items names ("900 of 2,000 entries")
};

/// A phase of the work: what the progress reports that follow measure.
struct ProgressPhase {
    ProgressPhase() = default;
    ProgressPhase(std::string label, ProgressUnit unit = ProgressUnit::Steps,
                  std::string items = {})
        : label(std::move(label)), unit(unit), items(std::move(items)) {}

    /// What is being done, as a host shows it before the bar: "Reading refs.bib", "Laying out".
    std::string label;
    ProgressUnit unit = ProgressUnit::Steps;
    /// With ProgressUnit::Items, what is counted, in the plural: "entries".
    std::string items;
};

/// The progress object a plug-in reports to. This base keeps the state, the phase, the comment
/// and the error text and draws nothing; a host derives from it to show progress.
class PluginProgress {
public:
    virtual ~PluginProgress();

    /// Starts the phase `phase`: the reports that follow measure it, until the next one starts.
    /// A host shows each phase labelled, on a line of its own.
    virtual void setPhase(const ProgressPhase& phase);
    /// The current phase; its label is empty until a phase is set.
    const ProgressPhase& getPhase() const { return phase_; }

    /// Reports that `step` of `maxStep` steps are done; returns what the plug-in should do next.
    virtual ProgressState progress(int step, int maxStep);
    /// Reports that `done` of `total` units of the current phase are done, for counts that may
    /// exceed an int (the bytes of a large file); returns what the plug-in should do next. The
    /// base passes the share done on to progress(int, int), in thousandths.
    virtual ProgressState progressCount(std::uint64_t done, std::uint64_t total);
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
    ProgressPhase phase_;
    std::string comment_;
    std::string error_;
    Notes notes_;
};

} // namespace orv
