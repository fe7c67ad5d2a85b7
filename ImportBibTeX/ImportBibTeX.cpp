// The ImportBibTeX plug-in: registration, metadata, parameters and the import itself.
#include "ImportBibTeX.h"

#include "graphbuilder.h"
#include "importdiagnostics.h"

#include <orvel/graph.h>
#include <orvel/parameters.h>
#include <orvel/progress.h>
#include <orvel/properties.h>

#include <file.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const char* const fileParameter = "file::filename";
const char* const nodesParameter = "Nodes to import";
const char* const nodeModes = "Authors;Authors & Publications;Publications";
const char* const namesParameter = "Names";
const char* const nameStyles = "As written;Readable";
const char* const coauthorLimitParameter = "Co-author limit";
// The setting that reads the LaTeX of labels, which the host names when it finds some.
const char* const readableSetting = "Names=Readable";
const char* const layoutAlgorithm = "FM^3 (OGDF)";

// The style sheet and table head that both help texts start with.
#define IMPORTBIBTEX_HELP_HEAD                                                                     \
    R"(<!DOCTYPE html><html><head><style type="text/css">.body { font-family: "Segoe UI", Candara, "Bitstream Vera Sans", "DejaVu Sans", "Bitstream Vera Sans", "Trebuchet MS", Verdana, "Verdana Ref", sans-serif; }    .paramtable { width: 100%; border: 0px; border-bottom: 1px solid #C9C9C9; padding: 5px; }    .help { font-style: italic; font-size: 90%; }</style></head><body><table border="0" class="paramtable">)"

const char* const fileHelp = IMPORTBIBTEX_HELP_HEAD
    R"(<tr><td><b>type</b><td>pathname</td></tr></table><p class="help">This parameter indicates the pathname of the file(.bib) to import.</p></body></html>)";

const char* const nodesHelp = IMPORTBIBTEX_HELP_HEAD
    R"(<tr><td><b>type</b><td>String Collection</td></tr><tr><td><b>values</b><td>Authors <i>(Create nodes for authors only, publications are represented as edges between authors)</i><br/>Authors and Publications <i>(Create nodes for both authors and publications)</i><br/>Publications <i>(Create nodes for publications only)</i></td></tr><tr><td><b>default</b><td>Authors</td></tr></table><p class="help">The type of nodes to create</p></body></html>)";

const char* const namesHelp = IMPORTBIBTEX_HELP_HEAD
    R"(<tr><td><b>type</b><td>String Collection</td></tr><tr><td><b>values</b><td>As written <i>(Keep names and texts as the file writes them, LaTeX commands included; an author is identified by the initials of the first names and the last names, and labelled as first met)</i><br/>Readable <i>(Turn the LaTeX of names and texts into the letters it prints, label authors with their whole name (first names, von part, last names, junior part) in its most complete form met, and identify them by the initials of the first names, the von part and the last names without accents)</i></td></tr><tr><td><b>default</b><td>As written</td></tr></table><p class="help">How names and texts are written in the graph</p></body></html>)";

const char* const coauthorLimitHelp = IMPORTBIBTEX_HELP_HEAD
    R"(<tr><td><b>type</b><td>unsigned int</td></tr><tr><td><b>default</b><td>0 <i>(no limit)</i></td></tr></table><p class="help">In the node mode Authors, the most authors that a publication may have for co-author edges to link them. A publication with more authors (counted as its author list writes them, a repeated name each time) links none of them, so that one large collaboration does not outweigh the rest of the graph; its authors are still nodes and count it among their publications. 25 is a common choice; 0 sets no limit</p></body></html>)";

#undef IMPORTBIBTEX_HELP_HEAD

// `part` in percent of `whole`, to a tenth, where a part that is neither nothing nor the
// whole reads so.
std::string percent(std::uint64_t part, std::uint64_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f",
                  whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / whole);
    const std::string shown = text;
    if (shown == "100.0" && part < whole)
        return "over 99.9 %";
    if (shown == "0.0" && part > 0)
        return "under 0.1 %";
    return shown + " %";
}

// Notes every long author list that `builder` met, one example each, with the share of its
// edges in all co-author edges (in those there would be when its edges were left out).
void noteLongAuthorLists(const importbibtex::GraphBuilder& builder, const std::string& path,
                         orv::Notes& notes) {
    const std::string kind = "entries with more than " + std::to_string(importbibtex::manyAuthors) +
                             " authors (see the parameter \"" + coauthorLimitParameter + "\")";
    for (const importbibtex::LongAuthorList& list : builder.longAuthorLists()) {
        const std::uint64_t all = builder.coauthorEdgeCount() + (list.leftOut ? list.edges : 0);
        const std::string share = percent(list.edges, all);
        std::string message = "entry " + list.key + ": " + std::to_string(list.authors) +
                              " authors, " + std::to_string(list.edges) + " co-author edges";
        message += list.leftOut
                       ? std::string(" left out (they would be ") + share + " of all edges)"
                       : std::string(", ") + share + " of all edges";
        notes.add(
            orv::NoteLevel::Warning, kind,
            importbibtex::placedLine({qenbib::Severity::Warning, qenbib::DiagnosticKind::Other,
                                      std::string(), list.line, 0, message},
                                     path),
            orv::Notes::allExamples);
    }
}

// Why `path` cannot be read as a file: the system's reason, or empty when it can.
std::string unreadableReason(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat info {};
    std::string reason;
    if (::fstat(fd, &info) != 0)
        reason = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        reason = std::strerror(EISDIR);
    ::close(fd);
    return reason;
}

// Hands each entry read to the graph's construction, whose diagnostics go to `diagnostics`.
class EntryBuilder : public qenbib::EntryHandler {
public:
    EntryBuilder(importbibtex::GraphBuilder& builder, qenbib::DiagnosticSink& diagnostics)
        : builder_(builder), diagnostics_(diagnostics) {}
    void entryRead(qenbib::FileEntry& entry) override { builder_.add(entry, &diagnostics_); }

private:
    importbibtex::GraphBuilder& builder_;
    qenbib::DiagnosticSink& diagnostics_;
};

// Reads `path` on past its syntax errors, which go to `diagnostics` with the warnings, into the
// graph of `builder` entry by entry, showing on `progress` (when there is one) the bytes read.
// The construction's own diagnostics are held until the reader's are all given.
void readWithProgress(importbibtex::GraphBuilder& builder, const std::string& path,
                      orv::PluginProgress* progress, importbibtex::ImportDiagnostics& diagnostics) {
    qenbib::File file;
    if (progress != nullptr) {
        struct stat info {};
        const std::uint64_t size =
            ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
        progress->setPhase({"Reading " + std::filesystem::path(path).filename().string(),
                            orv::ProgressUnit::Bytes});
        // A file that grows while it is read reports no more than its whole size.
        if (size > 0)
            file.setReadProgress([progress, size](std::uint64_t read) {
                progress->progressCount(std::min(read, size), size);
            });
    }
    importbibtex::HeldDiagnostics held(diagnostics);
    EntryBuilder entries(builder, held);
    file.readEntries(path, 0, diagnostics, entries);
    held.release();
}

// Returns the free pages of the heap to the system, where the C library can.
void giveBackFreePages() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

} // namespace

ImportBibTeX::ImportBibTeX(const orv::PluginContext* context) : orv::ImportModule(context) {
    parameters.add<std::string>(fileParameter, fileHelp, "", true, orv::IN_PARAM);
    parameters.add<orv::StringCollection>(nodesParameter, nodesHelp, nodeModes, true,
                                          orv::IN_PARAM);
    parameters.add<orv::StringCollection>(namesParameter, namesHelp, nameStyles, true,
                                          orv::IN_PARAM);
    parameters.add<unsigned>(coauthorLimitParameter, coauthorLimitHelp, "0", true, orv::IN_PARAM);
}

std::string ImportBibTeX::name() const {
    return "BibTeX";
}
std::string ImportBibTeX::group() const {
    return "File";
}
std::string ImportBibTeX::author() const {
    return "The orvel-bibtex developers";
}
std::string ImportBibTeX::date() const {
    return "09/01/2014";
}
std::string ImportBibTeX::info() const {
    return "Import a new graph from BibTeX(.bib) formatted file";
}
std::string ImportBibTeX::release() const {
    return "1.1";
}
std::string ImportBibTeX::orvelRelease() const {
    return "4.6";
}
std::list<std::string> ImportBibTeX::fileExtensions() const {
    return {"bib"};
}

bool ImportBibTeX::importGraph() {
    std::string fileName;
    try {
        return importFile(fileName);
    } catch (const std::bad_alloc&) {
        // Memory ran short outside the reading, which says so itself: while the parameters
        // were read, the graph's properties made or its summary notes written.
        if (pluginProgress != nullptr)
            pluginProgress->setError(fileName.empty() ? "Not enough memory to import"
                                                      : "Not enough memory to import " + fileName);
        return false;
    }
}

bool ImportBibTeX::importFile(std::string& fileName) {
    unsigned nodeMode = 0;
    unsigned names = importbibtex::AsWritten;
    unsigned coauthorLimit = 0;
    if (dataSet != nullptr) {
        dataSet->get(fileParameter, fileName);
        orv::StringCollection modes(nodeModes);
        modes.setCurrent(0u);
        if (dataSet->get(nodesParameter, modes))
            nodeMode = modes.getCurrent();
        orv::StringCollection styles(nameStyles);
        if (dataSet->get(namesParameter, styles))
            names = styles.getCurrent();
        dataSet->get(coauthorLimitParameter, coauthorLimit);
    }

    if (fileName.empty()) {
        if (pluginProgress != nullptr)
            pluginProgress->setError("Filename is empty.");
        return false;
    }
    // A mistyped or unreadable path is a failed import, not an empty bibliography.
    if (const std::string reason = unreadableReason(fileName); !reason.empty()) {
        if (pluginProgress != nullptr)
            pluginProgress->setError("Cannot open file " + fileName + ": " + reason);
        return false;
    }

    if (graph == nullptr) {
        if (pluginProgress != nullptr)
            pluginProgress->setError("No graph to import into.");
        return false;
    }

    importbibtex::GraphBuilder builder(*graph, nodeMode, names, coauthorLimit);
    // A graph that already holds one of the import's properties with another type cannot take
    // the import's values.
    if (const std::string& name = builder.conflictingProperty(); !name.empty()) {
        if (pluginProgress != nullptr)
            pluginProgress->setError("Cannot import into this graph: its property \"" + name +
                                     "\" has another type");
        return false;
    }
    // Syntax errors cost their command and are reported as they are met; a file that cannot be
    // read or decoded, a lack of memory or any other failure ends the import.
    importbibtex::ImportDiagnostics diagnostics(fileName, pluginProgress);
    try {
        readWithProgress(builder, fileName, pluginProgress, diagnostics);
        // The graph grew as the file was read; what waits for the last entry is made now.
        const std::size_t entries = builder.entriesSeen();
        if (pluginProgress != nullptr) {
            pluginProgress->setPhase({"Building the graph", orv::ProgressUnit::Items, "entries"});
            pluginProgress->progressCount(0, entries);
        }
        builder.finish();
        if (pluginProgress != nullptr)
            pluginProgress->progressCount(entries, entries);
    } catch (const std::bad_alloc&) {
        // The failed allocation may have left an entry half made: nothing more is built.
        if (pluginProgress != nullptr)
            pluginProgress->setError("Not enough memory to import " + fileName);
        return false;
    } catch (const std::exception& e) {
        builder.finish();
        if (pluginProgress != nullptr)
            pluginProgress->setError(e.what());
        return false;
    }
    // The free pages between the graph's blocks go back to the system before the layout takes
    // its own.
    giveBackFreePages();
    if (dataSet != nullptr && names != importbibtex::Readable)
        dataSet->set(orv::plainLabelsSetting, std::string(readableSetting));
    if (pluginProgress != nullptr)
        noteLongAuthorLists(builder, fileName, pluginProgress->notes());

    bool result = true;
    if (nodeMode != 2) {
        auto* layout = graph->getLocalProperty<orv::LayoutProperty>("viewLayout");
        std::string errorMessage;
        result = graph->applyPropertyAlgorithm(layoutAlgorithm, layout, errorMessage,
                                               pluginProgress, nullptr);
    }
    return result;
}

ImportBibTeXFactory::ImportBibTeXFactory() {
    orv::PluginLister::registerPlugin(this);
}

orv::Plugin* ImportBibTeXFactory::createPluginObject(orv::PluginContext* context) {
    return new ImportBibTeX(context);
}

extern "C" {
ImportBibTeXFactory ImportBibTeXFactoryInitializer;
}
