// Starting the layout processes from a small process of their own, so that each one's peak
// memory is its own: Linux counts in a child's peak the peak of the process it was forked
// from, which for the driver holds every graph.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace layoutbench {

/// What became of one process.
struct Ended {
    unsigned id = 0;
    bool exited = false; ///< it exited (rather than being killed by a signal)
    int status = 0;      ///< the exit status, or the signal
    double wallSeconds = 0;
    double peakMb = 0;
};

class Launcher {
public:
    /// Forks the launcher; to be made before the caller grows.
    Launcher();
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    /// Starts `args` pinned to processor `cpu`, standard output into `stdoutPath`, with the
    /// caller's environment. Returns the process id, or -1 when it could not be started.
    pid_t start(unsigned id, const std::vector<std::string>& args, const std::string& stdoutPath,
                int cpu);
    /// Waits up to `milliseconds` for a process to end.
    std::optional<Ended> wait(int milliseconds);

private:
    std::optional<std::string> readLine(int milliseconds);

    pid_t pid_ = -1;
    int requests_ = -1, replies_ = -1;
    std::string buffer_;
};

} // namespace layoutbench
