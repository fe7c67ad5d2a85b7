// The text forms of property values, the property classes' out-of-line members, and the pool
// of strings behind string values.
#include <orvel/properties.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

namespace orv {

// Stores property values compactly and converts them to and from text. StringPool hands out
// counted slots: acquireOther() looks for an equal text, store() makes a slot when none is found,
// and drop() recycles one. It scans all slots while they are few and then uses a cache of recent
// values, so equal texts may later occupy several slots. SlotArray widens its elements as slot
// numbers grow, and HeldIndex hashes ids to their positions. The valueFromString() overloads
// reverse valueToString() and leave the target unchanged when they refuse a text.
PropertyInterface::~PropertyInterface() = default;

namespace {

// The hash that places a string in the pool's cache of recent values: its length and its first
// and last eight bytes, mixed. It costs the same for any length; strings that differ only in
// the middle share a place and merely miss the cache.
std::uint32_t hashOf(std::string_view text) {
    const std::size_t n = text.size();
    std::uint64_t head = 0, tail = 0;
    std::memcpy(&head, text.data(), std::min<std::size_t>(n, 8));
    // The tail starts after the head for up to 16 bytes, so 12 bytes give 0-7 and 8-11; 20 bytes
    // give 0-7 and 12-19. Unused bytes stay zero, and mixing in the length tells a short text from
    // the same text with zero bytes added.
    if (n > 8)
        std::memcpy(&tail, text.data() + (n > 16 ? n - 8 : 8), std::min<std::size_t>(n - 8, 8));
    std::uint64_t h = (head ^ (tail * 0x9E3779B97F4A7C15u) ^ n) * 0xFF51AFD7ED558CCDu;
    // The high half is taken because a multiplication carries its mixing upwards, leaving the low
    // bits the weakest.
    return static_cast<std::uint32_t>(h >> 32);
}

} // namespace

detail::StringPool::StringPool() = default;

detail::StringPool::~StringPool() = default;

detail::StringPool::Slot detail::StringPool::acquireOther(std::string_view text,
                                                          std::string* movable) {
    // Without the cache there are fewer than kFewStrings records, which bounds the scan.
    if (!recent_) {
        Slot slot = findAmongFew(text);
        if (slot != kNoSlot)
            addReference(slot);
        else
            slot = store(text, movable);
        remember(slot);
        if (records_.size() >= kFewStrings) {
            // From now on the recent values are found by hash.
            recent_ = std::make_unique<RecentPlaces>();
            // The strings stored so far are not entered, so the next equal text may get a second
            // slot. Different slots therefore do not prove different texts.
            recent_->fill(Recent{});
        }
        return slot;
    }
    const std::uint32_t hash = hashOf(text);
    Recent& recent = (*recent_)[hash % kRecentPlaces];
    // The hash is compared first to spare most text comparisons, but only the text decides, since
    // different strings can share a hash.
    if (recent.slot != kNoSlot && recent.hash == hash && records_[recent.slot].view() == text) {
        addReference(recent.slot);
        remember(recent.slot);
        return last_;
    }
    // The hash first: storing may move the text away.
    const Slot slot = store(text, movable);
    // The previous occupant of this place keeps its slot and references; it just can no longer be
    // found here.
    recent = Recent{slot, hash};
    remember(slot);
    return slot;
}

detail::StringPool::Slot detail::StringPool::findAmongFew(std::string_view text) const {
    // A recycled slot keeps its place in records_ until it is reused, so the reference count tells
    // the live ones apart.
    for (std::size_t slot = 0; slot < records_.size(); ++slot)
        if (references_[slot] != 0 && records_[slot].view() == text)
            return static_cast<Slot>(slot);
    return kNoSlot;
}

detail::StringPool::Slot detail::StringPool::store(std::string_view text, std::string* movable) {
    // What may fail to allocate comes first, so that a failure leaves the pool as it was: room
    // for a new slot, the bytes, and the entry of a string of its own.
    const bool reused = !freeSlots_.empty();
    const Slot slot = reused ? freeSlots_.back() : static_cast<Slot>(records_.size());
    if (!reused) {
        records_.reserve(std::size_t(slot) + 1);
        references_.reserve(std::size_t(slot) + 1);
    }
    Record record;
    // The size alone chooses the storage: in the record itself, in a pooled block, or in a string
    // of its own in own_. drop() relies on the same limits to release it.
    if (text.size() <= kInlineBytes) {
        record.setInline(text);
    } else if (text.size() <= kBlockBytes) {
        char* data = allocateBlock(text.size());
        std::memcpy(data, text.data(), text.size());
        record.setOuter(data, text.size(), Record::kBlock);
    } else {
        // `movable`, when given, must hold the same text as `text`, which may no longer be used
        // after the move. The record points into the string in own_, so that string must stay
        // unchanged while the slot is live.
        const std::string& own = (movable != nullptr ? own_.try_emplace(slot, std::move(*movable))
                                                     : own_.try_emplace(slot, text))
                                     .first->second;
        record.setOuter(own.data(), own.size(), Record::kOwn);
    }
    if (reused) {
        // The slot leaves the free list only now, after the allocations, so that a failure above
        // does not lose it.
        freeSlots_.pop_back();
        records_[slot] = record;
        references_[slot] = 1;
    } else {
        records_.push_back(record);
        references_.push_back(1);
    }
    return slot;
}

// The caller must have brought the reference count to zero, because this leaves references_ alone
// and findAmongFew() skips a slot by that count.
void detail::StringPool::drop(Slot slot) {
    Record& record = records_[slot];
    const std::string_view text = record.view();
    if (recent_) {
        // The hash needs the text, so the cache is cleared before the storage is released. Another
        // string may have taken the place since, hence the comparison with `slot`.
        Recent& recent = (*recent_)[hashOf(text) % kRecentPlaces];
        if (recent.slot == slot)
            recent = Recent{};
    }
    // A remembered slot that has died must not be offered as the last value again.
    if (last_ == slot)
        remember(kNoSlot);
    if (text.size() > kInlineBytes) {
        if (record.place() == Record::kBlock)
            freeBlock(const_cast<char*>(text.data()), text.size());
        else
            own_.erase(slot);
    }
    record = Record();
    freeSlots_.push_back(slot);
}

// The free lists point into the memory of chunks_, so both go together. Without recent_, the pool
// starts again with the scan of few strings.
void detail::StringPool::clear() {
    records_.clear();
    references_.clear();
    freeSlots_.clear();
    own_.clear();
    freeBlocks_.clear();
    chunks_.release();
    recent_.reset();
    remember(kNoSlot);
}

char* detail::StringPool::allocateBlock(std::size_t size) {
    // Sizes are rounded up to whole classes: if kBlockClass were 16, 17 bytes would be class 2 and
    // take 32 bytes.
    const std::size_t sizeClass = (size + kBlockClass - 1) / kBlockClass;
    // The lists are made with the first block, so that giving a block back allocates nothing.
    if (freeBlocks_.empty())
        freeBlocks_.assign(kBlockBytes / kBlockClass + 1, nullptr);
    if (freeBlocks_[sizeClass] != nullptr) {
        char* block = freeBlocks_[sizeClass];
        // A free block holds the address of the next free one in its first bytes, so this takes
        // the block off the list. It is copied with memcpy because blocks are allocated with
        // alignment 1.
        std::memcpy(&freeBlocks_[sizeClass], block, sizeof block);
        return block;
    }
    return static_cast<char*>(chunks_.allocate(sizeClass * kBlockClass, 1));
}

// `size` must fall in the class the block was allocated with, and a class must have room for a
// pointer.
void detail::StringPool::freeBlock(char* block, std::size_t size) {
    const std::size_t sizeClass = (size + kBlockClass - 1) / kBlockClass;
    std::memcpy(block, &freeBlocks_[sizeClass], sizeof block);
    freeBlocks_[sizeClass] = block;
}

void detail::StringPool::remember(Slot slot) {
    // lastText_ and lastReferences_ point into the pool's storage, so they must be set again after
    // a store, which can move that storage.
    last_ = slot;
    lastText_ = slot == kNoSlot ? std::string_view() : records_[slot].view();
    lastReferences_ = slot == kNoSlot ? nullptr : &references_[slot];
}

// Each item is its length, seven bits a byte from the lowest with the high bit set on all but
// the last, and then its bytes.
const std::string&
detail::ColumnValues<std::vector<std::string>>::encoded(const List& value) const {
    // The buffer is shared by all calls, so the returned reference holds its text only until the
    // next one.
    encoded_.clear();
    for (const std::string& item : value) {
        std::size_t length = item.size();
        // A length of 300 becomes the bytes 0xAC (0x80 | 44) and 0x02. An empty item is a single
        // zero byte, which keeps a list of one empty string distinct from an empty list.
        for (; length >= 0x80; length >>= 7)
            encoded_ += static_cast<char>(0x80 | (length & 0x7F));
        encoded_ += static_cast<char>(length);
        encoded_ += item;
    }
    return encoded_;
}

// Expects text made by encoded(), since lengths are not checked against the end. The bytes 0xAC
// 0x02 give 44 | (2 << 7) = 300.
std::vector<std::string>
detail::ColumnValues<std::vector<std::string>>::decoded(std::string_view text) {
    List list;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 0;
        for (unsigned shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(text[at++]);
            length |= std::size_t(byte & 0x7F) << shift;
            if (byte < 0x80)
                break;
        }
        list.emplace_back(text.substr(at, length));
        at += length;
    }
    return list;
}

// To be called only when `slot` exceeds limit_. From one byte, slot 300 leads to two bytes and
// slot 70000 straight to four; the number of elements stays the same.
void detail::SlotArray::widen(Slot slot) {
    // Two bytes when they hold `slot` (from one byte), four otherwise.
    if (slot <= UINT16_MAX) {
        for (std::size_t i = 0; i < size_; ++i)
            medium_.push_back(narrow_[i]);
        narrow_.clear();
        width_ = 2;
        limit_ = UINT16_MAX;
        return;
    }
    for (std::size_t i = 0; i < size_; ++i)
        wide_.push_back(width_ == 1 ? narrow_[i] : medium_[i]);
    narrow_.clear();
    medium_.clear();
    width_ = 4;
    limit_ = UINT32_MAX;
}

void detail::SlotArray::clear() {
    narrow_.clear();
    medium_.clear();
    wide_.clear();
    width_ = 1;
    limit_ = UINT8_MAX;
    size_ = 0;
}

std::uint32_t detail::HeldIndex::add(std::uint32_t id) {
    const auto at = static_cast<std::uint32_t>(ids_.size());
    ids_.push_back(id);
    // Keeping the table at most half full guarantees the free place that ends the search in
    // place(). The first id makes 16 places, and the ninth makes 32.
    if (2 * ids_.size() > table_.size()) {
        // Twice the room, at least 16 places, and every element placed again.
        table_.assign(std::max<std::size_t>(16, 2 * table_.size()), kAbsent);
        for (std::uint32_t k = 0; k < ids_.size(); ++k)
            place(k);
    } else {
        place(at);
    }
    return at;
}

void detail::HeldIndex::place(std::uint32_t at) {
    // The table size is a power of two, so the mask replaces a remainder. Each entry is a position
    // in ids_, not the id itself; a taken place sends the search to the next, wrapping at the end.
    const std::size_t mask = table_.size() - 1;
    std::size_t i = spread(ids_[at]) & mask;
    while (table_[i] != kAbsent)
        i = (i + 1) & mask;
    table_[i] = at;
}

void detail::HeldIndex::clear() {
    ids_.clear();
    // The old positions would refer to ids that are gone; with an empty table the next add()
    // builds a new one.
    table_ = {};
}

StringProperty::~StringProperty() = default;
IntegerProperty::~IntegerProperty() = default;
BooleanProperty::~BooleanProperty() = default;
DoubleProperty::~DoubleProperty() = default;
ColorProperty::~ColorProperty() = default;
LayoutProperty::~LayoutProperty() = default;
SizeProperty::~SizeProperty() = default;
IntegerVectorProperty::~IntegerVectorProperty() = default;
StringVectorProperty::~StringVectorProperty() = default;

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Parses the whole of `text` (blanks around it allowed) as a number; refuses out-of-range values.
template <class N> bool parseNumber(std::string_view text, N& value) {
    text = trimmed(text);
    // from_chars() does not accept a plus sign, so one is removed. "+-5" keeps its plus and is
    // therefore refused.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    N parsed{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
    // Stopping before the end means that something follows the number, so "12x" is refused.
    if (ec != std::errc() || ptr != end)
        return false;
    value = parsed;
    return true;
}

template <class N> std::string numberText(N value) {
    char buffer[64];
    // For a double this writes the shortest text that reads back as the same value, at most 24
    // characters, so the buffer suffices.
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ptr);
}

// Reads a parenthesised, comma-separated list: "(", items, ")", blanks allowed around all.
// `item` reads one item from the front of the view it gets (blanks already skipped), advancing
// it, and returns false when the text there is not an item.
template <class ReadItem> bool parseList(std::string_view text, ReadItem item) {
    text = trimmed(text);
    if (text.size() < 2 || text.front() != '(' || text.back() != ')')
        return false;
    // "( 1, 2 )" becomes "1, 2"; the first item leaves ", 2", and the loop drops the comma and
    // reads "2".
    text = trimmed(text.substr(1, text.size() - 2));
    if (text.empty())
        return true;
    for (;;) {
        if (!item(text))
            return false;
        text = trimmed(text);
        if (text.empty())
            return true;
        if (text.front() != ',')
            return false;
        // After a trailing comma the text is empty and goes to `item` once more, which must refuse
        // it; that is how "(1,)" fails.
        text = trimmed(text.substr(1));
    }
}

// An item that is a number: the text up to the next comma.
template <class N> auto numberItem(std::vector<N>& out) {
    return [&out](std::string_view& text) {
        const std::size_t comma = text.find(',');
        const std::string_view field = text.substr(0, comma);
        N value{};
        if (!parseNumber(field, value))
            return false;
        out.push_back(value);
        // The comma stays in the view, because parseList() checks for it.
        text.remove_prefix(field.size());
        return true;
    };
}

template <class N> std::string numberListText(const N* values, std::size_t count) {
    std::string text = "(";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        text += numberText(values[i]);
    }
    return text + ")";
}

// Reads a list of exactly `count` numbers.
template <class N> bool parseFixedList(std::string_view text, std::size_t count, N* out) {
    std::vector<N> values;
    // The numbers are gathered in a vector first, so `out` is written only when the count is
    // right.
    if (!parseList(text, numberItem(values)) || values.size() != count)
        return false;
    std::copy(values.begin(), values.end(), out);
    return true;
}

// Reads "(a,b,c)" into the three members of `value`.
template <class V>
bool parseTriple(std::string_view text, V& value, double V::*a, double V::*b, double V::*c) {
    double parts[3];
    if (!parseFixedList(text, 3, parts))
        return false;
    value.*a = parts[0];
    value.*b = parts[1];
    value.*c = parts[2];
    return true;
}

} // namespace

std::string valueToString(std::string_view value) {
    return std::string(value);
}
std::string valueToString(int value) {
    return numberText(value);
}
std::string valueToString(unsigned value) {
    return numberText(value);
}
std::string valueToString(bool value) {
    return value ? "true" : "false";
}
std::string valueToString(double value) {
    return numberText(value);
}
std::string valueToString(const Color& value) {
    const int channels[] = {value.r, value.g, value.b, value.a};
    return numberListText(channels, 4);
}
std::string valueToString(const Coord& value) {
    const double parts[] = {value.x, value.y, value.z};
    return numberListText(parts, 3);
}
std::string valueToString(const Size& value) {
    const double parts[] = {value.w, value.h, value.d};
    return numberListText(parts, 3);
}
std::string valueToString(const std::vector<int>& value) {
    return numberListText(value.data(), value.size());
}
std::string valueToString(const std::vector<std::string>& value) {
    std::string text = "(";
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0)
            text += ',';
        text += '"';
        for (char c : value[i]) {
            // Quotes and backslashes get a backslash before them, so a"b is written as "a\"b" and
            // the reader can tell where an item ends.
            if (c == '"' || c == '\\')
                text += '\\';
            text += c;
        }
        text += '"';
    }
    return text + ")";
}

bool valueFromString(std::string_view text, std::string& value) {
    value = text;
    return true;
}
bool valueFromString(std::string_view text, int& value) {
    return parseNumber(text, value);
}
bool valueFromString(std::string_view text, unsigned& value) {
    return parseNumber(text, value);
}
bool valueFromString(std::string_view text, bool& value) {
    // Only these two lower-case words are accepted; "1" and "True" are refused.
    const std::string_view word = trimmed(text);
    if (word != "true" && word != "false")
        return false;
    value = word == "true";
    return true;
}
bool valueFromString(std::string_view text, double& value) {
    return parseNumber(text, value);
}
bool valueFromString(std::string_view text, Color& value) {
    int channels[4];
    if (!parseFixedList(text, 4, channels))
        return false;
    // The range is checked before the conversion to eight bits, which would turn 256 into 0.
    for (int c : channels)
        if (c < 0 || c > 255)
            return false;
    value = Color(std::uint8_t(channels[0]), std::uint8_t(channels[1]), std::uint8_t(channels[2]),
                  std::uint8_t(channels[3]));
    return true;
}
bool valueFromString(std::string_view text, Coord& value) {
    return parseTriple(text, value, &Coord::x, &Coord::y, &Coord::z);
}
bool valueFromString(std::string_view text, Size& value) {
    return parseTriple(text, value, &Size::w, &Size::h, &Size::d);
}
bool valueFromString(std::string_view text, std::vector<int>& value) {
    std::vector<int> values;
    if (!parseList(text, numberItem(values)))
        return false;
    value = std::move(values);
    return true;
}
bool valueFromString(std::string_view text, std::vector<std::string>& value) {
    std::vector<std::string> values;
    // Commas and parentheses between the quotes are plain text, since the item ends only at an
    // unescaped quote.
    auto quoted = [&values](std::string_view& rest) {
        if (rest.empty() || rest.front() != '"')
            return false;
        std::string item;
        std::size_t i = 1;
        for (; i < rest.size() && rest[i] != '"'; ++i) {
            // The increment steps over the backslash, so the next character is taken as it is,
            // even a quote. A backslash at the very end has nothing to escape and is refused.
            if (rest[i] == '\\' && ++i == rest.size())
                return false;
            item += rest[i];
        }
        if (i == rest.size())
            return false; // no closing quote
        values.push_back(std::move(item));
        rest.remove_prefix(i + 1);
        return true;
    };
    if (!parseList(text, quoted))
        return false;
    value = std::move(values);
    return true;
}

} // namespace orv
