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

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace importbibtex {
namespace {

const char* const authorTexture = ":/bibtex/author.png";
constexpr std::string_view etAlLabel = "al. et";
constexpr int authorLabelPosition = 2;
constexpr int nodeShape = 4;
constexpr std::string_view readableEtAl = "et al.";
// The room that the buffers reused from entry to entry keep after a value: a huge value leaves
// none of its size in them.
constexpr std::size_t keptBuffer = std::size_t(1) << 16;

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

// The text of the value of the field at `at` of `entry`: its one part when it has one that is
// not a macro, where it is, otherwise the value made into `buffer`.
std::string_view fieldText(const qenbib::Entry& entry, qenbib::FieldMap::const_iterator at,
                           std::string& buffer) {
    const auto parts = at->second.valueParts();
    if (parts.size() == 1 && parts.front().type() != qenbib::StringName)
        return parts.front().content();
    // Field texts come through handles, which the entry hands out only from a mutable object;
    // nothing here changes the entry.
    buffer = qenbib::FieldHandle(const_cast<qenbib::Entry*>(&entry), at).value();
    return buffer;
}

// The year of `entry`: the leading digits of its field "year", or without one of its BibLaTeX
// field "date" ("2020-02-01", "2020/2021"); 0 without either. The fields are in ascending key
// order and "year" sorts after the usual others, so the search runs from the back.
int yearOf(const qenbib::Entry& entry, std::string& buffer) {
    const auto& fields = entry.fields();
    for (auto at = fields.end(); at != fields.begin();) {
        --at;
        const std::string& key = at->first;
        if (key == "year")
            return leadingInt(fieldText(entry, at, buffer));
        if (key < "year")
            break;
    }
    const auto date = fields.find("date");
    if (date != fields.end())
        return leadingInt(fieldText(entry, date, buffer));
    return leadingInt({});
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

// Writes `size` at `out` in as few bytes as it takes, seven bits to a byte; returns the end.
char* putSize(char* out, std::size_t size) {
    for (; size >= 0x80; size >>= 7)
        *out++ = static_cast<char>(0x80 | (size & 0x7F));
    *out++ = static_cast<char>(size);
    return out;
}

// The key of a form of a name: whether a KoRVA member wrote it, then each of its four parts as
// its number of words and each word with its length before it, so that two names have one key
// exactly when they are written with the same words in the same parts. Written at the front of
// `buffer`, which grows as needed and is never made shorter: the key is the view returned.
std::string_view writeFormKey(std::string& buffer, const qenbib::PersonList::Person& author,
                              bool member) {
    const qenbib::PersonList::Part parts[] = {author.first, author.von, author.last, author.jr};
    // A size takes at most ten bytes.
    std::size_t most = 1;
    for (const qenbib::PersonList::Part part : parts) {
        most += 10 + 10 * part.size();
        for (const std::string_view word : part)
            most += word.size();
    }
    if (buffer.size() < most)
        buffer.resize(std::max(most, 2 * buffer.size()));
    char* const begin = buffer.data();
    char* out = begin;
    *out++ = member ? 'm' : 'o';
    for (const qenbib::PersonList::Part part : parts) {
        out = putSize(out, part.size());
        for (const std::string_view word : part) {
            out = putSize(out, word.size());
            out = std::copy(word.begin(), word.end(), out);
        }
    }
    return {begin, static_cast<std::size_t>(out - begin)};
}

// Whether the form of name whose key is `key` may cost to decode: whether it holds a byte
// outside ASCII or one of LaTeX's markup (a length byte may count too, which costs nothing).
bool costlyForm(std::string_view key) {
    static constexpr auto marked = [] {
        std::array<bool, 256> bytes{};
        for (std::size_t b = 0x80; b < 256; ++b)
            bytes[b] = true;
        for (const char c : std::string_view("\\{}~$-`'"))
            bytes[static_cast<unsigned char>(c)] = true;
        return bytes;
    }();
    return std::any_of(key.begin(), key.end(),
                       [](char c) { return marked[static_cast<unsigned char>(c)]; });
}

} // namespace

bool isOthers(const qenbib::PersonList::Person& author) {
    return author.first.empty() && author.von.empty() && author.jr.empty() &&
           author.last.size() == 1 && author.last[0] == "others";
}

template <class P> P* GraphBuilder::obtain(const char* name) {
    P* property = graph_.getLocalProperty<P>(name);
    if (property == nullptr && conflict_.empty())
        conflict_ = name;
    return property;
}

GraphBuilder::GraphBuilder(orv::Graph& graph, unsigned nodeMode, unsigned names,
                           std::size_t coauthorLimit)
    : graph_(graph), withAuthorNodes_(nodeMode != Publications),
      withPublicationNodes_(nodeMode != Authors), coauthorEdges_(nodeMode == Authors),
      authorshipEdges_(nodeMode != Authors && nodeMode != Publications),
      readable_(names == Readable), coauthorLimit_(coauthorLimit) {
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
// imported: a single braced or composed value makes it a string property for all of them. Every
// field of the entry counts, those after a broken author list too.
void GraphBuilder::findNumberFields(const qenbib::Entry& entry) {
    for (const auto& [key, field] : entry.fields()) {
        const std::size_t slot = fieldSlot(key);
        if (bareNumbers_[slot] && !isBareNumber(field))
            bareNumbers_[slot] = false;
    }
}

GraphBuilder::~GraphBuilder() {
    releaseEntryKeys();
}

// Only the first entry with a key is imported. With publication nodes, the key's string in the
// graph's pool is the one that the publication's key and label then share.
bool GraphBuilder::repeatedKey(const std::string& key) {
    if (!withPublicationNodes_) {
        const auto number = static_cast<std::uint32_t>(entryKeys_.size());
        if (!entryIndex_.insert(key, number).second)
            return true;
        entryKeys_.add(key);
        return false;
    }
    orv::detail::StringPool& pool = graph_.stringPool();
    const orv::detail::StringPool::Slot slot = pool.acquire(key);
    if (pooledKeys_.insert(key, slot).second)
        return false;
    pool.release(slot);
    return true;
}

void GraphBuilder::releaseEntryKeys() {
    orv::detail::StringPool& pool = graph_.stringPool();
    pooledKeys_.forEach([&pool](std::uint32_t slot) { pool.release(slot); });
    pooledKeys_.clear();
    entryIndex_.clear();
    entryKeys_.clear();
}

// The entries of a file share one string per field key, so a key is found by its address, and
// by its text only the first time that address is met.
std::size_t GraphBuilder::fieldSlot(const std::string& key) {
    growAhead(slotByAddress_);
    const auto [byAddress, newAddress] = slotByAddress_.try_emplace(&key, 0);
    if (newAddress) {
        growAhead(slotByText_);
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
    const auto& entries = file.entries();
    fileEntries_ = entriesSeen_ + entries.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (progress && i % 1000 == 0)
            progress(i, entries.size());
        add(entries[i], diagnostics);
        if (release != nullptr)
            release->releaseEntry(i);
    }
    if (progress)
        progress(entries.size(), entries.size());
}

void GraphBuilder::add(const qenbib::Entry& entry, qenbib::DiagnosticSink* diagnostics) {
    ++entriesSeen_;
    if (repeatedKey(entry.key())) {
        if (diagnostics != nullptr)
            diagnostics->report({qenbib::Severity::Warning, qenbib::DiagnosticKind::RepeatedEntry,
                                 std::string(), lineOf(entry.line()), 0,
                                 "repeated entry " + entry.key()});
        return;
    }
    orv::node publication;
    if (withPublicationNodes_) {
        findNumberFields(entry);
        publication = graph_.addNode();
        if (publicationNodes_++ == 0)
            firstPublication_ = publication.id;
    }
    if (diagnostics == nullptr) {
        buildEntry(entry, publication);
        return;
    }
    try {
        buildEntry(entry, publication);
    } catch (const qenbib::parsing_error& e) {
        diagnostics->report({qenbib::Severity::Error, qenbib::DiagnosticKind::AuthorList,
                             std::string(), e.line(), e.column(), e.what()});
    }
}

void GraphBuilder::buildEntry(const qenbib::Entry& entry, orv::node publication) {
    const auto& map = entry.fields();
    const int year = yearOf(entry, fieldText_);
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
                addAuthors(entry, fieldText(entry, at, fieldText_), publication, year);
            } catch (const qenbib::parsing_error& e) {
                throw authorListError(entry, at->second, e);
            }
        } else if (publication.isValid()) {
            // The text goes through one buffer, which keeps its storage from field to field.
            const std::string_view text = fieldText(entry, at, fieldText_);
            if (text.data() != fieldText_.data())
                fieldText_.assign(text);
            storeField(publication, key, fieldText_);
        }
    }
    if (fieldText_.capacity() > keptBuffer)
        std::string().swap(fieldText_);
}

// A field that the graph has no property for gets a text property, which becomes an integer
// property at the end when all its values are bare numbers. A field named like a property of
// the graph (one of the import's own, or one the graph held before) stores its text through that
// property, as the same text whether its values are bare numbers or not; what the property does
// not accept is left out.
GraphBuilder::FieldProperty GraphBuilder::fieldProperty(const std::string& key) {
    const bool made = !graph_.existLocalProperty(key);
    if (auto* property = graph_.getLocalProperty<orv::StringProperty>(key))
        return {property, FieldProperty::String, true, made};
    orv::PropertyInterface* existing = graph_.getProperty(key);
    return {existing, FieldProperty::Other, holdsText(*existing), false};
}

void GraphBuilder::storeField(orv::node publication, const std::string& key, std::string& text) {
    const std::size_t slot = fieldSlot(key);
    if (fieldProperties_.size() < bareNumbers_.size())
        fieldProperties_.resize(bareNumbers_.size());
    FieldProperty& target = fieldProperties_[slot];
    if (target.property == nullptr)
        target = fieldProperty(key);
    switch (target.kind) {
    case FieldProperty::String:
        // The text moves into the property, so that a huge value is not held twice.
        prepareText(key, text);
        static_cast<orv::StringProperty*>(target.property)
            ->setNodeValue(publication, std::move(text));
        return;
    case FieldProperty::Other:
        if (target.text)
            prepareText(key, text);
        target.property->setNodeStringValue(publication, text);
        return;
    }
}

void GraphBuilder::makeNumberProperties() {
    for (std::size_t slot = 0; slot < fieldProperties_.size(); ++slot) {
        FieldProperty& target = fieldProperties_[slot];
        if (!target.made || !bareNumbers_[slot])
            continue;
        auto* text = static_cast<orv::StringProperty*>(target.property);
        auto numbers = std::make_unique<orv::IntegerProperty>(&graph_, text->getName());
        // A value is never empty: the publications without the field have none.
        for (unsigned i = 0; i < publicationNodes_; ++i) {
            const orv::node publication(firstPublication_ + i);
            int number = 0;
            if (const std::string_view value = text->getNodeValue(publication);
                !value.empty() && orv::valueFromString(value, number))
                numbers->setNodeValue(publication, number);
        }
        target = FieldProperty();
        graph_.replaceLocalProperty(std::move(numbers));
    }
}

void GraphBuilder::prepareText(const std::string& key, std::string& text) {
    forceUtf8String(text);
    if (readable_ && !isVerbatimField(key) && mayHoldLatex(text)) {
        decodeLatex(text, decoded_);
        text.swap(decoded_);
    }
}

bool GraphBuilder::writeAuthorLabel(const qenbib::PersonList::Person& author, std::string& label) {
    if (readable_) {
        readableName_.read(author.first, author.von, author.last, author.jr);
        readableName_.writeLabel(label);
        return label == readableEtAl || label == etAlLabel;
    }
    // One last name, the common case, is used where it is.
    if (author.last.size() == 1) {
        lastNames_ = author.last[0];
    } else {
        writeJoined(joinedLastNames_, author.last);
        lastNames_ = joinedLastNames_;
    }
    // Without publication nodes the label is written only for a new node (writeNewLabel); the
    // label "al. et" is that of the one first name "al." and the last names "et".
    if (!withPublicationNodes_)
        return author.first.size() == 1 && author.first[0] == "al." && lastNames_ == "et";
    // The label is made UTF-8 only where it is stored. The test for "al. et" gives the same
    // answer before.
    writeLabelText(label, author.first, lastNames_);
    const bool etAl = label == etAlLabel;
    forceUtf8String(label);
    return etAl;
}

void GraphBuilder::writeNewLabel(const qenbib::PersonList::Person& author, std::string& label) {
    if (withPublicationNodes_ || readable_)
        return;
    writeLabelText(label, author.first, lastNames_);
    forceUtf8String(label);
}

void GraphBuilder::relabel(AuthorRecord& record, const std::string& label) {
    const std::uint64_t weight = labelWeight(readableName_, label);
    if (weight <= record.labelWeight)
        return;
    record.labelWeight = weight;
    if (authorshipEdges_) {
        waitingAuthors_[record.node].label = label;
        return;
    }
    name_->setNodeValue(orv::node(record.node), label);
    viewLabel_->setNodeValue(orv::node(record.node), label);
}

template <class TeamOf>
AuthorTable::Place GraphBuilder::findAuthor(const qenbib::PersonList::Person& author, bool member,
                                            std::string& label, TeamOf teamOf) {
    // Readable: a form of a name met before gives its label and author at once, without
    // decoding it again. Its label never makes a more complete one than the author has then.
    // With publication nodes, where a form keeps its label too, only the forms whose decoding
    // costs are kept.
    std::uint32_t form = noForm;
    const std::string_view formKey =
        readable_ ? writeFormKey(formKey_, author, member) : std::string_view();
    if (readable_ && (!withPublicationNodes_ || costlyForm(formKey))) {
        const auto number = static_cast<std::uint32_t>(formKeys_.size());
        const auto [found, created] = formIndex_.insert(formKey, number);
        if (!created) {
            if (withPublicationNodes_)
                label.assign(formLabels_[found]);
            return withAuthorNodes_ ? formPlaces_[found] : noAuthor;
        }
        form = formKeys_.add(formKey);
        formPlaces_.push_back(noAuthor);
    }
    const bool etAl = writeAuthorLabel(author, label);
    if (form != noForm && withPublicationNodes_)
        formLabels_.add(label);
    // "et al." lists the paper's further authors without naming them: no node for it.
    if (!withAuthorNodes_ || etAl || isOthers(author))
        return noAuthor;

    if (readable_)
        readableName_.writeIdentityKey(identity_, member);
    const std::string_view identity =
        readable_ ? std::string_view(identity_)
                  : writeIdentityKeyInto(identity_, author.first, lastNames_, member);
    const auto [place, created] = authorTable_.insert(identity);
    if (form != noForm)
        formPlaces_[form] = place;
    if (!created) {
        if (readable_) {
            AuthorRecord record = authorTable_.record(place);
            relabel(record, label);
            authorTable_.store(place, record);
        }
        return place;
    }
    AuthorRecord record = authorTable_.record(place);
    writeNewLabel(author, label);
    if (readable_)
        record.labelWeight = labelWeight(readableName_, label);
    const std::string* team = teamOf();
    if (authorshipEdges_) {
        record.node = static_cast<std::uint32_t>(waitingAuthors_.size());
        waitingAuthors_.push_back({label});
        if (team != nullptr) {
            growAhead(waitingTeams_);
            waitingTeams_.emplace(record.node, *team);
        }
    } else {
        record.node = addAuthorNode(label, team).id;
    }
    authorTable_.store(place, record);
    return place;
}

void GraphBuilder::addAuthors(const qenbib::Entry& entry, std::string_view authorText,
                              orv::node publication, int year) {
    KorvaComment korva = readKorvaComment(entry.comment());
    if (publication.isValid() && korva.hasTeams)
        korvaTeams_->setNodeValue(publication, korva.teams);

    // Readable names are split as BibTeX splits them, special characters deciding case too.
    authorList_.readFrom(authorText,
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
        const qenbib::PersonList::Person& author = authorList_[k];
        const bool member = korva.members.isMember(static_cast<int>(k));
        if (member)
            members_.push_back(static_cast<int>(k));
        std::string& label = withPublicationNodes_ ? labels_[k] : label_;
        const AuthorTable::Place place = findAuthor(author, member, label, [&] {
            return member && korva.hasTeams && usedTeams < korva.teams.size()
                       ? &korva.teams[usedTeams++]
                       : nullptr;
        });
        if (place == noAuthor)
            continue;
        AuthorRecord record = authorTable_.record(place);
        if (record.lastEntry != entries_) {
            record.lastEntry = entries_;
            ++record.entries;
        }
        authorTable_.store(place, record);
        if (authorshipEdges_) {
            waitingAuthors_[record.node].member |= member;
            addWaitingEdge(record.node, publication);
            continue;
        }
        const orv::node authorNode(record.node);
        occurrences_.push_back(authorNode);
        if (member)
            markMember(authorNode);
    }

    if (publication.isValid()) {
        authors_->setNodeValue(publication, labels_);
        korvaAuthors_->setNodeValue(publication, members_);
    }
    if (coauthorEdges_) {
        // The limit counts the names as written, so that a list repeating one name, which
        // gives a self-loop for each pair of its repetitions, is caught too.
        const std::size_t named = authorList_.size();
        const std::uint64_t n = occurrences_.size();
        const std::uint64_t pairs = n < 2 ? 0 : n * (n - 1) / 2;
        const bool leftOut = coauthorLimit_ > 0 && named > coauthorLimit_;
        if (named > manyAuthors)
            longAuthorLists_.push_back({entry.key(), lineOf(entry.line()), named, pairs, leftOut});
        if (!leftOut)
            coauthorEdgeCount_ += pairs;
        if (!leftOut && pairs > 0) {
            // The edges of one entry are numbered in a row and share its key, type and year.
            const orv::edge first(graph_.maxEdgeId());
            for (std::size_t a = 0; a < occurrences_.size(); ++a)
                for (std::size_t b = a + 1; b < occurrences_.size(); ++b)
                    graph_.addEdge(occurrences_[a], occurrences_[b]);
            // Edge ids are 32-bit numbers, and so is the count of a run.
            const auto count = static_cast<unsigned>(std::min<std::uint64_t>(pairs, UINT_MAX));
            key_->setEdgeValues(first, count, entry.key());
            type_->setEdgeValues(first, count, entry.type());
            year_->setEdgeValues(first, count, year);
        }
    }
    if (authorText.size() > keptBuffer)
        authorList_ = qenbib::PersonList();
}

orv::node GraphBuilder::addAuthorNode(const std::string& label, const std::string* team) {
    const orv::node n = graph_.addNode();
    name_->setNodeValue(n, label);
    if (team != nullptr)
        korvaTeam_->setNodeValue(n, *team);
    viewLabel_->setNodeValue(n, label);
    viewLabelPosition_->setNodeValue(n, authorLabelPosition);
    viewTexture_->setNodeValue(n, authorTexture);
    return n;
}

void GraphBuilder::markMember(orv::node n) {
    fromKorva_->setNodeValue(n, true);
    viewColor_->setNodeValue(n, orv::Color::Aquamarine);
}

void GraphBuilder::addWaitingEdge(std::uint32_t author, orv::node publication) {
    if (author >= kPublicationMark)
        throw std::length_error("too many authors for one import");
    if (publication.id != lastEdgePublication_) {
        const unsigned place = publication.id - firstPublication_;
        if (place >= kPublicationMark)
            throw std::length_error("too many publications for one import");
        waitingEdges_.push_back(kPublicationMark | place);
        lastEdgePublication_ = publication.id;
    }
    waitingEdges_.push_back(author);
}

void GraphBuilder::addWaitingAuthors() {
    for (std::uint32_t number = 0; number < waitingAuthors_.size(); ++number) {
        WaitingAuthor& author = waitingAuthors_[number];
        const auto team = waitingTeams_.find(number);
        const orv::node n =
            addAuthorNode(author.label, team != waitingTeams_.end() ? &team->second : nullptr);
        authorNodes_.push_back(n);
        if (author.member)
            markMember(n);
        std::string().swap(author.label);
    }
    std::vector<WaitingAuthor>().swap(waitingAuthors_);
    waitingTeams_ = {};
    orv::node publication;
    int year = 0;
    for (std::size_t i = 0; i < waitingEdges_.size(); ++i) {
        const std::uint32_t word = waitingEdges_[i];
        if ((word & kPublicationMark) != 0) {
            publication = orv::node(firstPublication_ + (word & ~kPublicationMark));
            year = year_->getNodeValue(publication);
            continue;
        }
        year_->setEdgeValue(graph_.addEdge(authorNodes_[word], publication), year);
    }
    waitingEdges_.clear();
}

void GraphBuilder::finish() {
    if (finished_)
        return;
    finished_ = true;
    // No entry comes after the end: the keys seen go before the waiting nodes are made.
    releaseEntryKeys();
    // The entries that made no publication node (repeated keys, and the entries of the file
    // not reached) hold a place each before the author nodes.
    const std::size_t used = publicationNodes_;
    const std::size_t entries = std::max(entriesSeen_, fileEntries_);
    std::vector<orv::node> places;
    if (withPublicationNodes_ && entries > used)
        graph_.addNodes(static_cast<unsigned>(entries - used), places);
    if (authorshipEdges_)
        addWaitingAuthors();
    authorTable_.forEach([this](const AuthorRecord& author) {
        const orv::node n = authorshipEdges_ ? authorNodes_[author.node] : orv::node(author.node);
        publicationCount_->setNodeValue(n, static_cast<int>(author.entries));
    });
    for (orv::node place : places)
        graph_.delNode(place, false);
    if (withPublicationNodes_)
        makeNumberProperties();
    // The authors' table and the waiting nodes go before the layout.
    authorTable_.clear();
    formIndex_.clear();
    formKeys_.clear();
    formLabels_.clear();
    std::vector<AuthorTable::Place>().swap(formPlaces_);
    std::vector<orv::node>().swap(authorNodes_);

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
