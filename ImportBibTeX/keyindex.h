// KeyIndex: finds the number of a string among numbered strings that the caller keeps, with
// eight bytes per string, for the seen entry keys and the author identity keys of an import;
// KeyStore: a compact home for such strings.
#pragma once

#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

#include <cstddef>
#include <cstdint>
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

    /// Makes room for `count` strings.
    void reserve(std::size_t count) { keys_.reserve(count); }

    /// The number of `text` and false when it is in the set; otherwise `number` and true, after
    /// entering `text` under `number`. From then on the caller's function must give `text` for
    /// `number`.
    std::pair<std::uint32_t, bool> insert(std::string_view text, std::uint32_t number) {
        const Probe probe{text, static_cast<std::uint32_t>(absl::Hash<std::string_view>()(text))};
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
