// The PNG exporter: the SVG map handed to the renderer module (pngrender.cpp), which
// liborvel-export opens from its own folder on the first PNG it writes, so that librsvg and the
// libraries under it cost nothing to the processes that write no PNG.
//
// The picture is rendered in a child process. librsvg ends the whole process when an
// allocation fails (its Rust code aborts rather than report it), which would take the command
// and the files it has still to write with it; in a child, running out of memory costs the
// PNG only, and the parent reports it as a failed write like any other. A renderer that takes
// far longer than a picture of its size needs is ended the same way.
#include <orvel/export.h>

#include "pngrender.h"

#include <orvel/pluginloader.h>

#include <ext/stdio_filebuf.h>

#include <chrono>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace orv {
namespace {

// The exit statuses of the rendering child.
constexpr int kRendered = 0, kRenderFailed = 1, kRenderOutOfMemory = 3;
// The time a picture of any size may take at least.
constexpr std::chrono::seconds kRenderSeconds{10};

// A pipe's two ends, closed on destruction unless taken.
struct Pipe {
    int read = -1, write = -1;
    bool open() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        read = ends[0];
        write = ends[1];
        return true;
    }
    static void close(int& fd) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    ~Pipe() {
        close(read);
        close(write);
    }
};

// What the two pipes `image` and `message` give until their ends, appended to `png` and
// `reason`, waiting at most until `deadline`. 0 when both ended, ETIMEDOUT when the deadline
// came first, otherwise the error of a failed read.
int receive(int image, int message, std::string& png, std::string& reason,
            std::chrono::steady_clock::time_point deadline) {
    pollfd ends[2] = {{image, POLLIN, 0}, {message, POLLIN, 0}};
    std::string* texts[2] = {&png, &reason};
    char buffer[65536];
    while (ends[0].fd >= 0 || ends[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return ETIMEDOUT;
        const int ready = ::poll(ends, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            return errno;
        for (int i = 0; i < 2 && ready > 0; ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0)
                continue;
            const ssize_t n = ::read(ends[i].fd, buffer, sizeof buffer);
            if (n > 0)
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            else if (n == 0)
                ends[i].fd = -1; // its end; the Pipe closes it
            else if (errno != EINTR && errno != EAGAIN)
                return errno;
        }
    }
    return 0;
}

// Writes all of `text` to `fd`, as far as it goes.
void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// The child's part: renders onto the image pipe, then closes it and writes the reason of a
// failure onto the message pipe. Never returns.
[[noreturn]] void renderInChild(RenderPNG render, const std::string& svg, int image, int message) {
    int status = kRenderFailed;
    std::string error;
    try {
        bool rendered = false;
        {
            __gnu_cxx::stdio_filebuf<char> buffer(image, std::ios::out | std::ios::binary, 65536);
            std::ostream out(&buffer);
            rendered = render(svg.data(), svg.size(), out, error);
            out.flush();
            if (rendered && !out) {
                rendered = false;
                error = "cannot hand the PNG image over";
            }
        } // closes the image pipe, so the parent sees its end before any message
        status = rendered ? kRendered : kRenderFailed;
    } catch (const std::bad_alloc&) {
        status = kRenderOutOfMemory;
    } catch (...) {
        error = "the renderer failed with an exception";
    }
    if (status == kRenderFailed)
        writeAll(message, error);
    ::_exit(status);
}

// A child process, ended and waited for unless its status was taken.
struct Child {
    pid_t pid = -1;
    int wait() {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        return status;
    }
    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            wait();
        }
    }
};

// Renders `svg` onto `out` in a child process.
bool renderApart(RenderPNG render, const std::string& svg, std::ostream& out, std::string& error) {
    Pipe image, message;
    if (!image.open() || !message.open()) {
        error = std::string("cannot start the PNG renderer: ") + std::strerror(errno);
        return false;
    }
    Child child;
    child.pid = ::fork();
    if (child.pid < 0) {
        if (errno == ENOMEM || errno == EAGAIN)
            throw std::bad_alloc();
        error = std::string("cannot start the PNG renderer: ") + std::strerror(errno);
        return false;
    }
    if (child.pid == 0) {
        Pipe::close(image.read);
        Pipe::close(message.read);
        renderInChild(render, svg, image.write, message.write);
    }
    Pipe::close(image.write);
    Pipe::close(message.write);
    // A picture renders in about a second for every 3 MB of SVG; a renderer that takes many
    // times that is caught in a loop (fontconfig can be, when its memory runs out).
    const auto limit = kRenderSeconds + std::chrono::seconds(2 * (svg.size() >> 20));
    std::string png, reason;
    const int received =
        receive(image.read, message.read, png, reason, std::chrono::steady_clock::now() + limit);
    if (received == ETIMEDOUT) {
        error = "the PNG renderer did not finish within " + std::to_string(limit.count()) + " s";
        return false; // the child is ended on the way out
    }
    const int status = child.wait();
    if (WIFSIGNALED(status)) {
        error = std::string("the PNG renderer ended on signal ") +
                std::to_string(WTERMSIG(status)) + " (" + ::strsignal(WTERMSIG(status)) + ")" +
                (WTERMSIG(status) == SIGABRT ? ", as librsvg does when its memory runs out" : "");
        return false;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : kRenderFailed;
    if (code == kRenderOutOfMemory) {
        // Reported, not thrown: the memory of this process may be plenty.
        error = std::strerror(ENOMEM);
        return false;
    }
    if (code != kRendered) {
        error = reason.empty() ? "the PNG renderer failed without a reason" : reason;
        return false;
    }
    if (received != 0) {
        error = std::string("cannot read the rendered PNG image: ") + std::strerror(received);
        return false;
    }
    if (!out.write(png.data(), static_cast<std::streamsize>(png.size()))) {
        error = "cannot write the PNG image";
        return false;
    }
    return true;
}

} // namespace

bool exportPNG(const Graph& graph, std::ostream& out, const ExportOptions& options,
               std::string& error) {
    std::string reason;
    const auto render = reinterpret_cast<RenderPNG>(moduleEntry(
        reinterpret_cast<const void*>(&exportPNG), kPngRendererFile, kPngRendererEntry, reason));
    if (render == nullptr) {
        error = "the PNG renderer cannot be loaded: " + reason;
        return false;
    }
    std::ostringstream svg;
    if (!exportSVG(graph, svg, options, error)) {
        // A string stream fails only when its memory runs out.
        if (svg.bad())
            throw std::bad_alloc();
        return false;
    }
    return renderApart(render, svg.str(), out, error);
}

} // namespace orv
