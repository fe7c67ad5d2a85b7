// Value parts, fields, field handles and entries of the bibliography document model, and the
// compact storage of an entry's fields: one block with the fields sorted by key, whose names
// (which know their keys) live in a shared pool, followed by the value parts of all fields; and
// the reader's gathering of an entry's fields before they go into that block at once.
#include "entry.h"

#include "fieldcollector.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <unordered_set>

namespace qenbib {

namespace {

// The first eight bytes of `key` as a number whose order is theirs (missing bytes count as 0):
// two keys whose numbers differ are in the order of their numbers, so that sorting compares
// the bytes after them only for keys alike in their first eight.
std::uint64_t orderOf(std::string_view key) {
    std::uint64_t order = 0;
    for (std::size_t i = 0; i < 8; ++i)
        order = order << 8 | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return order;
}

// The name of a default field, whose text is the process-wide empty string: also the longest
// field name of an entry without fields.
const FieldName& emptyName() {
    static const FieldName empty;
    return empty;
}

const std::string& emptyString() {
    return emptyName().text;
}

// A value part is stored as its type and length, then its content. The first byte holds the
// type in bits 0-1, the length's lowest 5 bits in bits 2-6 and, in bit 7, whether more bytes of
// the length follow, 7 bits each, lowest first.
std::size_t encodedSize(std::size_t length) {
    std::size_t size = 1;
    for (std::size_t rest = length >> 5; rest > 0; rest >>= 7)
        ++size;
    return size + length;
}

unsigned char* encode(unsigned char* at, ValuePartType type, std::string_view content) {
    std::size_t rest = content.size() >> 5;
    *at++ = static_cast<unsigned char>(static_cast<unsigned>(type) | (content.size() & 0x1F) << 2 |
                                       (rest > 0 ? 0x80 : 0));
    for (; rest > 0; rest >>= 7)
        *at++ = static_cast<unsigned char>((rest & 0x7F) | (rest > 0x7F ? 0x80 : 0));
    if (!content.empty())
        std::memcpy(at, content.data(), content.size());
    return at + content.size();
}

struct Decoded {
    ValuePartType type;
    std::string_view content;
    const unsigned char* next;
};

Decoded decode(const unsigned char* at) {
    unsigned char first = *at++;
    std::size_t length = (first >> 2) & 0x1F;
    if (first & 0x80) {
        unsigned shift = 5;
        unsigned char more;
        do {
            more = *at++;
            length |= static_cast<std::size_t>(more & 0x7F) << shift;
            shift += 7;
        } while (more & 0x80);
    }
    return {static_cast<ValuePartType>(first & 3),
            {reinterpret_cast<const char*>(at), length},
            at + length};
}

// The bytes taken by `count` parts stored from `at`.
std::size_t bytesOf(const unsigned char* at, std::size_t count) {
    const unsigned char* p = at;
    for (std::size_t i = 0; i < count; ++i)
        p = decode(p).next;
    return static_cast<std::size_t>(p - at);
}

// Where the parts of the last field appended to start and end, kept in the room after the
// parts in use when that field has many parts: appending to it again, as a value of many parts
// joined by # does, then finds the end of its parts without walking them. The record holds
// while the parts in use end where it says, since they only grow; a field of fewer parts is
// walked, which costs less than keeping the record.
using TailRecord = std::pair<std::size_t, std::size_t>; // start, end
constexpr std::size_t tailRecordSize = 2 * sizeof(std::size_t);
constexpr TailRecord noTail{0, SIZE_MAX};
constexpr std::uint32_t recordedParts = 8;

// A map with fewer fields inserts each in its place; one with more, in no key order, keeps them
// in sorted runs.
constexpr std::uint32_t fewFields = 64;
// The most fields that a map holds: its capacity has 31 bits.
constexpr std::uint32_t maxFields = (1u << 31) - 1;

} // namespace

// --- field blocks ---

namespace {

// Every block of a field map starts, this many bytes before its fields, with the chunk that
// holds it, or null for a block of its own.
constexpr std::size_t blockHeader = sizeof(BlockChunk*);

unsigned char* newBlock(std::size_t bytes) {
    auto* start = static_cast<unsigned char*>(::operator new(blockHeader + bytes));
    BlockChunk* const none = nullptr;
    std::memcpy(start, &none, sizeof none);
    return start + blockHeader;
}

void deleteBlock(unsigned char* block) {
    if (block == nullptr)
        return;
    BlockChunk* chunk;
    std::memcpy(&chunk, block - blockHeader, sizeof chunk);
    if (chunk == nullptr)
        ::operator delete(block - blockHeader);
    else
        chunk->release();
}

// The chunks of an arena double from the first size to the last; a block of more than a
// quarter of a chunk stands alone.
constexpr std::size_t firstChunk = std::size_t(16) << 10;
constexpr std::size_t lastChunk = std::size_t(1) << 20;
constexpr std::size_t chunkStart = (sizeof(BlockChunk) + 15) & ~std::size_t(15);

} // namespace

void BlockChunk::release() {
    if (users.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        this->~BlockChunk();
        ::operator delete(static_cast<void*>(this));
    }
}

FieldArena::~FieldArena() {
    if (chunk_ != nullptr)
        chunk_->release();
}

unsigned char* FieldArena::allocate(std::size_t bytes) {
    const std::size_t needed = blockHeader + ((bytes + 7) & ~std::size_t(7));
    if (chunk_ != nullptr && chunk_->users.load(std::memory_order_acquire) == 1)
        next_ = start_;
    if (needed > static_cast<std::size_t>(end_ - next_)) {
        const std::size_t size = std::min(std::max(2 * chunkSize_, firstChunk), lastChunk);
        if (needed > size / 4)
            return newBlock(bytes);
        auto* memory = static_cast<unsigned char*>(::operator new(size));
        if (chunk_ != nullptr)
            chunk_->release();
        chunk_ = new (memory) BlockChunk;
        chunkSize_ = size;
        start_ = next_ = memory + chunkStart;
        end_ = memory + size;
    }
    unsigned char* block = next_ + blockHeader;
    std::memcpy(next_, &chunk_, sizeof chunk_);
    chunk_->users.fetch_add(1, std::memory_order_relaxed);
    next_ += needed;
    return block;
}

// --- the name pool ---

/// The field keys and names of a set of entries, each stored once with its key; counted by the
/// field maps that use it.
class NamePool {
public:
    /// The stored `key` (a lower-cased name), which is its own key.
    const FieldName* key(std::string_view key) {
        const FieldName* stored = intern(key);
        stored->key = &stored->text;
        stored->keyOrder = orderOf(key);
        return stored;
    }
    /// The stored `name`, whose key is `key` (stored by key()).
    const FieldName* name(std::string_view name, const FieldName* key) {
        const FieldName* stored = intern(name);
        stored->key = &key->text;
        stored->keyOrder = key->keyOrder;
        return stored;
    }

    /// The stored `name` as written, which knows its key: found as it is written, since a file
    /// writes each name the same way again and again, and lower-cased only when new.
    const FieldName* written(std::string_view name) {
        const FieldName*& recent = recent_[slotOf(name)];
        if (recent != nullptr && recent->text == name && recent->key != nullptr)
            return recent;
        auto found = names_.find(name);
        if (found != names_.end() && found->key != nullptr) {
            recent = &*found;
            return recent;
        }
        const std::string lower = lowerCased(std::string(name));
        const FieldName* keyName = key(lower);
        return lower == name ? keyName : this->name(name, keyName);
    }

    /// The stored `text`, kept as long as the pool: an entry type.
    const std::string* text(std::string_view text) { return &intern(text)->text; }

    std::size_t users = 1;

private:
    // A few recent names are found again without hashing.
    const FieldName* intern(std::string_view name) {
        const FieldName*& recent = recent_[slotOf(name)];
        if (recent != nullptr && recent->text == name)
            return recent;
        auto found = names_.find(name);
        if (found == names_.end())
            found = names_.insert(FieldName{std::string(name)}).first;
        recent = &*found;
        return recent;
    }

    static std::size_t slotOf(std::string_view name) {
        if (name.empty())
            return 0;
        auto first = static_cast<unsigned char>(name.front());
        auto last = static_cast<unsigned char>(name.back());
        return (name.size() * 7 + first * 3 + last) % recentCount;
    }

    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>()(text);
        }
        std::size_t operator()(const FieldName& name) const { return (*this)(name.text); }
    };
    struct Equal {
        using is_transparent = void;
        static std::string_view textOf(std::string_view text) { return text; }
        static std::string_view textOf(const FieldName& name) { return name.text; }
        template <class A, class B> bool operator()(const A& a, const B& b) const {
            return textOf(a) == textOf(b);
        }
    };

    static constexpr std::size_t recentCount = 64;
    std::array<const FieldName*, recentCount> recent_{};
    std::unordered_set<FieldName, Hash, Equal> names_;
};

namespace {

NamePool* share(NamePool* pool) {
    if (pool != nullptr)
        ++pool->users;
    return pool;
}

void release(NamePool* pool) {
    if (pool != nullptr && --pool->users == 0)
        delete pool;
}

} // namespace

// --- value parts ---

ValuePart::ValuePart(ValuePartType type, std::string content)
    : type_(type), content_(std::move(content)) {}

ValuePartView ValueParts::const_iterator::operator*() const {
    Decoded part = decode(at_);
    return ValuePartView(part.type, part.content);
}

ValueParts::const_iterator& ValueParts::const_iterator::operator++() {
    at_ = decode(at_).next;
    --left_;
    return *this;
}

ValuePartView ValueParts::operator[](std::size_t index) const {
    const_iterator at = begin();
    for (; index > 0; --index)
        ++at;
    return *at;
}

// --- fields ---

Field::Field() : name_(&emptyName()) {}

Field::Field(std::string name, int line)
    : name_(new FieldName{std::move(name)}), owned_(1), line_(line) {}

Field::Field(const Field& other)
    : name_(new FieldName{other.name_->text}), partCount_(other.partCount_), owned_(1),
      line_(other.line_) {
    if (partCount_ > 0) {
        std::size_t bytes = bytesOf(other.parts_, partCount_);
        auto* copy = new unsigned char[bytes];
        std::memcpy(copy, other.parts_, bytes);
        parts_ = copy;
    }
}

Field::Field(Field&& other) noexcept
    : name_(other.name_), parts_(other.parts_), partCount_(other.partCount_), owned_(other.owned_),
      line_(other.line_) {
    other.name_ = &emptyName();
    other.parts_ = nullptr;
    other.partCount_ = 0;
    other.owned_ = 0;
}

Field& Field::operator=(Field other) noexcept {
    swap(*this, other);
    return *this;
}

Field::~Field() {
    if (owned_ != 0) {
        delete name_;
        delete[] parts_;
    }
}

void swap(Field& a, Field& b) noexcept {
    std::swap(a.name_, b.name_);
    std::swap(a.parts_, b.parts_);
    std::uint32_t count = a.partCount_, owned = a.owned_;
    a.partCount_ = b.partCount_;
    a.owned_ = b.owned_;
    b.partCount_ = count;
    b.owned_ = owned;
    std::swap(a.line_, b.line_);
}

// --- the field map ---

FieldMap::value_type FieldMap::const_iterator::operator*() const {
    return value_type(map_->keyAt(index_), map_->fieldAt(index_));
}

FieldMap::FieldMap(const FieldMap& other) : names_(share(other.names_)) {
    try {
        relocateFrom(other);
    } catch (...) {
        release(names_);
        throw;
    }
}

FieldMap::FieldMap(FieldMap&& other) noexcept
    : block_(other.block_), size_(other.size_), capacity_(other.capacity_), inRuns_(other.inRuns_),
      partsSize_(other.partsSize_), partsCapacity_(other.partsCapacity_), names_(other.names_) {
    other.block_ = nullptr;
    other.size_ = other.capacity_ = other.inRuns_ = 0;
    other.partsSize_ = other.partsCapacity_ = 0;
    other.names_ = nullptr;
}

FieldMap& FieldMap::operator=(FieldMap other) noexcept {
    swap(*this, other);
    return *this;
}

FieldMap::~FieldMap() {
    Field* fields = this->fields();
    for (std::size_t i = 0; i < size_; ++i)
        fields[i].~Field();
    deleteBlock(block_);
    release(names_);
}

void swap(FieldMap& a, FieldMap& b) noexcept {
    std::swap(a.block_, b.block_);
    std::swap(a.size_, b.size_);
    const std::uint32_t capacity = a.capacity_, inRuns = a.inRuns_;
    a.capacity_ = b.capacity_;
    a.inRuns_ = b.inRuns_;
    b.capacity_ = capacity;
    b.inRuns_ = inRuns;
    std::swap(a.partsSize_, b.partsSize_);
    std::swap(a.partsCapacity_, b.partsCapacity_);
    std::swap(a.names_, b.names_);
}

// Fields in a map keep their parts in its block; moving them to another block moves the
// pointers along.
void FieldMap::relocate(std::uint32_t capacity, std::size_t partsCapacity) {
    const TailRecord tail = tailRecord();
    std::size_t bytes = capacity * sizeof(Field) + partsCapacity;
    auto* block = bytes > 0 ? newBlock(bytes) : nullptr;
    Field* from = fields();
    Field* to = std::launder(reinterpret_cast<Field*>(block));
    unsigned char* oldParts = parts();
    unsigned char* newParts = block + capacity * sizeof(Field);
    if (partsSize_ > 0)
        std::memcpy(newParts, oldParts, partsSize_);
    for (std::size_t i = 0; i < size_; ++i) {
        Field* field = new (&to[i]) Field(std::move(from[i]));
        if (field->partCount_ > 0)
            field->parts_ = newParts + (field->parts_ - oldParts);
        from[i].~Field();
    }
    deleteBlock(block_);
    block_ = block;
    capacity_ = capacity;
    partsCapacity_ = partsCapacity;
    setTailRecord(tail);
}

void FieldMap::relocateFrom(const FieldMap& other) {
    std::size_t bytes = other.size_ * sizeof(Field) + other.partsSize_;
    if (bytes == 0)
        return;
    block_ = newBlock(bytes);
    capacity_ = size_ = other.size_;
    inRuns_ = other.inRuns_;
    partsCapacity_ = partsSize_ = other.partsSize_;
    const Field* from = other.fields();
    Field* to = fields();
    const unsigned char* oldParts = other.parts();
    unsigned char* newParts = parts();
    if (partsSize_ > 0)
        std::memcpy(newParts, oldParts, partsSize_);
    for (std::size_t i = 0; i < size_; ++i) {
        Field* field = new (&to[i]) Field(from[i].name_, from[i].line_);
        field->partCount_ = from[i].partCount_;
        if (from[i].partCount_ > 0)
            field->parts_ = newParts + (from[i].parts_ - oldParts);
    }
}

std::size_t FieldMap::lowerBound(std::string_view key) const {
    sort();
    return lowerBound(0, size_, key);
}

std::size_t FieldMap::lowerBound(std::size_t first, std::size_t last, std::string_view key) const {
    std::size_t low = first, high = last;
    while (low < high) {
        std::size_t middle = low + (high - low) / 2;
        if (std::string_view(keyAt(middle)) < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

FieldMap::const_iterator FieldMap::find(std::string_view key) const {
    std::size_t at = lowerBound(key);
    if (at < size_ && keyAt(at) == key)
        return const_iterator(this, at);
    return end();
}

// The runs, the longest first, each as long as a bit set in size_.
std::size_t FieldMap::indexOf(std::string_view key) const {
    if (!inRuns_) {
        const std::size_t at = lowerBound(0, size_, key);
        return at < size_ && keyAt(at) == key ? at : size_;
    }
    std::size_t first = 0;
    for (std::size_t run = std::bit_floor(std::size_t{size_}); run > 0; run >>= 1) {
        if ((size_ & run) == 0)
            continue;
        const std::size_t at = lowerBound(first, first + run, key);
        if (at < first + run && keyAt(at) == key)
            return at;
        first += run;
    }
    return size_;
}

bool FieldMap::keyLess(const Field& a, const Field& b) {
    return *a.name_->key < *b.name_->key;
}

void FieldMap::sort() const {
    if (!inRuns_)
        return;
    std::sort(fields(), fields() + size_, keyLess);
    inRuns_ = 0;
}

inline std::pair<std::size_t, bool> FieldMap::emplace(std::string_view name, int line) {
    if (names_ == nullptr)
        names_ = new NamePool;
    const FieldName* stored = names_->written(name);
    const std::string& key = *stored->key;
    std::size_t at = size_;
    if (inRuns_) {
        if (const std::size_t found = indexOf(key); found < size_)
            return {found, false};
    } else {
        at = lowerBound(0, size_, key);
        if (at < size_ && keyAt(at) == key)
            return {at, false};
        // Few fields move little, and a field after all others moves none.
        if (size_ >= fewFields && at < size_)
            inRuns_ = 1;
    }
    return {inRuns_ ? insertIntoRuns(stored, line) : insert(at, stored, line), true};
}

inline void FieldMap::reserveField() {
    if (size_ < capacity_)
        return;
    if (capacity_ > maxFields / 2)
        throw std::length_error("too many fields in one entry");
    relocate(capacity_ == 0 ? 8 : capacity_ * 2, std::max<std::size_t>(partsCapacity_, 256));
}

std::size_t FieldMap::insertIntoRuns(const FieldName* name, int line) {
    reserveField();
    Field* fields = this->fields();
    new (&fields[size_]) Field(name, line);
    const std::size_t size = ++size_;
    // The new run of one merges with the run before it while they are equal in length.
    std::size_t run = 1;
    for (; (size & run) == 0; run <<= 1)
        std::inplace_merge(fields + size - 2 * run, fields + size - run, fields + size, keyLess);
    return lowerBound(size - run, size, *name->key);
}

std::size_t FieldMap::insert(std::size_t index, const FieldName* asWritten, int line) {
    reserveField();
    // Shift the fields from `index` on by one, then put the new one in place.
    Field* fields = this->fields();
    if (index == size_) {
        new (&fields[size_]) Field(asWritten, line);
    } else {
        new (&fields[size_]) Field(std::move(fields[size_ - 1]));
        for (std::size_t i = size_ - 1; i > index; --i)
            fields[i] = std::move(fields[i - 1]);
        fields[index] = Field(asWritten, line);
    }
    ++size_;
    return index;
}

inline TailRecord FieldMap::tailRecord() const {
    if (partsCapacity_ - partsSize_ < tailRecordSize)
        return noTail;
    std::size_t bounds[2];
    std::memcpy(bounds, parts() + partsSize_, tailRecordSize);
    return {bounds[0], bounds[1]};
}

inline void FieldMap::setTailRecord(TailRecord tail) {
    if (partsCapacity_ - partsSize_ < tailRecordSize)
        return;
    const std::size_t bounds[2] = {tail.first, tail.second};
    std::memcpy(parts() + partsSize_, bounds, tailRecordSize);
}

void FieldMap::reserveParts(std::size_t bytes) {
    if (partsCapacity_ - partsSize_ >= bytes)
        return;
    relocate(capacity_, std::max({partsSize_ + bytes, 2 * partsCapacity_, std::size_t(256)}));
}

void FieldMap::append(std::size_t index, ValuePartType type, std::string_view content) {
    const std::size_t size = encodedSize(content.size());
    const Field& appended = fieldAt(index);
    if (appended.partCount_ == (1u << 31) - 1)
        throw std::length_error("too many parts in one field");
    std::size_t held = 0;
    bool endsParts = true; // whether the field's parts are the last ones
    if (appended.partCount_ > 0) {
        const auto start = static_cast<std::size_t>(appended.parts_ - parts());
        const TailRecord tail = appended.partCount_ >= recordedParts ? tailRecord() : noTail;
        if (tail.first == start && tail.second == partsSize_) {
            held = partsSize_ - start;
        } else {
            held = bytesOf(appended.parts_, appended.partCount_);
            endsParts = start + held == partsSize_;
        }
    }
    const std::size_t room = appended.partCount_ + 1u >= recordedParts ? tailRecordSize : 0;
    if (!endsParts) {
        // The field's parts are followed by another field's: they move to the end first.
        reserveParts(held + size + room);
        Field& field = fieldAt(index);
        std::memcpy(parts() + partsSize_, field.parts_, held);
        field.parts_ = parts() + partsSize_;
        partsSize_ += held;
    } else {
        reserveParts(size + room);
    }
    Field& field = fieldAt(index);
    if (field.partCount_ == 0)
        field.parts_ = parts() + partsSize_;
    encode(parts() + partsSize_, type, content);
    partsSize_ += size;
    ++field.partCount_;
    if (room > 0)
        setTailRecord({static_cast<std::size_t>(field.parts_ - parts()), partsSize_});
}

void FieldMap::clearParts(std::size_t index) {
    Field& field = fieldAt(index);
    field.parts_ = nullptr;
    field.partCount_ = 0;
}

void FieldMap::shareNames(NamePool* pool) {
    if (pool == nullptr || size_ != 0 || pool == names_)
        return;
    release(names_);
    names_ = share(pool);
}

void FieldMap::shrinkToFit() {
    sort();
    if (capacity_ > size_ || partsCapacity_ > partsSize_)
        relocate(size_, partsSize_);
}

// --- field handles ---

FieldHandle::FieldHandle() : name_("{null}") {}

FieldHandle::FieldHandle(Entry* entry, std::string name)
    : name_(std::move(name)), missing_(true), entry_(entry) {}

FieldHandle::FieldHandle(Entry* entry, Position position)
    : name_(position->first), position_(position), fieldKey_(&position->first), entry_(entry) {}

std::size_t FieldHandle::index() const {
    const FieldMap& fields = entry_->fields_;
    std::size_t at = position_->index();
    if (at < fields.size() && &fields.keyAt(at) == fieldKey_)
        return at;
    at = fields.lowerBound(name_);
    position_ = fields.at(at);
    fieldKey_ = &fields.keyAt(at);
    return at;
}

const Field* FieldHandle::operator->() const {
    return &entry_->fields_.fieldAt(index());
}

FieldHandle::operator bool() const {
    return entry_ != nullptr && (!position_ || *position_ != entry_->fields().end());
}

std::string FieldHandle::value() const {
    std::string text;
    if (missing_)
        return text;
    for (ValuePartView part : entry_->fields_.fieldAt(index()).valueParts()) {
        switch (part.type()) {
        case Braced:
        case Quoted:
        case Number:
            text += part.content();
            break;
        case StringName:
            text += entry_->valueOf(std::string(part.content()));
            break;
        }
    }
    return text;
}

// A missing handle creates its field on first use and from then on is bound to it.
void FieldHandle::bindToField(int line) {
    if (!missing_)
        return;
    FieldHandle created = entry_->addField(name_, -1);
    position_ = created.position_;
    fieldKey_ = created.fieldKey_;
    entry_->fields_.fieldAt(position_->index()).line_ = line;
    name_ = created.name_;
    missing_ = false;
}

void FieldHandle::appendPart(ValuePartType type, std::string_view content) {
    entry_->fields_.append(index(), type, content);
}

FieldHandle& FieldHandle::add(const ValuePart& part, int line) {
    bindToField(line);
    appendPart(part.type(), part.content());
    return *this;
}

void FieldHandle::clear() {
    if (!missing_ && position_)
        entry_->fields_.clearParts(index());
}

const std::string& FieldHandle::next() {
    entry_->fields_.sort();
    Position following = entry_->fields_.at(index() + 1);
    if (following == entry_->fields().end())
        *this = FieldHandle();
    else
        *this = FieldHandle(entry_, following);
    return name_;
}

// --- entries ---

// ASCII characters other than A to Z are never upper case, so tolower leaves them as they are;
// the others go through it.
std::string lowerCased(const std::string& name) {
    std::string key(name);
    for (char& c : key) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || byte >= 0x80)
            c = static_cast<char>(std::tolower(byte));
    }
    return key;
}

Entry::Entry() : type_(&emptyString()) {}

Entry::Entry(std::string type, std::string key, int line) : Entry() {
    assign(type, std::move(key), line, nullptr);
}

Entry::Entry(const Entry& other)
    : type_(other.type_), key_(other.key_), fields_(other.fields_),
      sortKey_(other.sortKey_ ? std::make_unique<std::string>(*other.sortKey_) : nullptr),
      line_(other.line_), fileDefinitions_(other.fileDefinitions_), comment_(other.comment_) {}

// The type stays in the pool that the fields take along.
Entry::Entry(Entry&& other) noexcept
    : type_(other.type_), key_(std::move(other.key_)), fields_(std::move(other.fields_)),
      sortKey_(std::move(other.sortKey_)), line_(other.line_),
      fileDefinitions_(other.fileDefinitions_), comment_(std::move(other.comment_)) {
    other.type_ = &emptyString();
}

Entry& Entry::operator=(const Entry& other) {
    if (this != &other) {
        Entry copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Entry& Entry::operator=(Entry&& other) noexcept {
    if (this != &other) {
        type_ = other.type_;
        other.type_ = &emptyString();
        key_ = std::move(other.key_);
        fields_ = std::move(other.fields_);
        sortKey_ = std::move(other.sortKey_);
        line_ = other.line_;
        fileDefinitions_ = other.fileDefinitions_;
        comment_ = std::move(other.comment_);
    }
    return *this;
}

void Entry::assign(std::string_view type, std::string key, int line, NamePool* names) {
    if (names == nullptr)
        names = new NamePool;
    else
        share(names);
    release(fields_.names_);
    fields_.names_ = names;
    type_ = names->text(type);
    key_ = std::move(key);
    line_ = line;
}

void Entry::shareNames(NamePool* pool) {
    if (pool == nullptr || !fields_.empty() || pool == fields_.names_)
        return;
    type_ = pool->text(*type_);
    fields_.shareNames(pool);
}

void Entry::setSortKey(const std::string& text) {
    if (sortKey_)
        *sortKey_ = text;
    else
        sortKey_ = std::make_unique<std::string>(text);
}

Entry::~Entry() = default;

std::string Entry::valueOf(const std::string&) const {
    return std::string();
}

bool Entry::hasField(const std::string& name) const {
    return fields_.contains(name);
}

FieldHandle Entry::field(const std::string& name) {
    FieldMap::const_iterator found = fields_.find(name);
    if (found == fields_.end())
        return FieldHandle(this, name);
    return FieldHandle(this, found);
}

FieldHandle Entry::firstField() {
    if (fields_.empty())
        return FieldHandle();
    return FieldHandle(this, fields_.begin());
}

FieldHandle Entry::addField(const std::string& name, int line) {
    return FieldHandle(this, fields_.at(fields_.emplace(name, line).first));
}

std::optional<std::size_t> Entry::insertFieldIfAbsent(const std::string& name, int line) {
    const auto [at, inserted] = fields_.emplace(name, line);
    if (!inserted)
        return std::nullopt;
    return at;
}

const std::string& Entry::longestFieldName() const {
    fields_.sort();
    const std::string* longest = &emptyString();
    bool found = false;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const std::string& key = fields_.keyAt(i);
        if (!found || key.size() > longest->size()) {
            longest = &key;
            found = true;
        }
    }
    return *longest;
}

// --- gathering an entry's fields for the reader ---

namespace {

// Up to this many fields, a new key is compared with each gathered one.
constexpr std::size_t fewGathered = 16;
// Storage for parts that grew past this is given back once the entry is stored.
constexpr std::size_t largeParts = std::size_t(1) << 20;

} // namespace

void FieldCollector::begin(Entry& entry) {
    reset();
    entry_ = &entry;
}

NamePool* FieldCollector::pool() {
    NamePool*& names = entry_->fields_.names_;
    if (names == nullptr)
        names = new NamePool;
    return names;
}

bool FieldCollector::hasManyKey(const std::string* key) {
    if (keys_.empty())
        for (const Pending& field : fields_)
            keys_.insert(field.name->key);
    return keys_.count(key) > 0;
}

const FieldName* FieldCollector::name(std::string_view name) {
    return pool()->written(name);
}

bool FieldCollector::addField(const FieldName* stored, int line) {
    if (fields_.size() <= fewGathered) {
        for (const Pending& field : fields_)
            if (field.name->key == stored->key)
                return false;
    } else if (hasManyKey(stored->key)) {
        return false;
    }
    if (fields_.size() >= maxFields)
        throw std::length_error("too many fields in one entry");
    if (!keys_.empty())
        keys_.insert(stored->key);
    fields_.push_back(Pending{stored, stored->keyOrder, line, 0, partsSize_});
    return true;
}

void FieldCollector::dropLast() {
    const Pending& last = fields_.back();
    if (!keys_.empty())
        keys_.erase(last.name->key);
    partsSize_ = last.offset;
    fields_.pop_back();
}

void FieldCollector::addPart(ValuePartType type, std::string_view content) {
    Pending& field = fields_.back();
    if (field.partCount == (1u << 31) - 1)
        throw std::length_error("too many parts in one field");
    const std::size_t size = encodedSize(content.size());
    if (partsCapacity_ - partsSize_ < size)
        reserveParts(size);
    encode(parts_.get() + partsSize_, type, content);
    partsSize_ += size;
    ++field.partCount;
}

void FieldCollector::reserveParts(std::size_t bytes) {
    const std::size_t capacity =
        std::max({partsSize_ + bytes, 2 * partsCapacity_, std::size_t(4096)});
    auto grown = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    if (partsSize_ > 0)
        std::memcpy(grown.get(), parts_.get(), partsSize_);
    parts_ = std::move(grown);
    partsCapacity_ = capacity;
}

void FieldCollector::finish() {
    if (entry_ == nullptr)
        return;
    struct ResetAfter {
        FieldCollector& collector;
        ~ResetAfter() { collector.reset(); }
    } resetAfter{*this};
    if (fields_.empty())
        return;
    FieldMap& map = entry_->fields_;
    if (!map.empty()) {
        // Fields that reached the entry another way come first, as they would have.
        for (const Pending& field : fields_) {
            const auto [at, inserted] = map.emplace(field.name->text, field.line);
            if (!inserted)
                continue;
            for (ValuePartView part : ValueParts(parts_.get() + field.offset, field.partCount))
                map.append(at, part.type(), part.content());
        }
        map.shrinkToFit();
        return;
    }
    std::sort(fields_.begin(), fields_.end(), [](const Pending& a, const Pending& b) {
        return a.order != b.order ? a.order < b.order : *a.name->key < *b.name->key;
    });
    const std::size_t count = fields_.size();
    unsigned char* block = arena_.allocate(count * sizeof(Field) + partsSize_);
    Field* to = std::launder(reinterpret_cast<Field*>(block));
    unsigned char* parts = block + count * sizeof(Field);
    if (partsSize_ > 0)
        std::memcpy(parts, parts_.get(), partsSize_);
    for (std::size_t i = 0; i < count; ++i) {
        const Pending& field = fields_[i];
        Field* stored = new (&to[i]) Field(field.name, field.line);
        stored->partCount_ = field.partCount;
        if (field.partCount > 0)
            stored->parts_ = parts + field.offset;
    }
    map.block_ = block;
    map.size_ = static_cast<std::uint32_t>(count);
    map.capacity_ = static_cast<std::uint32_t>(count);
    map.inRuns_ = 0;
    map.partsSize_ = map.partsCapacity_ = partsSize_;
}

void FieldCollector::reset() {
    entry_ = nullptr;
    fields_.clear();
    partsSize_ = 0;
    if (partsCapacity_ >= largeParts) {
        parts_.reset();
        partsCapacity_ = 0;
    }
    if (fields_.capacity() * sizeof(Pending) >= largeParts) {
        std::vector<Pending>().swap(fields_);
        std::unordered_set<const std::string*>().swap(keys_);
    }
    keys_.clear();
}

} // namespace qenbib
