// Shared helpers of the fuzz targets: reporting a broken promise as a crash that libFuzzer
// keeps, with the reason.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

/// Prints `what` (and `detail`, when given) and aborts, so that libFuzzer saves the input.
[[noreturn]] inline void fuzzFailure(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz check failed: %s%s%s\n", what, detail.empty() ? "" : ": ",
                 detail.c_str());
    std::abort();
}

/// Aborts with `what` unless `condition` holds.
#define FUZZ_CHECK(condition, ...)                                                                 \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fuzzFailure(#condition __VA_OPT__(, ) __VA_ARGS__);                                    \
    } while (false)
