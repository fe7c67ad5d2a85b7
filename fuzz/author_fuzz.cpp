// Fuzz target: AuthorList::readFrom on the bytes as an author field (up to the first NUL, as
// the import passes a C string). Only parsing_error may come out, and readFrom (the direct
// scanner for valid values) must give the same persons and errors as the generated grammar
// alone. Every person read is joined.
#include "fuzz_check.h"

#include "author.h"
#include "base.h"
#include "valuescanner.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

volatile std::size_t sink;

void appendList(std::string& out, const std::vector<std::string>& words) {
    for (const std::string& w : words)
        out += w + '\0';
    out += '|';
}

// The persons read, every part of every person, and the error message.
template <class Read> std::string outcome(qenbib::AuthorList& authors, Read read) {
    std::string out;
    try {
        read();
    } catch (const qenbib::parsing_error& e) {
        out = std::string("parsing_error ") + e.what() + "\n";
    }
    for (const qenbib::Author& a : authors) {
        appendList(out, a.first());
        appendList(out, a.von());
        appendList(out, a.last());
        appendList(out, a.jr());
        out += '\n';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string value(reinterpret_cast<const char*>(data), size);
    qenbib::AuthorList authors;
    const std::string read = outcome(authors, [&] { authors.readFrom(value.c_str()); });
    qenbib::AuthorList byGrammar;
    const std::string grammar = outcome(
        byGrammar, [&] { qenbib::detail::readAuthorsWithGrammar(byGrammar, value.c_str()); });
    FUZZ_CHECK(read == grammar, "readFrom gave\n" + read + "the grammar gave\n" + grammar);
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
