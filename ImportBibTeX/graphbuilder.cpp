// The graph construction of the import: publication and author nodes, co-author or authorship
// edges, the data, laboratory and visual properties.
#include "graphbuilder.h"

#include "identity.h"
#include "korva.h"
#include "latex.h"
#include "number.h"
#include "utf8.h"

#include <author.h>
#include <base.h>
#include <entry.h>
#include <file.h>

#include <orvel/color.h>

#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>

namespace importbibtex {
namespace {

const char* const authorTexture = ":/bibtex/author.png";
constexpr std::string_view etAlLabel = "al. et";
constexpr int authorLabelPosition = 2;
constexpr int nodeShape = 4;
constexpr std::string_view readableEtAl = "et al.";

// The fields whose text is written verbatim, which the name style Readable does not decode.
bool isVerbatimField(std::string_view key) {
    return key == "url" || key == "doi" || key == "eprint" || key == "file" || key == "pdf" ||
           key == "biburl" || key == "ee";
}

// How complete the label `label` of a name is: the characters of its first names first, then
// its bytes (of two forms with the same first names, the one with accents or a junior part).
std::uint64_t labelWeight(const ReadableName& name, const std::string& label) {
    return std::uint64_t{name.firstLength()} << 32 | (label.size() & 0xFFFFFFFFu);
}

// Whether the values of `property` are text, so that text stored through it is made UTF-8.
bool holdsText(const orv::PropertyInterface& property) {
    const std::string type = property.getTypename();
    return type == "string" || type == "vector<string>";
}

// A line number of the model as a place: 0 when not known.
std::uint32_t lineOf(int line) {
    return static_cast<std::uint32_t>(line > 0 ? line : 0);
}

// An error in the author list of `entry`, placed at the line of its author field. The file name
// is left empty for the caller, which knows it.
qenbib::parsing_error authorListError(const qenbib::Entry& entry, const qenbib::Field& field,
                                      const qenbib::parsing_error& e) {
    return qenbib::parsing_error(std::string(),
                                 "in the author list of entry " + entry.key() + ": " + e.what(),
                                 lineOf(field.line() > 0 ? field.line() : entry.line()), 0);
}

// The text that gives the year of `entry`: its field "year", or without one its BibLaTeX field
// "date", whose leading digits are the year ("2020-02-01", "2020/2021"); "" without either. The
// fields are in ascending key order and "year" sorts after the usual others, so the search runs
// from the back.
std::string yearText(const qenbib::Entry& entry) {
    const auto& fields = entry.fields();
    auto* handles = const_cast<qenbib::Entry*>(&entry);
    for (auto at = fields.end(); at != fields.begin();) {
        --at;
        const std::string& key = at->first;
        if (key == "year")
            return qenbib::FieldHandle(handles, at).value();
        if (key < "year")
            break;
    }
    const auto date = fields.find("date");
    if (date != fields.end())
        return qenbib::FieldHandle(handles, date).value();
    return {};
}

// Whether a value is a bare number that an integer property holds: one part, of type Number,
// within the range of int (an ISBN written as a bare number is not, and would be lost).
bool isBareNumber(const qenbib::Field& field) {
    const auto& parts = field.valueParts();
    if (parts.size() != 1 || parts.front().type() != qenbib::Number)
        return false;
    const std::string_view digits = parts.front().content();
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size();
}

// For each entry, whether an entry before it has the same key: only the first entry with a key
// is imported. Found before the graph grows, so that the table of keys is gone by then; the
// table holds the keys as the numbers of their entries, and is sized for all of them at once.
std::vector<bool> repeatedKeys(const std::vector<qenbib::FileEntry>& entries) {
    KeyIndex seen([&entries](std::uint32_t i) { return std::string_view(entries[i].key()); });
    seen.reserve(entries.size());
    std::vector<bool> repeated(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        repeated[i] = !seen.insert(entries[i].key(), static_cast<std::uint32_t>(i)).second;
    return repeated;
}

} // namespace

bool isOthers(const qenbib::Author& author) {
    return author.first().empty() && author.von().empty() && author.jr().empty() &&
           author.last().size() == 1 && author.last()[0] == "others";
}

template <class P> P* GraphBuilder::obtain(const char* name) {
    P* property = graph_.getLocalProperty<P>(name);
    if (property == nullptr && conflict_.empty())
        conflict_ = name;
    return property;
}

GraphBuilder::GraphBuilder(orv::Graph& graph, unsigned nodeMode, unsigned names)
    : graph_(graph), withAuthorNodes_(nodeMode != Publications),
      withPublicationNodes_(nodeMode != Authors), coauthorEdges_(nodeMode == Authors),
      authorshipEdges_(nodeMode != Authors && nodeMode != Publications),
      readable_(names == Readable) {
    key_ = obtain<orv::StringProperty>("key");
    type_ = obtain<orv::StringProperty>("type");
    year_ = obtain<orv::IntegerProperty>("year");
    if (withAuthorNodes_)
        fromKorva_ = obtain<orv::BooleanProperty>("from KoRVA");
    if (withPublicationNodes_) {
        korvaAuthors_ = obtain<orv::IntegerVectorProperty>("KoRVA authors");
        korvaTeams_ = obtain<orv::StringVectorProperty>("KoRVA teams");
    }
    if (withAuthorNodes_)
        korvaTeam_ = obtain<orv::StringProperty>("KoRVA team");
    if (withPublicationNodes_)
        authors_ = obtain<orv::StringVectorProperty>("authors");
    if (withAuthorNodes_) {
        name_ = obtain<orv::StringProperty>("name");
        publicationCount_ = obtain<orv::IntegerProperty>("publications");
    }
    viewLabel_ = obtain<orv::StringProperty>("viewLabel");
    viewLabelPosition_ = obtain<orv::IntegerProperty>("viewLabelPosition");
    viewColor_ = obtain<orv::ColorProperty>("viewColor");
    viewTexture_ = obtain<orv::StringProperty>("viewTexture");
    if (auto* shape = obtain<orv::IntegerProperty>("viewShape"))
        shape->setAllNodeValue(nodeShape);
}

// A field is an integer property only when its value is a bare number in every entry that is
// imported: a single braced or composed value makes it a string property for all of them.
void GraphBuilder::findNumberFields(const std::vector<qenbib::FileEntry>& entries,
                                    const std::vector<bool>& repeated) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (repeated[i])
            continue;
        for (const auto& [key, field] : entries[i].fields()) {
            const std::size_t slot = fieldSlot(key);
            if (bareNumbers_[slot] && !isBareNumber(field))
                bareNumbers_[slot] = false;
        }
    }
}

// The entries of a file share one string per field key, so a key is found by its address, and
// by its text only the first time that address is met.
std::size_t GraphBuilder::fieldSlot(const std::string& key) {
    const auto [byAddress, newAddress] = slotByAddress_.try_emplace(&key, 0);
    if (newAddress) {
        const auto [byText, newText] = slotByText_.try_emplace(key, bareNumbers_.size());
        if (newText)
            bareNumbers_.push_back(true);
        byAddress->second = byText->second;
    }
    return byAddress->second;
}

void GraphBuilder::build(const qenbib::File& file, qenbib::DiagnosticSink* diagnostics,
                         const std::function<void(std::size_t, std::size_t)>& progress) {
    buildFrom(file, nullptr, diagnostics, progress);
}

void GraphBuilder::build(qenbib::File&& file, qenbib::DiagnosticSink* diagnostics,
                         const std::function<void(std::size_t, std::size_t)>& progress) {
    buildFrom(file, &file, diagnostics, progress);
}

void GraphBuilder::buildFrom(const qenbib::File& file, qenbib::File* release,
                             qenbib::DiagnosticSink* diagnostics,
                             const std::function<void(std::size_t, std::size_t)>& progress) {
    const auto done = [release](std::size_t i) {
        if (release != nullptr)
            release->releaseEntry(i);
    };
    const auto& entries = file.entries();
    const std::vector<bool> repeated = repeatedKeys(entries);
    if (withPublicationNodes_) {
        findNumberFields(entries, repeated);
        graph_.addNodes(static_cast<unsigned>(entries.size()), publications_);
    }
    std::size_t imported = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (progress && i % 1000 == 0)
            progress(i, entries.size());
        const qenbib::FileEntry& entry = entries[i];
        if (repeated[i]) {
            if (diagnostics != nullptr)
                diagnostics->report({qenbib::Severity::Warning,
                                     qenbib::DiagnosticKind::RepeatedEntry, std::string(),
                                     lineOf(entry.line()), 0, "repeated entry " + entry.key()});
            done(i);
            continue;
        }
        orv::node publication;
        if (withPublicationNodes_) {
            publication = publications_[imported];
            usedPublications_ = imported + 1;
        }
        ++imported;
        if (diagnostics == nullptr) {
            buildEntry(entry, publication);
            done(i);
            continue;
        }
        try {
            buildEntry(entry, publication);
        } catch (const qenbib::parsing_error& e) {
            diagnostics->report({qenbib::Severity::Error, qenbib::DiagnosticKind::AuthorList,
                                 std::string(), e.line(), e.column(), e.what()});
        }
        done(i);
    }
    if (progress)
        progress(entries.size(), entries.size());
}

void GraphBuilder::buildEntry(const qenbib::Entry& entry, orv::node publication) {
    // Field texts come through handles, which the entry hands out only from a mutable object;
    // nothing here changes the entry.
    auto* fields = const_cast<qenbib::Entry*>(&entry);
    const auto& map = entry.fields();
    const int year = leadingInt(yearText(entry));
    if (publication.isValid()) {
        key_->setNodeValue(publication, entry.key());
        type_->setNodeValue(publication, entry.type());
        year_->setNodeValue(publication, year);
        viewLabel_->setNodeValue(publication, entry.key());
        viewColor_->setNodeValue(publication, orv::Color::Beige);
    }
    for (auto at = map.begin(); at != map.end(); ++at) {
        const std::string& key = at->first;
        if (key == "year")
            continue;
        if (key == "author") {
            try {
                addAuthors(entry, qenbib::FieldHandle(fields, at).value(), publication, year);
            } catch (const qenbib::parsing_error& e) {
                throw authorListError(entry, at->second, e);
            }
        } else if (publication.isValid())
            storeField(publication, key, at->second, qenbib::FieldHandle(fields, at).value());
    }
}

void GraphBuilder::storeField(orv::node publication, const std::string& key,
                              const qenbib::Field& field, std::string text) {
    const bool number = bareNumbers_[fieldSlot(key)] && isBareNumber(field);
    if (number) {
        if (auto* property = graph_.getLocalProperty<orv::IntegerProperty>(key)) {
            property->setNodeStringValue(publication, text);
            return;
        }
    } else if (auto* property = graph_.getLocalProperty<orv::StringProperty>(key)) {
        prepareText(key, text);
        property->setNodeValue(publication, std::move(text));
        return;
    }
    // The property exists with another type (it is named like one of the import's own
    // properties, or the graph held it before): store the text through that property; what it
    // does not accept is left out.
    orv::PropertyInterface* existing = graph_.getProperty(key);
    if (holdsText(*existing))
        prepareText(key, text);
    existing->setNodeStringValue(publication, text);
}

void GraphBuilder::prepareText(const std::string& key, std::string& text) {
    forceUtf8String(text);
    if (readable_ && !isVerbatimField(key) && mayHoldLatex(text)) {
        decodeLatex(text, decoded_);
        text.swap(decoded_);
    }
}

bool GraphBuilder::writeAuthorLabel(const qenbib::Author& author, std::string& label) {
    if (readable_) {
        readableName_.read(author.first(), author.von(), author.last(), author.jr());
        readableName_.writeLabel(label);
        return label == readableEtAl || label == etAlLabel;
    }
    writeJoined(lastNames_, author.last());
    // The label is made UTF-8 only where it is stored: for "authors", and for a new node.
    // The test for "al. et" gives the same answer before.
    writeLabelText(label, author.first(), lastNames_);
    const bool etAl = label == etAlLabel;
    if (withPublicationNodes_)
        forceUtf8String(label);
    return etAl;
}

void GraphBuilder::relabel(std::uint32_t number, const std::string& label) {
    const std::uint64_t weight = labelWeight(readableName_, label);
    if (weight <= labelWeights_[number])
        return;
    labelWeights_[number] = weight;
    name_->setNodeValue(authorNodes_[number], label);
    viewLabel_->setNodeValue(authorNodes_[number], label);
}

void GraphBuilder::addAuthors(const qenbib::Entry& entry, const std::string& authorText,
                              orv::node publication, int year) {
    KorvaComment korva = readKorvaComment(entry.comment());
    if (publication.isValid() && korva.hasTeams)
        korvaTeams_->setNodeValue(publication, korva.teams);

    // Readable names are split as BibTeX splits them, special characters deciding case too.
    authorList_.readFrom(authorText.c_str(),
                         readable_ ? qenbib::WordCase::BibTeX : qenbib::WordCase::OutsideBraces);
    ++entries_;

    // One label per author for "authors"; the strings left from the entry before keep their
    // storage.
    if (withPublicationNodes_)
        labels_.resize(authorList_.size());
    members_.clear();
    occurrences_.clear();
    std::size_t usedTeams = 0;
    for (std::size_t k = 0; k < authorList_.size(); ++k) {
        const qenbib::Author& author = authorList_[k];
        const bool member = korva.members.isMember(static_cast<int>(k));
        if (member)
            members_.push_back(static_cast<int>(k));
        std::string& label = withPublicationNodes_ ? labels_[k] : label_;
        const bool etAl = writeAuthorLabel(author, label);
        // "et al." lists the paper's further authors without naming them: no node for it.
        if (!withAuthorNodes_ || etAl || isOthers(author))
            continue;

        if (readable_)
            readableName_.writeIdentityKey(identity_, member);
        else
            writeIdentityKey(identity_, author.first(), lastNames_, member);
        const auto [number, created] =
            authorIndex_.insert(identity_, static_cast<std::uint32_t>(authorNodes_.size()));
        if (created) {
            const orv::node n = graph_.addNode();
            authorKeys_.add(identity_);
            authorNodes_.push_back(n);
            entryCounts_.push_back(0);
            lastEntry_.push_back(0);
            if (!withPublicationNodes_ && !readable_)
                forceUtf8String(label);
            if (readable_)
                labelWeights_.push_back(labelWeight(readableName_, label));
            name_->setNodeValue(n, label);
            if (member && korva.hasTeams && usedTeams < korva.teams.size())
                korvaTeam_->setNodeValue(n, korva.teams[usedTeams++]);
            viewLabel_->setNodeValue(n, label);
            viewLabelPosition_->setNodeValue(n, authorLabelPosition);
            viewTexture_->setNodeValue(n, authorTexture);
        } else if (readable_) {
            relabel(number, label);
        }
        const orv::node authorNode = authorNodes_[number];
        if (lastEntry_[number] != entries_) {
            lastEntry_[number] = entries_;
            ++entryCounts_[number];
        }
        occurrences_.push_back(authorNode);
        if (member) {
            fromKorva_->setNodeValue(authorNode, true);
            viewColor_->setNodeValue(authorNode, orv::Color::Aquamarine);
        }
        if (authorshipEdges_)
            year_->setEdgeValue(graph_.addEdge(authorNode, publication), year);
    }

    if (publication.isValid()) {
        authors_->setNodeValue(publication, labels_);
        korvaAuthors_->setNodeValue(publication, members_);
    }
    if (coauthorEdges_) {
        for (std::size_t a = 0; a < occurrences_.size(); ++a)
            for (std::size_t b = a + 1; b < occurrences_.size(); ++b) {
                const orv::edge e = graph_.addEdge(occurrences_[a], occurrences_[b]);
                key_->setEdgeValue(e, entry.key());
                type_->setEdgeValue(e, entry.type());
                year_->setEdgeValue(e, year);
            }
    }
}

void GraphBuilder::finish() {
    for (std::size_t k = 0; k < authorNodes_.size(); ++k)
        publicationCount_->setNodeValue(authorNodes_[k], entryCounts_[k]);
    for (std::size_t i = usedPublications_; i < publications_.size(); ++i)
        graph_.delNode(publications_[i], false);
    publications_.resize(usedPublications_);

    if (!withPublicationNodes_)
        return;
    if (korvaTeams_->numberOfNonDefaultValuatedNodes() == 0) {
        graph_.delLocalProperty("KoRVA teams");
        korvaTeams_ = nullptr;
        if (withAuthorNodes_) {
            graph_.delLocalProperty("KoRVA team");
            korvaTeam_ = nullptr;
        }
    }
    if (korvaAuthors_->numberOfNonDefaultValuatedNodes() == 0) {
        graph_.delLocalProperty("KoRVA authors");
        korvaAuthors_ = nullptr;
    }
}

} // namespace importbibtex
