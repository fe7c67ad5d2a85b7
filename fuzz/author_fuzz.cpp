// Fuzz target: AuthorList::readFrom on the bytes as an author field (up to the first NUL, as
// the import passes a C string). Only parsing_error may come out; every person read is joined.
#include "fuzz_check.h"

#include "author.h"
#include "base.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
volatile std::size_t sink;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string value(reinterpret_cast<const char*>(data), size);
    qenbib::AuthorList authors;
    try {
        authors.readFrom(value.c_str());
    } catch (const qenbib::parsing_error&) {
    }
    std::size_t total = 0;
    for (const qenbib::Author& a : authors) {
        // Only the comma forms may leave the last names empty.
        FUZZ_CHECK(!a.last().empty() || value.find(',') != std::string::npos,
                   "a person without last names from a value without commas");
        total += a.firstJoin(" ").size() + a.vonJoin(" ").size() + a.lastJoin(" ").size() +
                 a.jrJoin(" ").size();
    }
    sink = total;
    return 0;
}
