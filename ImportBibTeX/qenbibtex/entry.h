// The entry part of the bibliography document model: value parts, fields, field handles and
// entries, as read from a .bib file and kept unexpanded until a value is asked for.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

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

private:
    ValuePartType type_ = Braced;
    std::string content_;
};

class FieldHandle;

/// One field of an entry: its name as first written, its value parts in source order and the
/// line where it stands (-1 when no line was given).
class Field {
public:
    /// An empty name and no parts.
    Field() = default;
    /// A field without parts.
    Field(std::string name, int line);

    const std::string& name() const { return name_; }
    const std::vector<ValuePart>& valueParts() const { return valueParts_; }
    int line() const { return line_; }

private:
    friend class FieldHandle;

    std::string name_;
    std::vector<ValuePart> valueParts_;
    int line_ = -1;
};

class Entry;

/// A handle on one field of an entry that also walks the fields in key order. It is bound (on an
/// existing field), missing (a name that the entry lacks) or empty (name "{null}", no entry).
/// A handle is unusable once its entry is destroyed or moved.
class FieldHandle {
public:
    using Position = std::map<std::string, Field>::iterator;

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
    const Field* operator->() const { return &(*position_)->second; }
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
        Field& field = (*position_)->second;
        for (; first != last; ++first)
            field.valueParts_.push_back(*first);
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

    std::string name_;
    bool missing_ = false;
    std::optional<Position> position_;
    Entry* entry_ = nullptr;
};

/// One bibliography entry: type, key, fields keyed by their lower-cased names, sort key, line and
/// the free text that stood before it in the file.
class Entry {
public:
    using FieldMap = std::map<std::string, Field>;

    /// Empty type, key, sort key and comment; no fields.
    Entry() = default;
    /// The sort key is the key; the comment is empty; no fields.
    Entry(std::string type, std::string key, int line);
    Entry(const Entry&) = default;
    Entry(Entry&&) noexcept = default;
    Entry& operator=(const Entry&) = default;
    Entry& operator=(Entry&&) noexcept = default;
    virtual ~Entry();

    /// The text of the macro `name`; a plain entry knows no macros and yields "".
    virtual std::string valueOf(const std::string& name) const;

    const std::string& type() const { return type_; }
    const std::string& key() const { return key_; }
    const std::string& sortKey() const { return sortKey_; }
    const std::string& comment() const { return comment_; }
    int line() const { return line_; }
    const FieldMap& fields() const { return fields_; }

    void setSortKey(const std::string& text) { sortKey_ = text; }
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

private:
    std::string type_;
    std::string key_;
    FieldMap fields_;
    std::string sortKey_;
    int line_ = 0;
    std::string comment_;
};

/// `name` with each byte passed through the C library's tolower.
std::string lowerCased(const std::string& name);

} // namespace qenbib
