// Fuzz target: the bytes are a .bib file, read by the reader with strict quotes and again with
// warnings for escaped quotes. The only exception that may come out is parsing_error; then every
// field is joined, so that macro references are expanded. Each is read again on past its errors,
// as the import reads: nothing may come out, and the first error reported must be the one the
// first read threw, or none when it threw none.
#include "fuzz_check.h"

#include "base.h"
#include "bibreader.h"
#include "diagnostics.h"
#include "file.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

// Keeps the walk over the document from being optimised away.
volatile std::size_t sink;

// The first error reported, placed.
class FirstError : public qenbib::DiagnosticSink {
public:
    void report(const qenbib::Diagnostic& diagnostic) override {
        if (diagnostic.severity == qenbib::Severity::Error && first.empty())
            first = qenbib::placed(diagnostic);
    }
    std::string first;
};

void walk(const qenbib::File& file);

void readAndWalk(const std::string& bytes, int level) {
    qenbib::File file;
    std::istringstream input(bytes);
    std::string error;
    try {
        qenbib::readBibStream(file, input, "fuzz.bib", level);
    } catch (const qenbib::parsing_error& e) {
        FUZZ_CHECK(e.what() != nullptr);
        error = e.isInline()
                    ? e.what()
                    : qenbib::placed({qenbib::Severity::Error, qenbib::DiagnosticKind::SyntaxError,
                                      e.fileName(), e.line(), e.column(), e.what()});
    }
    walk(file);

    qenbib::File readOn;
    std::istringstream again(bytes);
    FirstError sink;
    qenbib::readBibStreamOn(readOn, again, "fuzz.bib", level, sink);
    FUZZ_CHECK(sink.first == error, sink.first + " | " + error);
    walk(readOn);
}

void walk(const qenbib::File& file) {
    // What was read, also before an error, must be whole enough to walk.
    std::size_t total = file.preamble().size() + file.comment().size();
    for (const qenbib::FileEntry& entry : file.entries()) {
        total += entry.longestFieldName().size() + entry.comment().size();
        qenbib::FileEntry copy(entry);
        for (qenbib::FieldHandle f = copy.firstField(); f; ++f)
            total += f.value().size() + f->valueParts().size();
    }
    for (const auto& [name, parts] : file.strings())
        total += file.stringText(name, false).size();
    sink = total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    readAndWalk(bytes, 0);
    readAndWalk(bytes, 1);
    return 0;
}
