// Fuzz target: the whole import through the host, as a user's import runs. The plug-ins of
// this build are loaded once; each input is written to a temporary .bib file and imported by
// "BibTeX" in the node mode FUZZ_NODE_MODE (0 "Authors", 1 "Authors & Publications",
// 2 "Publications"), layout included, with "Names" at "Readable" when FUZZ_READABLE is
// defined. The import must succeed, unless the input looks like UTF-16 and does not decode, and
// every line of the host's error stream must be one "BibTeX file parsing error: " message, one
// per error note of the import.
#include "fuzz_check.h"

#include <orvel/error.h>
#include <orvel/graph.h>
#include <orvel/importmodule.h>
#include <orvel/parameters.h>
#include <orvel/plugin.h>
#include <orvel/pluginloader.h>
#include <orvel/progress.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string bibPath;

void removeBibFile() {
    std::remove(bibPath.c_str());
}

void writeBibFile(const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(bibPath.c_str(), "wb");
    FUZZ_CHECK(out != nullptr, bibPath);
    FUZZ_CHECK(std::fwrite(data, 1, size, out) == size, bibPath);
    FUZZ_CHECK(std::fclose(out) == 0, bibPath);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const orv::PluginLoadReport report = orv::loadPlugins(ORVEL_PLUGIN_DIR);
    for (const auto& failure : report.failures)
        std::fprintf(stderr, "cannot load %s: %s\n", failure.path.c_str(), failure.reason.c_str());
    FUZZ_CHECK(orv::PluginLister::pluginExists("BibTeX"), ORVEL_PLUGIN_DIR);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/orvel-fuzz-import-XXXXXX.bib";
    const int fd = ::mkstemps(pattern.data(), 4);
    FUZZ_CHECK(fd >= 0, pattern);
    ::close(fd);
    bibPath = pattern;
    std::atexit(removeBibFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeBibFile(data, size);
    orv::DataSet dataSet;
    dataSet.set("file::filename", bibPath);
    orv::StringCollection modes("Authors;Authors & Publications;Publications");
    modes.setCurrent(unsigned{FUZZ_NODE_MODE});
    dataSet.set("Nodes to import", modes);
#ifdef FUZZ_READABLE
    orv::StringCollection names("As written;Readable");
    names.setCurrent(1u);
    dataSet.set("Names", names);
#endif

    orv::Graph graph;
    orv::PluginProgress progress;
    orv::AlgorithmContext context(&graph, &dataSet, &progress);
    std::unique_ptr<orv::Plugin> plugin(orv::PluginLister::getPluginObject("BibTeX", &context));
    auto* import = dynamic_cast<orv::ImportModule*>(plugin.get());
    FUZZ_CHECK(import != nullptr);

    std::ostringstream errors;
    orv::setErrorStream(&errors);
    const bool ok = import->importGraph();
    orv::setErrorStream(nullptr);

    const std::string& error = progress.getError();
    FUZZ_CHECK(ok || (error.rfind("Cannot read file " + bibPath + ": not valid UTF-16", 0) == 0),
               "import failed: " + error);
    const std::string messages = errors.str();
    const std::string prefix = "BibTeX file parsing error: ";
    // One line each: a message may quote any text of the file, but never a line end.
    std::size_t lines = 0;
    for (std::size_t at = 0; at < messages.size(); at = messages.find('\n', at) + 1) {
        FUZZ_CHECK(messages.compare(at, prefix.size(), prefix) == 0, messages);
        FUZZ_CHECK(messages.find('\n', at) != std::string::npos, messages);
        ++lines;
    }
    FUZZ_CHECK(lines == progress.notes().total(orv::NoteLevel::Error), messages);
    if (FUZZ_NODE_MODE == 2)
        FUZZ_CHECK(graph.numberOfEdges() == 0);
    return 0;
}
