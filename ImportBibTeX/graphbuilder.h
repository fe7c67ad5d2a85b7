// GraphBuilder: turns the entries of a parsed .bib file into the nodes, edges and properties of
// a graph, in one of the three node modes of the import.
#pragma once

#include <orvel/graph.h>
#include <orvel/properties.h>

#include "identity.h"
#include "keyindex.h"

#include <author.h>
#include <diagnostics.h>

#include <absl/container/flat_hash_map.h>

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qenbib {
class Entry;
class Field;
class File;
class FileEntry;
} // namespace qenbib

namespace importbibtex {

/// The node modes, as the index of the chosen "Nodes to import" value. Any other index behaves
/// like AuthorsAndPublications.
enum NodeMode : unsigned { Authors = 0, AuthorsAndPublications = 1, Publications = 2 };

/// How names and text reach the graph, as the index of the chosen "Names" value.
/// AsWritten: labels keep the LaTeX of the file, an author node is labelled by its first
/// occurrence, identity keys are the first names' initials and the last names as written.
/// Readable: labels, "authors" and the text fields of publications are decoded from LaTeX
/// (decodeLatex), labels hold the von and junior parts, keys take the von part and fold
/// diacritics (ReadableName), and an author node is labelled by its most complete form, the one
/// with the longest first names. Any other index behaves like AsWritten.
enum NameStyle : unsigned { AsWritten = 0, Readable = 1 };

/// Author lists of more names than this are reported with the edges they give (LongAuthorList).
inline constexpr std::size_t manyAuthors = 100;

/// An entry whose author list names more than manyAuthors persons, in the node mode Authors,
/// where its N authors give N(N-1)/2 co-author edges.
struct LongAuthorList {
    std::string key;
    std::uint32_t line = 0;  // where the entry starts
    std::size_t authors = 0; // the names as written, each repetition counted
    std::uint64_t edges = 0; // the co-author edges they give
    bool leftOut = false;    // whether those edges were left out for the co-author limit
};

/// Builds the graph of one import. The three steps run in order: the constructor prepares the
/// properties, build() adds the elements of a file (or add() its entries one by one, as they
/// are read), finish() completes the graph and removes what nothing uses. build() and add() may
/// stop midway on a qenbib::parsing_error; finish() still leaves a consistent graph then.
///
/// Entry by entry or from a whole file, the graph is the same: what depends on entries still to
/// come waits for finish(). A field is an integer property only when its value is a bare number
/// in every imported entry, so the build keeps the text of its values until finish() knows;
/// and as the publication nodes of all entries come before the author nodes, the author nodes
/// of mode "Authors & Publications", with their edges, are made by finish().
class GraphBuilder {
public:
    /// Obtains the properties the node mode writes, in a fixed order, and makes shape 4 the
    /// default shape of every node. `graph` must outlive the builder. In the node mode Authors,
    /// a publication whose author list writes more than `coauthorLimit` names (0: no limit)
    /// gives no co-author edges; its authors are nodes and count it all the same.
    GraphBuilder(orv::Graph& graph, unsigned nodeMode, unsigned names = AsWritten,
                 std::size_t coauthorLimit = 0);
    GraphBuilder(const GraphBuilder&) = delete;
    GraphBuilder& operator=(const GraphBuilder&) = delete;
    ~GraphBuilder();

    /// The name of the first property that the node mode writes but that the graph already holds
    /// with another type, so that it cannot be written; empty when there is none. The builder
    /// must not build() or finish() then.
    const std::string& conflictingProperty() const { return conflict_; }

    /// Adds the entries of `file`, in file order; an entry whose key was already seen is skipped.
    /// An author list that does not parse ends its entry: the fields stored before the author
    /// field stay, and none of its authors are added. Without `diagnostics`, that throws
    /// qenbib::parsing_error located at the line of the author field (no file name, column 0)
    /// and naming the entry, and what was built stays. With `diagnostics`, the same error goes
    /// there (Severity::Error, DiagnosticKind::AuthorList, no file name, that line, column 0,
    /// the parsing_error's message) and the build goes on with the next entry; each entry
    /// skipped for its key goes there too (Severity::Warning, DiagnosticKind::RepeatedEntry, the
    /// entry's line, message "repeated entry KEY").
    /// When `progress` is set, it is called every thousand entries and at the end with the
    /// entries done and their number.
    void build(const qenbib::File& file, qenbib::DiagnosticSink* diagnostics = nullptr,
               const std::function<void(std::size_t done, std::size_t total)>& progress = {});
    /// The same, emptying each entry of `file` (File::releaseEntry) once it is in the graph, so
    /// that the graph grows into the memory that the entries give back.
    void build(qenbib::File&& file, qenbib::DiagnosticSink* diagnostics = nullptr,
               const std::function<void(std::size_t done, std::size_t total)>& progress = {});
    /// Adds `entry`, the next entry of the file in file order, as build() adds each entry,
    /// reporting to `diagnostics` in the same way. The entry is not used after the call, except
    /// that the string of each field key must keep its text while the build runs (the entries
    /// of one File, or of one File::readEntries, share their keys' strings).
    void add(const qenbib::Entry& entry, qenbib::DiagnosticSink* diagnostics = nullptr);
    /// The entries added or skipped so far, repeated keys included.
    std::size_t entriesSeen() const { return entriesSeen_; }

    /// Makes the author nodes and edges that wait for the end, gives each author node its number
    /// of publications (the entries it appears in), turns each field property whose values were
    /// all bare numbers into an integer property at its place, removes the publication nodes that
    /// no entry used (each skipped duplicate, and each entry not reached when build() stopped
    /// early, has one, so that the author nodes are numbered after the publication nodes of all
    /// entries), then the laboratory properties that no node uses. A second call does nothing.
    void finish();

    /// In the node mode Authors, the entries built whose author lists name more than
    /// manyAuthors persons, in file order.
    const std::vector<LongAuthorList>& longAuthorLists() const { return longAuthorLists_; }
    /// The co-author edges added.
    std::uint64_t coauthorEdgeCount() const { return coauthorEdgeCount_; }

private:
    // The graph's property `name` of type P, created when absent; null, with the name kept as
    // the conflict, when the graph holds it with another type.
    template <class P> P* obtain(const char* name);
    // Both forms of build(); `release` is the file whose entries are emptied, or null.
    void buildFrom(const qenbib::File& file, qenbib::File* release,
                   qenbib::DiagnosticSink* diagnostics,
                   const std::function<void(std::size_t, std::size_t)>& progress);
    // Notes which fields of an imported entry are not bare numbers.
    void findNumberFields(const qenbib::Entry& entry);
    // Whether an entry with `key` was added before; remembers the key.
    bool repeatedKey(const std::string& key);
    // Lets the authorship edge from the author numbered `author` to `publication` wait.
    void addWaitingEdge(std::uint32_t author, orv::node publication);
    // Forgets the keys of the entries seen, giving back their strings.
    void releaseEntryKeys();
    // The place of the field key `key` in bareNumbers_, made on first use.
    std::size_t fieldSlot(const std::string& key);
    void buildEntry(const qenbib::Entry& entry, orv::node publication);
    void addAuthors(const qenbib::Entry& entry, std::string_view authorText, orv::node publication,
                    int year);
    // Where the values of a field key go: the property that the key names, found on the key's
    // first value, whether its values are text, and whether the build made it (as text, to
    // become an integer property at the end when all values are bare numbers).
    struct FieldProperty {
        orv::PropertyInterface* property = nullptr;
        enum Kind { String, Other } kind = Other;
        bool text = false;
        bool made = false;
    };
    FieldProperty fieldProperty(const std::string& key);
    // Stores the text `text` of a field named `key` on `publication`; `text` may be changed.
    void storeField(orv::node publication, const std::string& key, std::string& text);
    // Turns the text properties of the fields whose values were all bare numbers into integer
    // properties.
    void makeNumberProperties();
    // An author node labelled `label`, of the KoRVA team `team` unless null.
    orv::node addAuthorNode(const std::string& label, const std::string* team);
    // Marks the author node `n` as from KoRVA.
    void markMember(orv::node n);
    // Mode "Authors & Publications": the author nodes and edges that waited for the end.
    void addWaitingAuthors();
    // Makes field text UTF-8, and readable in the name style Readable unless `key` names a
    // field that is written verbatim (a URL, a DOI ...).
    void prepareText(const std::string& key, std::string& text);
    // The label of `author` into `label`, and whether it is "et al.", which names nobody. As
    // written and without publication nodes, only whether it is "et al.": the label of a new
    // node is written by writeNewLabel, after writeAuthorLabel of the same author.
    bool writeAuthorLabel(const qenbib::PersonList::Person& author, std::string& label);
    void writeNewLabel(const qenbib::PersonList::Person& author, std::string& label);
    // Readable: relabels the author node of `record` with `label` when that is a more complete
    // form of its name than its label so far.
    void relabel(AuthorRecord& record, const std::string& label);

    orv::Graph& graph_;
    bool withAuthorNodes_;      // modes 0 and 1
    bool withPublicationNodes_; // modes 1 and 2
    bool coauthorEdges_;        // mode 0
    bool authorshipEdges_;      // mode 1
    bool readable_;             // the name style Readable
    std::size_t coauthorLimit_; // 0: none
    std::uint64_t coauthorEdgeCount_ = 0;
    std::vector<LongAuthorList> longAuthorLists_;

    // The properties of the mode; null for those the mode does not have.
    orv::StringProperty* key_ = nullptr;
    orv::StringProperty* type_ = nullptr;
    orv::IntegerProperty* year_ = nullptr;
    orv::BooleanProperty* fromKorva_ = nullptr;
    orv::IntegerVectorProperty* korvaAuthors_ = nullptr;
    orv::StringVectorProperty* korvaTeams_ = nullptr;
    orv::StringProperty* korvaTeam_ = nullptr;
    orv::StringVectorProperty* authors_ = nullptr;
    orv::StringProperty* name_ = nullptr;
    orv::IntegerProperty* publicationCount_ = nullptr; // "publications" of author nodes
    orv::StringProperty* viewLabel_ = nullptr;
    orv::IntegerProperty* viewLabelPosition_ = nullptr;
    orv::ColorProperty* viewColor_ = nullptr;
    orv::StringProperty* viewTexture_ = nullptr;
    std::string conflict_;
    // For each field key, whether its value is a bare number in every imported entry, which
    // makes it an integer property; the keys' slots in bareNumbers_ are found by the address of
    // the key's string (valid while build() runs) or by its text.
    std::vector<bool> bareNumbers_;
    absl::flat_hash_map<const std::string*, std::size_t> slotByAddress_;
    absl::flat_hash_map<std::string, std::size_t> slotByText_;
    // By the keys' slots: where their values go.
    std::vector<FieldProperty> fieldProperties_;

    // The author nodes by identity key, with their counts: see AuthorTable.
    AuthorTable authorTable_{readable_};
    std::uint32_t entries_ = 0; // entries with an author list so far
    // The publication nodes, one per imported entry: as nothing else makes nodes while the
    // entries come, their ids follow each other from the first.
    unsigned firstPublication_ = 0;
    unsigned publicationNodes_ = 0;
    // The keys of the entries so far, to find the repeated ones. With publication nodes, each is
    // the graph's own string of the key, the one the publication's key and label hold, found by
    // its slot in the graph's pool, where the index holds a reference to it (a field named "key"
    // may give the key property another value). Without, they are numbered in a store of their
    // own.
    struct PoolKeys {
        orv::Graph* graph;
        std::string_view operator()(std::uint32_t slot) const {
            return graph->stringPool().text(slot);
        }
    };
    KeyIndex<PoolKeys> pooledKeys_{PoolKeys{&graph_}};
    KeyStore entryKeys_;
    KeyIndex<KeyStore::Texts> entryIndex_{KeyStore::Texts{&entryKeys_}};
    std::size_t entriesSeen_ = 0;
    std::size_t fileEntries_ = 0; // the entries of the files given to build()
    bool finished_ = false;

    // Mode "Authors & Publications": the author nodes to make, numbered in the order they were
    // met (the number stands for the node in their records until finish()), their KoRVA teams,
    // the authorship edges in the order they were met, and at the end the nodes by number. An
    // edge waits as the number of its author, after a mark with the place of its publication
    // among the publications where that changes; its year is the publication's.
    struct WaitingAuthor {
        std::string label;
        bool member = false;
    };
    static constexpr std::uint32_t kPublicationMark = std::uint32_t(1) << 31;
    std::vector<WaitingAuthor> waitingAuthors_;
    absl::flat_hash_map<std::uint32_t, std::string> waitingTeams_;
    orv::detail::BlockArray<std::uint32_t> waitingEdges_;
    unsigned lastEdgePublication_ = UINT_MAX; // the publication of the edge that waits last
    std::vector<orv::node> authorNodes_;

    // Scratch of one entry's authors, kept from entry to entry so that their storage is reused.
    qenbib::PersonList authorList_;
    std::vector<std::string> labels_; // for "authors"
    std::string label_;               // without publication nodes
    std::vector<int> members_;
    std::vector<orv::node> occurrences_;
    std::string_view lastNames_; // of the author at hand: its one word or joinedLastNames_
    std::string joinedLastNames_;
    std::string fieldText_; // the text of a field made of several parts
    std::string identity_;
    ReadableName readableName_;
    std::string decoded_;
};

/// Whether `author` is BibTeX's "et al.": a person whose only word is `others`.
bool isOthers(const qenbib::PersonList::Person& author);

} // namespace importbibtex
