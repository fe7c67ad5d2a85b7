// The worker pool: workers sleep until a loop is posted, then take chunks one at a time.
#include "parallel.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace fm3::detail {

namespace {

// The processors this process may run on (fewer than the machine's under taskset or a
// container's CPU set), at least one.
unsigned usableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

ThreadPool::ThreadPool(unsigned threads) {
    if (threads == 0)
        threads = usableProcessors();
    workers_.reserve(threads - 1);
    for (unsigned i = 1; i < threads; ++i) {
        try {
            workers_.emplace_back([this] { work(); });
        } catch (const std::exception&) {
            // No room for another thread's stack (std::system_error) or its start
            // (std::bad_alloc): the threads started do the work.
            break;
        }
    }
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

void ThreadPool::forEachChunk(
    std::size_t count, std::size_t grain,
    const std::function<void(std::size_t, std::size_t, std::size_t)>& body) {
    if (grain == 0)
        grain = 1;
    const std::size_t chunks = chunkCount(count, grain);
    if (workers_.empty() || chunks <= 1) {
        for (std::size_t c = 0; c < chunks; ++c)
            body(c, c * grain, std::min(count, (c + 1) * grain));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        body_ = &body;
        count_ = count;
        grain_ = grain;
        next_ = 0;
        chunks_ = chunks;
        finished_ = 0;
        failure_ = nullptr;
        ++generation_;
    }
    wake_.notify_all();
    runChunks();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return finished_ == chunks_; });
    body_ = nullptr;
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
}

void ThreadPool::runChunks() {
    for (;;) {
        std::size_t chunk;
        const std::function<void(std::size_t, std::size_t, std::size_t)>* body;
        {
            std::lock_guard lock(mutex_);
            if (body_ == nullptr || next_ == chunks_)
                return;
            chunk = next_++;
            body = body_;
        }
        std::exception_ptr failure;
        try {
            (*body)(chunk, chunk * grain_, std::min(count_, (chunk + 1) * grain_));
        } catch (...) {
            failure = std::current_exception();
        }
        bool last;
        {
            std::lock_guard lock(mutex_);
            ++finished_;
            if (failure) {
                // The chunks not begun count as ended: none of them starts.
                if (!failure_)
                    failure_ = failure;
                finished_ += chunks_ - next_;
                next_ = chunks_;
            }
            last = finished_ == chunks_;
        }
        if (last)
            done_.notify_all();
    }
}

void ThreadPool::work() {
    unsigned seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
            if (quit_)
                return;
            seen = generation_;
        }
        runChunks();
    }
}

} // namespace fm3::detail
