// The launcher: a process forked while the driver is still small reads requests from a pipe
// and starts each layout from a waiter of its own, which pins it, waits for it and sends back
// its status, wall time and peak memory.
#include "launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace layoutbench {

namespace {

void send(int fd, const std::string& line) {
    // One write of less than PIPE_BUF bytes: the lines of several waiters never mix.
    [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
}

// Empty fields between tabs are kept, while an empty line gives no fields at all.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    return fields;
}

/// Runs one request "ID CPU STDOUT ARGS..." and reports "S ID PID", then
/// "E ID EXITED STATUS SECONDS PEAK_KB".
[[noreturn]] void waiter(const std::vector<std::string>& request, int replies) {
    // The launcher's ignored SIGCHLD is inherited through fork; with it the kernel would discard
    // the layout's status and wait4 would fail.
    signal(SIGCHLD, SIG_DFL);
    const std::string& id = request[0];
    const int cpu = std::atoi(request[1].c_str());
    std::vector<char*> argv;
    for (std::size_t i = 3; i < request.size(); ++i)
        argv.push_back(const_cast<char*>(request[i].c_str()));
    argv.push_back(nullptr);
    // Taken before the fork, so the wall time includes starting the program.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Pinned before the exec, which keeps the affinity, so the program runs on `cpu` from its
        // first instruction.
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof set, &set);
        const int fd = open(request[2].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            close(fd);
        }
        close(replies);
        execvp(argv[0], argv.data());
        // Reached when execvp fails. The process id has a normal "S" line, so start() succeeds and
        // the failure arrives through wait() as exit status 127.
        _exit(127);
    }
    // Sent before waiting, so a layout's "S" line always precedes its "E" line in the pipe.
    send(replies, "S " + id + " " + std::to_string(pid) + "\n");
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) < 0) {
        send(replies, "E " + id + " 1 127 0 0\n");
        _exit(0);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool exited = WIFEXITED(status);
    std::ostringstream line;
    line.precision(17);
    // 17 digits carry a double through text unchanged. A layout killed by SIGKILL gives "E ID 0 9
    // ...", one that exits normally "E ID 1 0 ...".
    line << "E " << id << ' ' << exited << ' ' << (exited ? WEXITSTATUS(status) : WTERMSIG(status))
         << ' ' << seconds << ' ' << usage.ru_maxrss << '\n';
    send(replies, line.str());
    _exit(0);
}

[[noreturn]] void serve(int requests, int replies) {
    // Waiters are reaped by the system; each waits for its own layout.
    signal(SIGCHLD, SIG_IGN);
    FILE* in = fdopen(requests, "r");
    char* line = nullptr;
    std::size_t capacity = 0;
    ssize_t length;
    // Ends at end of file, when the driver closes its writing end.
    while (in && (length = getline(&line, &capacity, in)) > 0) {
        std::string request(line, static_cast<std::size_t>(length));
        if (!request.empty() && request.back() == '\n')
            request.pop_back();
        const std::vector<std::string> fields = splitTabs(request);
        // waiter() indexes the first three fields and needs a program name after them.
        if (fields.size() < 4)
            continue;
        const pid_t pid = fork();
        if (pid == 0) {
            fclose(in);
            waiter(fields, replies);
        }
        if (pid < 0)
            send(replies, "S " + fields[0] + " -1\n");
    }
    // _exit skips the exit handlers and stdio buffers copied from the driver.
    _exit(0);
}

} // namespace

Launcher::Launcher() {
    int request[2], reply[2];
    if (pipe(request) != 0 || pipe(reply) != 0)
        throw std::runtime_error("cannot make the launcher's pipes");
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("cannot fork the launcher");
    if (pid_ == 0) {
        // Holding its own copy of the writing end, the launcher would never see end of file on its
        // requests.
        close(request[1]);
        close(reply[0]);
        serve(request[0], reply[1]);
    }
    close(request[0]);
    close(reply[1]);
    requests_ = request[1];
    replies_ = reply[0];
    fcntl(requests_, F_SETFD, FD_CLOEXEC);
    fcntl(replies_, F_SETFD, FD_CLOEXEC);
}

// The request pipe must be closed before waitpid: its end of file is what makes serve() leave its
// loop.
Launcher::~Launcher() {
    close(requests_);
    close(replies_);
    int status;
    waitpid(pid_, &status, 0);
}

// Whole lines already buffered are returned without polling; "S 3 41\nE 2" gives "S 3 41" and
// keeps "E 2" until its rest arrives. The time limit applies to each poll, not to the call; a
// time-out, an error and end of file all give nullopt.
std::optional<std::string> Launcher::readLine(int milliseconds) {
    for (;;) {
        const auto end = buffer_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        pollfd p{replies_, POLLIN, 0};
        if (poll(&p, 1, milliseconds) <= 0)
            return std::nullopt;
        char chunk[4096];
        const ssize_t got = read(replies_, chunk, sizeof chunk);
        if (got <= 0)
            return std::nullopt;
        buffer_.append(chunk, static_cast<std::size_t>(got));
    }
}

// Tabs and newlines separate fields and requests, so neither may occur in `args` or `stdoutPath`.
// Blocks until the "S" line for `id` arrives, or gives -1 after ten seconds without a complete
// line.
pid_t Launcher::start(unsigned id, const std::vector<std::string>& args,
                      const std::string& stdoutPath, int cpu) {
    std::string request = std::to_string(id) + '\t' + std::to_string(cpu) + '\t' + stdoutPath;
    for (const std::string& a : args)
        request += '\t' + a;
    request += '\n';
    if (write(requests_, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
        return -1;
    // The start of this one, keeping what else arrives in the meantime for wait().
    std::string others;
    pid_t pid = -1;
    for (;;) {
        const std::optional<std::string> line = readLine(10000);
        if (!line)
            break;
        std::istringstream words(*line);
        std::string kind;
        unsigned of = 0;
        words >> kind >> of;
        if (kind == "S" && of == id) {
            words >> pid;
            break;
        }
        others += *line + '\n';
    }
    // Put back in front, as these lines arrived before what is still buffered, and after the loop,
    // or readLine() would return them again.
    buffer_.insert(0, others);
    return pid;
}

// Skips "S" lines, and the time limit begins anew after one. "E 7 1 0 2.5 204800" becomes id 7,
// exited, status 0, 2.5 s and 204800 / 1024 = 200 MB.
std::optional<Ended> Launcher::wait(int milliseconds) {
    while (const std::optional<std::string> line = readLine(milliseconds)) {
        std::istringstream words(*line);
        std::string kind;
        Ended e;
        double peakKb = 0;
        if (words >> kind && kind == "E" &&
            words >> e.id >> e.exited >> e.status >> e.wallSeconds >> peakKb) {
            e.peakMb = peakKb / 1024.0;
            return e;
        }
    }
    return std::nullopt;
}

} // namespace layoutbench
