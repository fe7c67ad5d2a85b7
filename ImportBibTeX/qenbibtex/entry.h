// The entry part of the bibliography document model: value parts, fields, field handles and
// entries, as read from a .bib file and kept unexpanded until a value is asked for. An entry
// keeps its fields compactly: the field names in a pool shared by the entries of a file, the
// value parts of all its fields in one block of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qenbib {

/// How a piece of a field value was written. The numeric values are part of the interface.
enum ValuePartType {
    Braced = 0,    ///< a value written in braces
    Quoted = 1,    ///< a value written in double quotes
    Number = 2,    ///< a bare number
    StringName = 3 ///< a bare name: a reference to an @string macro
};

/// One piece of a field value, with its text exactly as the reader delivered it.
class ValuePart {
public:
    /// A part with empty content.
    ValuePart() = default;
    ValuePart(ValuePartType type, std::string content);

    ValuePartType type() const { return type_; }
    const std::string& content() const { return content_; }

    /// Replaces type and content, reusing the content's storage.
    void assign(ValuePartType type, std::string_view content) {
        type_ = type;
        content_.assign(content);
    }

private:
    ValuePartType type_ = Braced;
    std::string content_;
};

/// A value part of a field as stored in its entry: its type and a view on its content, valid as
/// long as the field is neither changed nor destroyed.
class ValuePartView {
public:
    ValuePartView(ValuePartType type, std::string_view content) : type_(type), content_(content) {}

    ValuePartType type() const { return type_; }
    std::string_view content() const { return content_; }

private:
    ValuePartType type_;
    std::string_view content_;
};

/// The value parts of a field in source order, as a range of ValuePartView.
class ValueParts {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ValuePartView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ValuePartView;

        const_iterator() = default;
        ValuePartView operator*() const;
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return left_ == other.left_; }

    private:
        friend class ValueParts;
        const_iterator(const unsigned char* at, std::size_t left) : at_(at), left_(left) {}

        const unsigned char* at_ = nullptr;
        std::size_t left_ = 0;
    };
    using iterator = const_iterator;

    /// No parts.
    ValueParts() = default;

    const_iterator begin() const { return const_iterator(data_, count_); }
    const_iterator end() const { return const_iterator(); }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    ValuePartView front() const { return *begin(); }
    /// The part at `index` (found by walking the parts before it).
    ValuePartView operator[](std::size_t index) const;

private:
    friend class Field;
    friend class FieldCollector;
    friend class FieldMap;
    ValueParts(const unsigned char* data, std::size_t count) : data_(data), count_(count) {}

    const unsigned char* data_ = nullptr;
    std::size_t count_ = 0;
};

class FieldCollector;
class FieldHandle;
class FieldMap;
class NamePool;

/// A field name as the fields keep it: its text, and the text of its key (the name lower-cased)
/// for the names that an entry's fields share, with the first eight bytes of that key as a
/// number whose order is theirs (missing bytes count as 0), which orders most keys at once.
struct FieldName {
    std::string text;
    mutable const std::string* key = nullptr;
    mutable std::uint64_t keyOrder = 0;
};

/// One field of an entry: its name as first written, its value parts in source order and the
/// line where it stands (-1 when no line was given). A copy holds its own name and parts.
class Field {
public:
    /// An empty name and no parts.
    Field();
    /// A field without parts.
    Field(std::string name, int line);
    Field(const Field& other);
    Field(Field&& other) noexcept;
    Field& operator=(Field other) noexcept;
    ~Field();

    const std::string& name() const { return name_->text; }
    ValueParts valueParts() const { return ValueParts(parts_, partCount_); }
    int line() const { return line_; }

private:
    friend class FieldCollector;
    friend class FieldMap;
    friend class FieldHandle;
    friend void swap(Field& a, Field& b) noexcept;
    // A field of an entry, whose name and parts the entry's map keeps.
    Field(const FieldName* name, int line) : name_(name), line_(line) {}

    const FieldName* name_;
    const unsigned char* parts_ = nullptr;
    std::uint32_t partCount_ : 31 = 0;
    std::uint32_t owned_ : 1 = 0; // name_ and parts_ are this field's own
    int line_ = -1;
};

/// The fields of an entry keyed by their lower-cased names, in byte-wise key order: a read-only
/// ordered map whose elements are (key, field) pairs of references. Adding a field and a part
/// takes constant time, amortised, plus a logarithmic search; an entry of many fields given out
/// of key order keeps them in sorted runs until it is first read in key order (begin(), find()),
/// which sorts them, so that reading a map from several threads at once is safe only after that
/// (File puts the fields of every entry it reads in order).
class FieldMap {
public:
    using key_type = std::string;
    using mapped_type = Field;
    using value_type = std::pair<const std::string&, const Field&>;
    using size_type = std::size_t;

    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = FieldMap::value_type;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;
        struct pointer {
            value_type pair;
            const value_type* operator->() const { return &pair; }
        };

        const_iterator() = default;
        value_type operator*() const;
        pointer operator->() const { return pointer{**this}; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++index_;
            return before;
        }
        const_iterator& operator--() {
            --index_;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --index_;
            return before;
        }
        bool operator==(const const_iterator& other) const {
            return map_ == other.map_ && index_ == other.index_;
        }
        /// The place of the element among the fields in key order.
        std::size_t index() const { return index_; }

    private:
        friend class FieldMap;
        const_iterator(const FieldMap* map, std::size_t index) : map_(map), index_(index) {}

        const FieldMap* map_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;

    FieldMap() = default;
    FieldMap(const FieldMap& other);
    FieldMap(FieldMap&& other) noexcept;
    FieldMap& operator=(FieldMap other) noexcept;
    ~FieldMap();

    const_iterator begin() const {
        sort();
        return const_iterator(this, 0);
    }
    const_iterator end() const { return const_iterator(this, size_); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    /// The field keyed exactly `key`, or end().
    const_iterator find(std::string_view key) const;
    std::size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }
    bool contains(std::string_view key) const { return indexOf(key) < size_; }

private:
    friend class Entry;
    friend class FieldCollector;
    friend class FieldHandle;
    friend class File;
    friend void swap(FieldMap& a, FieldMap& b) noexcept;

    const_iterator at(std::size_t index) const { return const_iterator(this, index); }
    // The fields, in key order, and the parts of all fields, both in the one block.
    Field* fields() const { return std::launder(reinterpret_cast<Field*>(block_)); }
    unsigned char* parts() const { return block_ + capacity_ * sizeof(Field); }
    // The key of the field at `index` (its name knows it), and the field.
    const std::string& keyAt(std::size_t index) const { return *fields()[index].name_->key; }
    Field& fieldAt(std::size_t index) { return fields()[index]; }
    const Field& fieldAt(std::size_t index) const { return fields()[index]; }
    // Where `key` is or would go in key order (after sorting the fields).
    std::size_t lowerBound(std::string_view key) const;
    // Where `key` is or would go among the fields in [first, last), which are in key order.
    std::size_t lowerBound(std::size_t first, std::size_t last, std::string_view key) const;
    // The index of the field keyed `key`, in sorted runs or not; size() when there is none.
    std::size_t indexOf(std::string_view key) const;
    // Puts fields kept in sorted runs into key order.
    void sort() const;
    static bool keyLess(const Field& a, const Field& b);
    // The index of the field keyed `name` lower-cased and false when there is one; otherwise the
    // index of a new field without parts named `name`, at `line`, and true. The index is valid
    // until the next change of the map.
    std::pair<std::size_t, bool> emplace(std::string_view name, int line);
    // Makes room for one more field.
    void reserveField();
    // Inserts a field without parts at `index` of the fields in key order; returns `index`.
    std::size_t insert(std::size_t index, const FieldName* name, int line);
    // Adds a field without parts to the sorted runs; returns its index.
    std::size_t insertIntoRuns(const FieldName* name, int line);
    // Where the parts of the field appended to last start and end, when the room after the
    // parts in use records them (see entry.cpp).
    std::pair<std::size_t, std::size_t> tailRecord() const;
    void setTailRecord(std::pair<std::size_t, std::size_t> tail);
    // Appends a part to the field at `index`.
    void append(std::size_t index, ValuePartType type, std::string_view content);
    // Removes the parts of the field at `index`.
    void clearParts(std::size_t index);
    // Uses `pool` for the names of the fields to come, when there are no fields yet.
    void shareNames(NamePool* pool);
    // Puts the fields in key order and gives back the room kept for fields and parts to come.
    void shrinkToFit();
    // Makes room for `bytes` more bytes of parts.
    void reserveParts(std::size_t bytes);
    // Moves fields and parts into a new block with room for `capacity` fields and
    // `partsCapacity` bytes of parts.
    void relocate(std::uint32_t capacity, std::size_t partsCapacity);
    // Fills this empty map with an exact copy of `other`'s fields and parts.
    void relocateFrom(const FieldMap& other);

    // One block: room for `capacity_` fields (the first `size_` in use), then `partsCapacity_`
    // bytes of value parts (the first `partsSize_` in use).
    unsigned char* block_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ : 31 = 0;
    // Whether the fields are in sorted runs instead of key order: one run for each bit set in
    // size_, the longest first, each in key order. A field added out of order to a map of many
    // fields starts a run of one at the end, which merges with the runs of equal length before
    // it as the carries of a binary counter do, so that adding N fields moves O(N log N) fields
    // where inserting each in its place would move O(N^2).
    mutable std::uint32_t inRuns_ : 1 = 0;
    std::size_t partsSize_ = 0;
    std::size_t partsCapacity_ = 0;
    NamePool* names_ = nullptr; // shared, counted
};

class Entry;

/// A handle on one field of an entry that also walks the fields in key order. It is bound (on an
/// existing field), missing (a name that the entry lacks) or empty (name "{null}", no entry).
/// A bound handle stays on its field when other fields are added to the entry; a handle is
/// unusable once its entry is destroyed or moved.
class FieldHandle {
public:
    using Position = FieldMap::const_iterator;

    /// The empty handle.
    FieldHandle();
    /// A missing handle for `name` in `entry`.
    FieldHandle(Entry* entry, std::string name);
    /// A bound handle on the field at `position`; its name is the key there.
    FieldHandle(Entry* entry, Position position);

    const std::string& name() const { return name_; }
    bool isMissing() const { return missing_; }
    Entry* entry() const { return entry_; }

    /// The field of a bound handle.
    const Field* operator->() const;
    /// True for bound and missing handles, false for the empty handle.
    explicit operator bool() const;

    /// The field's parts joined, macro references expanded through the entry; "" when missing.
    std::string value() const;

    /// Appends `part`. A missing handle first creates its field with `line` and is bound to it.
    FieldHandle& add(const ValuePart& part, int line);
    FieldHandle& operator<<(const ValuePart& part) { return add(part, -1); }
    FieldHandle& operator+=(const ValuePart& part) { return add(part, -1); }

    /// Appends copies of the parts in [first, last), creating the field as `add` does.
    template <class Iterator> FieldHandle& append(Iterator first, Iterator last, int line) {
        bindToField(line);
        for (; first != last; ++first)
            appendPart(first->type(), first->content());
        return *this;
    }

    /// Removes all parts of a bound field, keeping the field; does nothing on a missing handle.
    void clear();

    /// Moves to the following field in key order and returns the new name; after the last field
    /// the handle becomes the empty handle.
    const std::string& next();
    FieldHandle& operator++() {
        next();
        return *this;
    }

private:
    void bindToField(int line);
    void appendPart(ValuePartType type, std::string_view content);
    // The place of the bound field among the entry's fields now: a field added before it moves
    // it on, and it is then found again by its key.
    std::size_t index() const;

    std::string name_;
    bool missing_ = false;
    mutable std::optional<Position> position_;
    // The key of the bound field as the entry stores it, which tells whether the field is
    // still at the position.
    mutable const std::string* fieldKey_ = nullptr;
    Entry* entry_ = nullptr;
};

/// One bibliography entry: type, key, fields keyed by their lower-cased names, sort key, line and
/// the free text that stood before it in the file.
class Entry {
public:
    using FieldMap = qenbib::FieldMap;

    /// Empty type, key, sort key and comment; no fields.
    Entry();
    /// The sort key is the key; the comment is empty; no fields.
    Entry(std::string type, std::string key, int line);
    Entry(const Entry& other);
    Entry(Entry&& other) noexcept;
    Entry& operator=(const Entry& other);
    Entry& operator=(Entry&& other) noexcept;
    virtual ~Entry();

    /// The text of the macro `name`; a plain entry knows no macros and yields "".
    virtual std::string valueOf(const std::string& name) const;

    const std::string& type() const { return *type_; }
    const std::string& key() const { return key_; }
    const std::string& sortKey() const { return sortKey_ ? *sortKey_ : key_; }
    const std::string& comment() const { return comment_; }
    int line() const { return line_; }
    const FieldMap& fields() const { return fields_; }

    void setSortKey(const std::string& text);
    void setComment(const std::string& text) { comment_ = text; }

    /// Whether a field has exactly the key `name` (no case folding).
    bool hasField(const std::string& name) const;
    /// A bound handle on the field keyed exactly `name`, or a missing handle for `name`.
    FieldHandle field(const std::string& name);
    /// A bound handle on the first field in key order, or the empty handle.
    FieldHandle firstField();
    /// The field keyed by `name` lower-cased, created with `name` as written and `line` when
    /// absent; an existing field is left as it is.
    FieldHandle addField(const std::string& name, int line);
    /// The first longest key in key order, or a process-wide empty string without fields.
    const std::string& longestFieldName() const;
    /// When no field has the key of `name` lower-cased, adds one named `name` at `line` with
    /// copies of the parts in [first, last) and returns true; otherwise changes nothing and
    /// returns false. The same as addField and append after a look-up, in one step.
    template <class Iterator>
    bool addFieldIfAbsent(const std::string& name, int line, Iterator first, Iterator last) {
        std::optional<std::size_t> at = insertFieldIfAbsent(name, line);
        if (!at)
            return false;
        for (; first != last; ++first)
            fields_.append(*at, first->type(), first->content());
        return true;
    }

private:
    // Inserts the field as addField does when it is absent, and returns its place.
    std::optional<std::size_t> insertFieldIfAbsent(const std::string& name, int line);
    // Makes this entry without fields the entry of `type`, `key` and `line` whose type and field
    // names go to `names` (a pool of its own when null).
    void assign(std::string_view type, std::string key, int line, NamePool* names);
    // Uses `pool` for the type and the names of the fields to come, when there are no fields yet.
    void shareNames(NamePool* pool);

    friend class FieldCollector;
    friend class FieldHandle;
    friend class File;

    const std::string* type_; // in the pool of the field names, which every entry has
    std::string key_;
    FieldMap fields_;
    std::unique_ptr<std::string> sortKey_; // none while it is the key
    int line_ = 0;

protected:
    // For a FileEntry: how many macro definitions of its File it sees. It stands here, in the
    // room after line_ that an Entry has anyway, so that a FileEntry costs no more for it.
    std::uint32_t fileDefinitions_ = UINT32_MAX;

private:
    std::string comment_;
};

/// `name` with each byte passed through the C library's tolower.
std::string lowerCased(const std::string& name);

} // namespace qenbib
