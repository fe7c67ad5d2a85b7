// The ImportBibTeX plug-in: the import "BibTeX" that builds a graph of authors and publications
// from a .bib file, and the factory through which the host creates it.
#pragma once

#include <orvel/importmodule.h>

#include <list>
#include <string>

#define IMPORTBIBTEX_EXPORT __attribute__((visibility("default")))

/// The import "BibTeX" (group "File"). Its parameters are "file::filename", the .bib file to
/// read, "Nodes to import", which of authors and publications become nodes, "Names", whether
/// names and texts stay "As written" or become "Readable" (see importbibtex::NameStyle), and
/// "Co-author limit", the most authors whose publication gives co-author edges (0, the
/// default: no limit).
class ImportBibTeX : public orv::ImportModule {
public:
    /// Declares the three parameters; takes graph, data set and progress from `context`.
    explicit ImportBibTeX(const orv::PluginContext* context);

    std::string name() const override;
    std::string group() const override;
    std::string author() const override;
    std::string date() const override;
    std::string info() const override;
    std::string release() const override;
    std::string orvelRelease() const override;
    /// The one extension "bib".
    std::list<std::string> fileExtensions() const override;

    /// Reads the file named by "file::filename" and builds the graph for the node mode chosen by
    /// "Nodes to import", then lays it out with "FM^3 (OGDF)" unless only publications are nodes.
    /// False, with the reason as the progress error, for an empty file name or a file that
    /// cannot be opened (the graph is then untouched), or for a graph that holds one of the
    /// import's properties with another type; false, with the graph holding what was built,
    /// when the file cannot be read to its end or decoded, when memory runs out ("Not enough
    /// memory to import FILE") or the reader fails otherwise; false when the layout fails.
    /// A BibTeX syntax error costs its command: it is reported on orv::error() as one line
    /// "BibTeX file parsing error: FILE:LINE:COLUMN: MESSAGE" and the read goes on at the next
    /// command; an author list that does not parse costs the rest of its entry, reported the
    /// same way with the entry's key and the line of the field. Those, the entries left out for
    /// a key already used, and the reader's warnings are counted in the progress object's notes
    /// (see importdiagnostics.h), as is each entry whose author list names more than
    /// importbibtex::manyAuthors persons in the node mode Authors (a warning with its key, its
    /// numbers of authors and co-author edges and their share of all co-author edges, or that they
    /// were left out); nothing is printed on standard output. With "As written", leaves
    /// "Names=Readable" under orv::plainLabelsSetting in the data set.
    bool importGraph() override;

private:
    // The import itself; `fileName` is the file's name as soon as the parameters give it.
    bool importFile(std::string& fileName);
};

/// Creates ImportBibTeX objects for the host.
class ImportBibTeXFactory : public orv::FactoryInterface {
public:
    /// Registers this factory with the host's plug-in lister.
    ImportBibTeXFactory();
    /// A new ImportBibTeX built from `context`, owned by the caller.
    orv::Plugin* createPluginObject(orv::PluginContext* context) override;
};

extern "C" {
/// The plug-in's one factory; constructing it at library load registers the import.
extern IMPORTBIBTEX_EXPORT ImportBibTeXFactory ImportBibTeXFactoryInitializer;
}
