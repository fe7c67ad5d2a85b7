// Fuzz target: forceUtf8String. It keeps its promise of idempotence (a second application
// changes nothing), never shrinks a string and at most doubles it.
#include "fuzz_check.h"

#include "utf8.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string once = input;
    importbibtex::forceUtf8String(once);
    FUZZ_CHECK(once.size() >= input.size() && once.size() <= 2 * input.size(),
               "length " + std::to_string(input.size()) + " became " + std::to_string(once.size()));
    std::string twice = once;
    importbibtex::forceUtf8String(twice);
    FUZZ_CHECK(twice == once, "a second application changed the string");
    return 0;
}
