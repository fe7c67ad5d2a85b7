// What the tests of running out of memory share: whether the build is sanitized, since a
// limit on the address space leaves the sanitizers no room, and that limit.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVEL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) ||                         \
    __has_feature(thread_sanitizer)
#define ORVEL_TEST_SANITIZED 1
#endif
#endif
#ifndef ORVEL_TEST_SANITIZED
#define ORVEL_TEST_SANITIZED 0
#endif

namespace testsupport {

/// Limits the address space of this process to what it uses now and `extra` bytes more.
inline void limitAddressSpace(std::size_t extra) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + extra;
    const rlimit memory{limit, limit};
    setrlimit(RLIMIT_AS, &memory);
}

} // namespace testsupport
