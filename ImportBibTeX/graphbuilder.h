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
/// properties, build() adds the elements of a file, finish() removes what nothing uses. build()
/// may stop midway on a qenbib::parsing_error; finish() still leaves a consistent graph then.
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

    /// Gives each author node its number of publications (the entries it appears in), removes
    /// the publication nodes that no entry used (those of skipped duplicates, and of entries not
    /// reached when build() stopped early), then the laboratory properties that no node uses.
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
    void findNumberFields(const std::vector<qenbib::FileEntry>& entries,
                          const std::vector<bool>& repeated);
    // The place of the field key `key` in bareNumbers_, made on first use.
    std::size_t fieldSlot(const std::string& key);
    void buildEntry(const qenbib::Entry& entry, orv::node publication);
    void addAuthors(const qenbib::Entry& entry, std::string_view authorText, orv::node publication,
                    int year);
    // Where the values of a field key go, by whether they are bare numbers: the property that
    // the key names, found on the key's first value, and whether its values are text.
    struct FieldProperty {
        orv::PropertyInterface* property = nullptr;
        enum Kind { Integer, String, Other } kind = Other;
        bool text = false;
    };
    FieldProperty fieldProperty(const std::string& key, bool number);
    // Stores the text `text` of `field`, named `key`, on `publication`; `text` may be changed.
    void storeField(orv::node publication, const std::string& key, const qenbib::Field& field,
                    std::string& text);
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
    // By the keys' slots, and by whether the value is a bare number: where their values go.
    std::vector<std::array<FieldProperty, 2>> fieldProperties_;

    // The author nodes by identity key, with their counts: see AuthorTable.
    AuthorTable authorTable_{readable_};
    std::uint32_t entries_ = 0; // entries with an author list so far
    std::vector<orv::node> publications_;
    std::size_t usedPublications_ = 0; // publication nodes that hold an entry, from the front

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
