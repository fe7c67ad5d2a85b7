// Graph files: the checks made before a graph is written, and writing into a new file in the
// destination's folder (unnamed until complete where the file system allows it) followed by a
// rename, which replaces the destination in one step.
#include <orvel/export.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <memory>
#include <ostream>
#include <pthread.h>
#include <random>
#include <streambuf>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {

namespace {

namespace fs = std::filesystem;

// A stream buffer that writes to a file descriptor and keeps the first write error.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    /// The errno of the first failed write; 0 when every write succeeded.
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (!drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    bool drain() {
        if (error_ != 0)
            return false;
        for (const char* p = pbase(); p < pptr();) {
            const ssize_t written = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                error_ = errno;
                return false;
            }
            p += written;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return true;
    }

    int fd_;
    int error_ = 0;
    char buffer_[1 << 16];
};

// The folder `path` is written in.
fs::path folderOf(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// The file that writing `path` must change: `path` itself, or the end of its chain of symbolic
// links, so that a graph written through a link replaces the linked file, not the link.
fs::path destinationOf(const std::string& path) {
    fs::path destination = path;
    std::error_code ec;
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(destination, ec)); ++hop) {
        const fs::path target = fs::read_symlink(destination, ec);
        if (ec)
            break;
        destination = target.is_absolute() ? target : destination.parent_path() / target;
    }
    return destination;
}

// Whether `destination` exists and is neither a regular file nor a folder: a device or a pipe,
// written in place since it cannot be replaced by a file.
bool isSpecialFile(const fs::path& destination) {
    struct stat info {};
    return ::stat(destination.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
           !S_ISDIR(info.st_mode);
}

// The hidden names of the temporary files of `path`: ".NAME.PID-RANDOM.tmp" in its folder, with
// the number of the process that writes it, so that a later run can tell the leftovers of a
// process that was killed from the file of one still writing.
std::string temporaryPrefix(const std::string& path) {
    // Keeps the temporary name within the length a file name may have.
    return "." + fs::path(path).filename().string().substr(0, 200) + ".";
}

// A new name beside `path`, with the process number and a random part.
std::string temporaryName(const std::string& path, std::random_device& random) {
    return (folderOf(path) / (temporaryPrefix(path) + std::to_string(::getpid()) + "-" +
                              std::to_string(random()) + ".tmp"))
        .string();
}

// Creates a new, empty file in the folder of `path`, named after it and hidden, with the
// permissions the umask allows. Returns its descriptor and its name in `created`, or -1 with
// errno set.
int createFileBeside(const std::string& path, std::string& created) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = temporaryName(path, random);
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Gives the unnamed file `fd` a new hidden name beside `path`, returned in `linked`; false
// with errno set when it cannot.
bool linkBeside(int fd, const std::string& path, std::string& linked) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        linked = temporaryName(path, random);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, linked.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Removes the temporary files of `path` that processes which no longer run left behind (a
// process killed by SIGKILL, or one that lost its power, cannot remove its own). A file of a
// process that still runs, or of another user, stays.
void removeLeftovers(const std::string& path) {
    const std::string prefix = temporaryPrefix(path);
    const fs::path folder = folderOf(path);
    // The C interface, since the noexcept directory_iterator of std::filesystem would end the
    // program when it runs out of memory.
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr)
        return;
    const std::unique_ptr<DIR, int (*)(DIR*)> closing(entries, ::closedir);
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, prefix.size()) != prefix)
            continue;
        // The rest is "PID-RANDOM.tmp", both numbers in decimal digits.
        const std::string_view rest = name.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash > 9 || rest.size() < dash + 6 ||
            rest.substr(rest.size() - 4) != ".tmp" ||
            rest.find_first_not_of("0123456789") != dash ||
            rest.find_first_not_of("0123456789", dash + 1) != rest.size() - 4)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        const std::string leftover = (folder / std::string(name)).string();
        struct stat info {};
        if (::lstat(leftover.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid())
            ::unlink(leftover.c_str());
    }
}

std::string cannotWrite(const std::string& path, const std::string& reason) {
    return "cannot write \"" + path + "\": " + reason;
}

std::string cannotCreate(const std::string& path, const fs::path& destination, int error) {
    return cannotWrite(path, "cannot create a file in the folder \"" +
                                 folderOf(destination).string() + "\": " + std::strerror(error));
}

// A file is replaced, not written in place; still, one the user may not write is kept, as a
// shell's redirection would keep it. False with a message naming `path` when it is such a file.
bool mayReplace(const std::string& path, const fs::path& destination, std::string& error) {
    if (::access(destination.c_str(), F_OK) == 0 && ::access(destination.c_str(), W_OK) != 0) {
        error = cannotWrite(path, std::strerror(errno));
        return false;
    }
    return true;
}

// The temporary file being written, which the signals that end the program remove first: an
// interrupted command leaves no hidden file behind. Files are written one at a time.
char pendingPath[4096];
volatile std::sig_atomic_t pending = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removePendingFile(int signal) {
    if (pending != 0)
        ::unlink(pendingPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// From arm(path) until it is destroyed, the signals that end the program and have no handler
// of the program's own remove `path` first.
class RemovalOnSignal {
public:
    RemovalOnSignal() = default;
    void arm(const std::string& path) {
        if (path.size() >= sizeof pendingPath)
            return;
        std::memcpy(pendingPath, path.c_str(), path.size() + 1);
        pending = 1;
        struct sigaction action {};
        action.sa_handler = removePendingFile;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            struct sigaction current {};
            installed_[i] = ::sigaction(kEndingSignals[i], nullptr, &current) == 0 &&
                            current.sa_handler == SIG_DFL &&
                            ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
        }
    }
    ~RemovalOnSignal() {
        pending = 0;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            if (installed_[i])
                std::signal(kEndingSignals[i], SIG_DFL);
    }
    RemovalOnSignal(const RemovalOnSignal&) = delete;
    RemovalOnSignal& operator=(const RemovalOnSignal&) = delete;

private:
    bool installed_[std::size(kEndingSignals)] = {};
};

// Holds back the signals that end the program while it lives: one that came in the middle of a
// step that names a file would leave the file behind.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigset_t ending;
        sigemptyset(&ending);
        for (int signal : kEndingSignals)
            sigaddset(&ending, signal);
        pthread_sigmask(SIG_BLOCK, &ending, &previous_);
    }
    ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// Whether the unnamed file `fd` can be given a name through /proc, as linkBeside() does.
bool canLink(int fd) {
    return ::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) == 0;
}

// A new file beside a destination. Where the file system allows it, the file has no name until
// it is complete (O_TMPFILE), so that nothing is left behind whatever ends the program, SIGKILL
// included; elsewhere it is a hidden named file, removed again unless it was renamed into place
// (and, should the program be killed, by the next write of the same destination).
struct TemporaryFile {
    std::string path; // the file's name; empty while it has none
    int fd = -1;
    bool kept = false;
    RemovalOnSignal removal; // destroyed after the destructor's unlink
    /// Creates the file beside `destination`; false with a message naming `shown` in `error`
    /// when it cannot.
    bool create(const fs::path& destination, const std::string& shown, std::string& error) {
        const EndingSignalsHeld held;
        fd = ::open(folderOf(destination.string()).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0 && canLink(fd))
            return true;
        if (fd >= 0) {
            ::close(fd);
            errno = EOPNOTSUPP;
        }
        // Without support for unnamed files, the kernel answers one of these.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            fd = createFileBeside(destination.string(), path);
            if (fd >= 0) {
                removal.arm(path);
                return true;
            }
        }
        error = cannotCreate(shown, destination, errno);
        path.clear();
        return false;
    }
    /// Closes the complete file and puts it in place of `destination`. Returns 0, or the errno
    /// of the step that failed (the file is then removed).
    int place(const fs::path& destination) {
        const EndingSignalsHeld held;
        int failure = 0;
        if (path.empty() && !linkBeside(fd, destination.string(), path)) {
            failure = errno;
            path.clear();
        }
        const int written = fd;
        fd = -1;
        if (::close(written) != 0 && failure == 0)
            failure = errno;
        if (failure == 0 && std::rename(path.c_str(), destination.c_str()) != 0)
            failure = errno;
        if (failure != 0 && !path.empty()) {
            ::unlink(path.c_str());
            path.clear();
        }
        kept = failure == 0;
        return failure;
    }
    ~TemporaryFile() {
        if (fd >= 0)
            ::close(fd);
        if (!kept && !path.empty())
            ::unlink(path.c_str());
    }
};

bool checkPath(const std::string& path, std::string& error) {
    if (findExportFormat(path, error) == nullptr)
        return false;
    // The system follows links of its own kind, such as /dev/stdout, that name no path.
    if (isSpecialFile(path))
        return mayReplace(path, path, error);
    std::error_code ec;
    const fs::path destination = destinationOf(path);
    if (fs::is_symlink(fs::symlink_status(destination, ec))) {
        error = cannotWrite(path, std::strerror(ELOOP));
        return false;
    }
    if (fs::is_directory(destination, ec)) {
        error = cannotWrite(path, "it is a folder");
        return false;
    }
    if (!mayReplace(path, destination, error))
        return false;
    const fs::path folder = folderOf(destination.string());
    const fs::file_status status = fs::status(folder, ec);
    if (status.type() == fs::file_type::not_found) {
        error = cannotWrite(path, "the folder \"" + folder.string() + "\" does not exist");
        return false;
    }
    if (!ec && status.type() != fs::file_type::directory) {
        error = cannotWrite(path, "\"" + folder.string() + "\" is not a folder");
        return false;
    }
    // Creating a file is the one test that knows about permissions, read-only file systems
    // and the rest.
    TemporaryFile probe;
    return probe.create(destination, path, error);
}

bool writeGraphFile(const Graph& graph, const std::string& path, const ExportOptions& options,
                    std::string& error) {
    const ExportFormat* format = findExportFormat(path, error);
    if (format == nullptr)
        return false;
    const fs::path destination = destinationOf(path);
    if (!mayReplace(path, destination, error))
        return false;
    const bool special = isSpecialFile(path);
    TemporaryFile file;
    if (special) {
        // Nothing to rename into place: the device or pipe receives the graph as it is written.
        file.fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (file.fd < 0) {
            error = cannotWrite(path, std::strerror(errno));
            return false;
        }
    } else {
        removeLeftovers(destination.string());
        if (!file.create(destination, path, error))
            return false;
    }
    struct stat existing {};
    if (!special && ::stat(destination.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(file.fd, existing.st_mode & 07777);

    DescriptorBuffer buffer(file.fd);
    std::ostream out(&buffer);
    std::string message;
    bool written = false;
    try {
        written = format->write(graph, out, options, message);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    }
    if (!written) {
        // A failed write is the cause when there is one; the exporter only saw its effect.
        error = cannotWrite(path, buffer.error() != 0 ? std::strerror(buffer.error()) : message);
        return false;
    }
    out.flush();
    int failure = buffer.error();
    if (failure == 0 && !special && ::fsync(file.fd) != 0)
        failure = errno;
    if (failure == 0 && special) {
        const int fd = file.fd;
        file.fd = -1;
        if (::close(fd) != 0)
            failure = errno;
    } else if (failure == 0) {
        failure = file.place(destination);
    }
    if (failure != 0) {
        error = cannotWrite(path, std::strerror(failure));
        return false;
    }
    return true;
}

// Running out of memory at any step fails the step, which leaves the files as they were.
template <class Step> bool withinMemory(const std::string& path, std::string& error, Step step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        error = cannotWrite(path, std::strerror(ENOMEM));
        return false;
    }
}

} // namespace

bool checkExportPath(const std::string& path, std::string& error) {
    return withinMemory(path, error, [&] { return checkPath(path, error); });
}

bool exportGraph(const Graph& graph, const std::string& path, const ExportOptions& options,
                 std::string& error) {
    return withinMemory(path, error, [&] { return writeGraphFile(graph, path, options, error); });
}

} // namespace orv
