// The layout's worker pool when things go wrong: a loop whose body throws, and a system that
// cannot start the threads asked for.
#include "parallel.h"

#include <gtest/gtest.h>
#include <lowmemory.h>

#include <atomic>
#include <cstdlib>
#include <new>

using fm3::detail::ThreadPool;

namespace {

// The sum of every index of [0, count) as the pool's chunks see them.
std::size_t indexSum(ThreadPool& pool, std::size_t count) {
    std::atomic<std::size_t> sum = 0;
    pool.forEachChunk(count, 7, [&](std::size_t, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            sum += i;
    });
    return sum;
}

} // namespace

// Out of memory in one chunk, on whichever thread runs it, ends the loop with that exception in
// the caller; the pool serves the next loop whole.
TEST(ThreadPool, AThrowingChunkEndsTheLoopAndTheCallerGetsItsException) {
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        ThreadPool pool(threads);
        for (std::size_t failing : {0u, 57u, 142u}) {
            std::atomic<std::size_t> ran = 0;
            EXPECT_THROW(pool.forEachChunk(143, 1,
                                           [&](std::size_t chunk, std::size_t, std::size_t) {
                                               if (chunk >= failing)
                                                   throw std::bad_alloc();
                                               ++ran;
                                           }),
                         std::bad_alloc);
            EXPECT_LE(ran, failing + threads);
            EXPECT_EQ(indexSum(pool, 1000), 999u * 1000 / 2);
        }
    }
}

// Asks for 64 threads with an address space of what the process uses now and 48 MB more, too
// little for their stacks; exits with 0 when the pool started fewer and computes as one does.
[[noreturn]] void poolWithLittleMemory() {
    testsupport::limitAddressSpace(48u << 20);
    ThreadPool pool(64);
    const bool fewer = pool.threads() >= 1 && pool.threads() < 64;
    std::_Exit(fewer && indexSum(pool, 100000) == 99999ull * 100000 / 2 ? 0 : 3);
}

TEST(ThreadPool, StartsTheThreadsItCanWhenTheSystemHasNoRoomForAll) {
#if ORVEL_TEST_SANITIZED
    GTEST_SKIP() << "an address space limit leaves the sanitizers no room";
#endif
    EXPECT_EXIT(poolWithLittleMemory(), testing::ExitedWithCode(0), "");
}
