// KeyIndex: finds the number of a string among numbered strings that the caller keeps, with
// eight bytes per string, for the seen entry keys and the author identity keys of an import;
// AuthorTable: the author nodes of an import by identity key, over such a set.
#pragma once

#include "growahead.h"

#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>
#include <absl/strings/string_view.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace importbibtex {

/// A set of numbered strings that finds a number by its string. The strings stay with the
/// caller, who hands the set a function from a number to its string (`TextOf`, called as
/// `std::string_view textOf(std::uint32_t)`); the set keeps only each number with the string's
/// hash. That costs eight bytes per string in abseil's flat table, where a table of strings
/// would hold a std::string or a view of 16 to 32 bytes, and growing the table reads no string.
template <class TextOf> class KeyIndex {
public:
    explicit KeyIndex(TextOf textOf) : keys_(0, Hash{}, Equal{std::move(textOf)}) {}

    /// Removes every string and gives back the room of the table.
    void clear() { decltype(keys_)(0, keys_.hash_function(), keys_.key_eq()).swap(keys_); }

    /// Calls `visit(std::uint32_t number)` for the number of every string in the set.
    template <class Visit> void forEach(Visit visit) const {
        for (const Key& key : keys_)
            visit(key.number);
    }

    /// The number of `text` and false when it is in the set; otherwise `number` and true, after
    /// entering `text` under `number`. From then on the caller's function must give `text` for
    /// `number`.
    std::pair<std::uint32_t, bool> insert(std::string_view text, std::uint32_t number) {
        // Hashed as abseil's own string view, which abseil mixes itself: Debian's abseil does not
        // take std::string_view for its own and would hand it to std::hash.
        const auto hash =
            absl::Hash<absl::string_view>()(absl::string_view(text.data(), text.size()));
        const Probe probe{text, static_cast<std::uint32_t>(hash)};
        growAhead(keys_);
        bool entered = false;
        const auto at = keys_.lazy_emplace(probe, [&](const auto& construct) {
            construct(Key{probe.hash, number});
            entered = true;
        });
        return {at->number, entered};
    }

private:
    struct Key {
        std::uint32_t hash;
        std::uint32_t number;
    };
    // A look-up: the string and its hash, computed once.
    struct Probe {
        std::string_view text;
        std::uint32_t hash;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(const Key& key) const { return key.hash; }
        std::size_t operator()(const Probe& probe) const { return probe.hash; }
    };
    struct Equal {
        using is_transparent = void;
        TextOf textOf;
        bool operator()(const Key& a, const Key& b) const { return a.number == b.number; }
        bool operator()(const Key& key, const Probe& probe) const {
            return key.hash == probe.hash && textOf(key.number) == probe.text;
        }
        bool operator()(const Probe& probe, const Key& key) const { return (*this)(key, probe); }
    };

    absl::flat_hash_set<Key, Hash, Equal> keys_;
};

/// What the construction keeps for one author node: the node, the entries it appears in and
/// the last of them (so that an author named twice in one entry counts it once), and how
/// complete its label is (for the name style Readable).
struct AuthorRecord {
    std::uint32_t node;
    std::uint32_t entries;
    std::uint32_t lastEntry;
    std::uint32_t keySize; // the bytes of the identity key
    std::uint64_t labelWeight;
};

/// The author nodes of an import by identity key. Each author is one record followed by its key,
/// end to end in one buffer in the order they were added, and found through a KeyIndex of their
/// places in that buffer: a look-up reads the table and then one place that holds both the key
/// to compare and the record to update, where separate arrays of keys, key ends, nodes and
/// counts would each cost a cache miss on a large bibliography. The label weight is kept only
/// by a table made with `withLabelWeights`; elsewhere it reads as 0.
class AuthorTable {
public:
    using Place = std::uint32_t;

    explicit AuthorTable(bool withLabelWeights)
        : recordCells_(withLabelWeights ? sizeof(AuthorRecord) / sizeof(Cell)
                                        : offsetof(AuthorRecord, labelWeight) / sizeof(Cell)) {}
    // The index reads the keys of this table.
    AuthorTable(const AuthorTable&) = delete;
    AuthorTable& operator=(const AuthorTable&) = delete;

    /// The place of the author of `key` and false when there is one; otherwise the place of a
    /// new author of that key, with a zero record (but its keySize), and true.
    std::pair<Place, bool> insert(std::string_view key) {
        const std::size_t next = cells_.size();
        if (next > UINT32_MAX - cellsOf(key.size()))
            throw std::length_error("too many authors for one import");
        const auto [place, created] = index_.insert(key, static_cast<Place>(next));
        if (created) {
            cells_.resize(next + cellsOf(key.size()));
            store(place, AuthorRecord{0, 0, 0, static_cast<std::uint32_t>(key.size()), 0});
            std::memcpy(&cells_[next + recordCells_], key.data(), key.size());
        }
        return {place, created};
    }

    /// The record at `place`, a copy: store() writes it back.
    AuthorRecord record(Place place) const {
        AuthorRecord record{};
        std::memcpy(&record, &cells_[place], recordCells_ * sizeof(Cell));
        return record;
    }
    void store(Place place, const AuthorRecord& record) {
        std::memcpy(&cells_[place], &record, recordCells_ * sizeof(Cell));
    }

    /// Calls `visit(const AuthorRecord&)` for every author, in the order they were added.
    template <class Visit> void forEach(Visit visit) const {
        for (std::size_t at = 0; at < cells_.size();) {
            const AuthorRecord r = record(static_cast<Place>(at));
            visit(r);
            at += cellsOf(r.keySize);
        }
    }

    /// Forgets every author and gives back the memory.
    void clear() {
        index_.clear();
        std::vector<Cell>().swap(cells_);
    }

private:
    // The buffer is made of 4-byte cells: a record takes four or six, its key the next ones.
    using Cell = std::uint32_t;
    static_assert(offsetof(AuthorRecord, labelWeight) % sizeof(Cell) == 0 &&
                  sizeof(AuthorRecord) % sizeof(Cell) == 0);
    std::size_t cellsOf(std::size_t keySize) const {
        return recordCells_ + (keySize + sizeof(Cell) - 1) / sizeof(Cell);
    }

    // The identity key of the author at `place`.
    std::string_view keyAt(Place place) const {
        return {reinterpret_cast<const char*>(&cells_[place + recordCells_]),
                cells_[place + offsetof(AuthorRecord, keySize) / sizeof(Cell)]};
    }
    struct Keys {
        const AuthorTable* table;
        std::string_view operator()(std::uint32_t place) const { return table->keyAt(place); }
    };

    std::size_t recordCells_;
    std::vector<Cell> cells_;
    KeyIndex<Keys> index_{Keys{this}};
};

/// Strings kept end to end in one buffer and numbered from 0 in the order they are added: the
/// compact home of the strings of a KeyIndex that owns no other copy of them.
class KeyStore {
public:
    /// Adds `text` and returns its number.
    std::uint32_t add(std::string_view text) {
        text_ += text;
        ends_.push_back(text_.size());
        return static_cast<std::uint32_t>(ends_.size() - 1);
    }
    /// Removes every string and gives back their room.
    void clear() {
        std::string().swap(text_);
        std::vector<std::size_t>().swap(ends_);
    }
    /// The number of strings added.
    std::size_t size() const { return ends_.size(); }
    /// The string numbered `number`; valid until the next add().
    std::string_view operator[](std::uint32_t number) const {
        const std::size_t begin = number == 0 ? 0 : ends_[number - 1];
        return std::string_view(text_).substr(begin, ends_[number] - begin);
    }
    /// The function from a number to its string that a KeyIndex over this store takes.
    struct Texts {
        const KeyStore* store;
        std::string_view operator()(std::uint32_t number) const { return (*store)[number]; }
    };

private:
    std::string text_;
    std::vector<std::size_t> ends_;
};

} // namespace importbibtex
