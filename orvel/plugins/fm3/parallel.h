// A small pool of worker threads for the data-parallel loops of the layout. Work is cut into
// chunks that depend on the loop size only, never on the number of threads, so that results
// computed per chunk and combined in chunk order are the same for any number of threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fm3::detail {

class ThreadPool {
public:
    /// A pool that runs loops on `threads` threads in all, the calling one included
    /// (0 means one per processor the process may run on); fewer when the system cannot start
    /// that many (short of memory for their stacks or their start), which changes no result.
    explicit ThreadPool(unsigned threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    unsigned threads() const { return static_cast<unsigned>(workers_.size()) + 1; }

    /// The number of chunks forEachChunk() cuts `count` items into with chunk size `grain`.
    static std::size_t chunkCount(std::size_t count, std::size_t grain) {
        return (count + grain - 1) / grain;
    }
    /// Calls body(chunk, begin, end) for each chunk [begin, end) of [0, count) of `grain` items
    /// (the last one may be shorter), spread over the threads; returns when all have run. When
    /// a call throws (std::bad_alloc ...), no further chunk starts, and once the chunks begun
    /// have ended the first exception is thrown again here; the pool serves on.
    void forEachChunk(std::size_t count, std::size_t grain,
                      const std::function<void(std::size_t, std::size_t, std::size_t)>& body);

private:
    void work();
    void runChunks();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(std::size_t, std::size_t, std::size_t)>* body_ = nullptr;
    std::size_t count_ = 0, grain_ = 1, next_ = 0, chunks_ = 0, finished_ = 0;
    std::exception_ptr failure_; // the first exception of the loop running
    unsigned generation_ = 0;
    bool quit_ = false;
};

} // namespace fm3::detail
