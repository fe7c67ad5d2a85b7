// The summary of a graph that the command prints after an import.
#pragma once

#include <ostream>
#include <string>

namespace orv {
class Graph;
class Notes;
} // namespace orv

namespace orv::cli {

/// Writes what a reader of a bibliography's graph wants to know at once, recognising the
/// graph's parts by the properties the BibTeX import writes: the numbers of authors ("name"),
/// publications ("key" of nodes, or the distinct "key"s of co-author edges when publications
/// are no nodes) and edges, the years covered ("year", 0 meaning none), the ten most connected
/// authors with their degree (and their number of distinct co-authors when authors are the
/// only nodes), the ten largest communities (the integer property "community", -1 meaning
/// none) by their numbers of authors (of nodes when there are no authors, with their numbers of
/// publications beside when there are both) with their three most connected members, named by
/// "name" or else "viewLabel", and the laboratory members ("from KoRVA", with their
/// "KoRVA team"). A graph without author or publication nodes is summarised by its numbers of
/// nodes and edges.
void printSummary(const orv::Graph& graph, std::ostream& out);

/// Writes, after a blank line, how many author labels ("name" of nodes) hold LaTeX commands (a
/// backslash or a brace), followed by `setting` when it is not empty: the parameter setting that
/// the import names for reading them, as in
///     12 author labels hold LaTeX commands; --set "Names=Readable" reads them
/// Writes nothing when no label holds one.
void printMarkupNote(const orv::Graph& graph, const std::string& setting, std::ostream& out);

/// Writes one line per property of `graph` (in creation order) with its name, type, and the
/// numbers of nodes and edges whose value is not the default.
void printProperties(const orv::Graph& graph, std::ostream& out);

/// Writes the notes of an import, when there are any: an empty line, "Import notes:", then per
/// level and kind a line with the level ("error", "warning", "note"), the count (aligned to the
/// right) and the kind, followed by its examples, one a line, indented below the kind, and
/// "..." when there were more notes than examples.
void printNotes(const orv::Notes& notes, std::ostream& out);

/// The error notes as one phrase, "KIND: COUNT, KIND: COUNT", in the order of their first note;
/// empty when there is none.
std::string errorNotesPhrase(const orv::Notes& notes);

} // namespace orv::cli
