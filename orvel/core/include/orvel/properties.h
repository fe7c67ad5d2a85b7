// Properties: values attached to the nodes and edges of a graph, one typed property per name,
// stored in arrays indexed by element id (strings, and lists of strings each written as one
// string, as slots of a pool shared by the properties of a graph that keeps repeated values
// once), with the text forms used by files and the command.
#pragma once

#include <orvel/color.h>
#include <orvel/graph.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orv {

/// A point in space.
struct Coord {
    double x = 0, y = 0, z = 0;
    friend bool operator==(const Coord&, const Coord&) = default;
};

/// A box size: width, height, depth.
struct Size {
    double w = 1, h = 1, d = 1;
    friend bool operator==(const Size&, const Size&) = default;
};

// Text forms of property values. valueToString() gives a text that valueFromString() reads back
// to the same value. valueFromString() returns false and leaves `value` alone when the whole text
// is not a value of the type: numbers allow surrounding blanks only, and are refused out of range;
// bool is "true" or "false"; Color "(r,g,b,a)"; Coord "(x,y,z)"; Size "(w,h,d)"; vectors "(1,2,3)"
// and ("a","b") with double-quoted strings using backslash escapes; a string is its own text.
std::string valueToString(std::string_view value);
std::string valueToString(int value);
std::string valueToString(unsigned value);
std::string valueToString(bool value);
std::string valueToString(double value);
std::string valueToString(const Color& value);
std::string valueToString(const Coord& value);
std::string valueToString(const Size& value);
std::string valueToString(const std::vector<int>& value);
std::string valueToString(const std::vector<std::string>& value);
bool valueFromString(std::string_view text, std::string& value);
bool valueFromString(std::string_view text, int& value);
bool valueFromString(std::string_view text, unsigned& value);
bool valueFromString(std::string_view text, bool& value);
bool valueFromString(std::string_view text, double& value);
bool valueFromString(std::string_view text, Color& value);
bool valueFromString(std::string_view text, Coord& value);
bool valueFromString(std::string_view text, Size& value);
bool valueFromString(std::string_view text, std::vector<int>& value);
bool valueFromString(std::string_view text, std::vector<std::string>& value);

/// The untyped face of every property: its name, its type name and its values as text.
/// A property belongs to the graph that created it, and must not outlive it: the strings of a
/// graph's properties live in the graph.
class PropertyInterface {
public:
    PropertyInterface(Graph* graph, const std::string& name) : graph_(graph), name_(name) {}
    virtual ~PropertyInterface();
    PropertyInterface(const PropertyInterface&) = delete;
    PropertyInterface& operator=(const PropertyInterface&) = delete;

    const std::string& getName() const { return name_; }
    Graph* getGraph() const { return graph_; }
    /// "string", "int", "bool", "double", "color", "layout", "size", "vector<int>" or
    /// "vector<string>".
    virtual std::string getTypename() const = 0;

    /// The value of `n` (or `e`) as text.
    virtual std::string getNodeStringValue(node n) const = 0;
    virtual std::string getEdgeStringValue(edge e) const = 0;
    /// Stores the value that `text` denotes; false, and the value unchanged, when the text does
    /// not convert to the property's type.
    virtual bool setNodeStringValue(node n, const std::string& text) = 0;
    virtual bool setEdgeStringValue(edge e, const std::string& text) = 0;
    virtual std::string getNodeDefaultStringValue() const = 0;
    virtual std::string getEdgeDefaultStringValue() const = 0;
    /// Sets the default from text, as setAllNodeValue() does; false when the text does not
    /// convert.
    virtual bool setAllNodeStringValue(const std::string& text) = 0;
    virtual bool setAllEdgeStringValue(const std::string& text) = 0;

    /// The number of nodes (edges) of the graph whose value differs from the default.
    virtual unsigned numberOfNonDefaultValuatedNodes() const = 0;
    virtual unsigned numberOfNonDefaultValuatedEdges() const = 0;

private:
    Graph* graph_;
    std::string name_;
};

namespace detail {

/// The strings of the string properties of a graph, each with the number of slots that hold it.
/// A value met again (in a row, like the key of a publication on each of its edges or as its
/// label, or among the distinct values met recently, like a type or a texture) shares the copy
/// it had, so that a repeated value costs one slot number per element, also when several
/// properties hold it; a value met once costs little more than the string itself, as no index of
/// every string is kept. A string keeps its slot and its address until its last reference is
/// released.
///
/// Each slot is a record of 16 bytes. A string of up to 15 bytes lies in its record; a longer
/// one in a block of its size class (a multiple of 8 bytes), cut from large chunks without a
/// header per block, the blocks of dropped strings used again; a very long one stays the
/// std::string it was handed in (moved, not copied, when it was given as a temporary).
class StringPool {
public:
    using Slot = std::uint32_t;

    StringPool();
    ~StringPool();
    StringPool(const StringPool&) = delete;
    StringPool& operator=(const StringPool&) = delete;

    /// A slot that holds `text`, with one more reference.
    Slot acquire(std::string_view text) {
        return isLast(text) ? acquireLast() : acquireOther(text, nullptr);
    }
    Slot acquire(const std::string& text) { return acquire(std::string_view(text)); }
    /// The same, taking `text` into the pool when it holds no equal string and `text` is too
    /// long to be copied cheaply.
    Slot acquire(std::string&& text) {
        return isLast(text) ? acquireLast() : acquireOther(text, &text);
    }
    /// Adds one reference to the slot `slot`.
    void addReference(Slot slot) {
        std::uint32_t& references = references_[slot];
        references += references != kPinned;
    }
    /// Adds `count` references to the slot `slot`.
    void addReferences(Slot slot, std::size_t count) {
        std::uint32_t& references = references_[slot];
        const std::size_t room = kPinned - references;
        references = count >= room ? kPinned : references + static_cast<std::uint32_t>(count);
    }
    /// Drops one reference; the string goes when it was the last one.
    void release(Slot slot) {
        std::uint32_t& references = references_[slot];
        if (references != kPinned && --references == 0)
            drop(slot);
    }
    /// The string of `slot`, valid while the slot holds it.
    std::string_view text(Slot slot) const { return records_[slot].view(); }
    /// Whether `slot` (kNoSlot: none) is in use and holds `text`.
    bool holds(Slot slot, std::string_view text) const {
        return slot != kNoSlot && slot < references_.size() && references_[slot] != 0 &&
               records_[slot].view() == text;
    }
    /// Forgets every string.
    void clear();
    /// Marks the pool as going with its graph: its users need not give back their references.
    void close() { closing_ = true; }
    bool closing() const { return closing_; }

    static constexpr Slot kNoSlot = UINT32_MAX;
    /// The longest string held in its record.
    static constexpr std::size_t kInlineBytes = 15;
    /// The longest string held in a block; a longer one stays a std::string of its own.
    static constexpr std::size_t kBlockBytes = 4096;

private:
    // A string whose count reaches kPinned stays for the pool's life.
    static constexpr std::uint32_t kPinned = UINT32_MAX;
    // The recently met distinct values, one per place, chosen by hash. A pool of fewer strings
    // than kFewStrings has no such cache and compares with each of them: a column that few
    // elements hold stays small.
    // Enough places that the values of one column recur before the other columns' values,
    // met in between, take their places.
    static constexpr std::size_t kRecentPlaces = 4096;
    static constexpr std::size_t kFewStrings = 8;
    // The blocks' sizes are multiples of kBlockClass; the first chunk they are cut from.
    static constexpr std::size_t kBlockClass = 8;
    static constexpr std::size_t kFirstChunkBytes = 4096;
    struct Recent {
        Slot slot = kNoSlot;
        std::uint32_t hash = 0;
    };
    using RecentPlaces = std::array<Recent, kRecentPlaces>;

    // The string of a slot. Its last byte tells where the string is: up to kInlineBytes, the
    // length of the string in the bytes before it; else the string is elsewhere, and the first
    // eight bytes are its address, the next seven its length (lowest byte first).
    class Record {
    public:
        enum Place : unsigned char { kBlock = 0x40, kOwn = 0x80 };

        std::string_view view() const {
            const auto tag = static_cast<unsigned char>(bytes_[15]);
            if (tag <= kInlineBytes)
                return {bytes_, tag};
            const char* data;
            std::memcpy(&data, bytes_, sizeof data);
            return {data, static_cast<std::size_t>(outerWord() & kLengthMask)};
        }
        Place place() const { return static_cast<Place>(bytes_[15]); }
        // Holds `text` of up to kInlineBytes bytes.
        void setInline(std::string_view text) {
            std::memcpy(bytes_, text.data(), text.size());
            bytes_[15] = static_cast<char>(text.size());
        }
        // Points to the `size` bytes at `data`, which `place` keeps.
        void setOuter(const char* data, std::size_t size, Place place) {
            std::memcpy(bytes_, &data, sizeof data);
            std::uint64_t word = std::uint64_t(size) | (std::uint64_t(place) << 56);
            if constexpr (std::endian::native == std::endian::big)
                word = __builtin_bswap64(word);
            std::memcpy(bytes_ + 8, &word, 8);
        }

    private:
        static constexpr std::uint64_t kLengthMask = (std::uint64_t(1) << 56) - 1;
        std::uint64_t outerWord() const {
            std::uint64_t word;
            std::memcpy(&word, bytes_ + 8, 8);
            if constexpr (std::endian::native == std::endian::big)
                word = __builtin_bswap64(word);
            return word;
        }

        alignas(8) char bytes_[16] = {};
    };
    static_assert(sizeof(Record) == 16 && sizeof(const char*) <= 8);

    // Whether `text` is the string acquired last, and that slot with one more reference: the
    // path of a value repeated from element to element, which reaches the string and its count
    // through pointers kept for it.
    bool isLast(std::string_view text) const {
        return lastText_.data() != nullptr && lastText_ == text;
    }
    Slot acquireLast() {
        *lastReferences_ += *lastReferences_ != kPinned;
        return last_;
    }
    // Makes `slot` the slot acquired last (kNoSlot: none).
    void remember(Slot slot);
    // `movable`, when not null, is the string that `text` views, which a new slot may take.
    Slot acquireOther(std::string_view text, std::string* movable);
    // The slot of a live string equal to `text` among a few strings, or kNoSlot.
    Slot findAmongFew(std::string_view text) const;
    // Stores `text` in a new or free slot with one reference.
    Slot store(std::string_view text, std::string* movable);
    void drop(Slot slot);
    // A block for `size` bytes (kInlineBytes to kBlockBytes): a dropped one of its size class,
    // else a new one; and the block given back.
    char* allocateBlock(std::size_t size);
    void freeBlock(char* block, std::size_t size);

    // By slot: the strings (never moved) and the number of references to each.
    BlockArray<Record, 2> records_;
    BlockArray<std::uint32_t, 2> references_;
    std::vector<Slot> freeSlots_;          // slots of dropped strings, reused first
    std::unique_ptr<RecentPlaces> recent_; // made once the pool holds kFewStrings strings
    // The blocks of the strings longer than kInlineBytes up to kBlockBytes, cut end to end
    // from chunks that grow as the pool does; the dropped blocks of each size class, in a list
    // whose links are written in the blocks (made with the first block); the strings
    // longer still, by slot.
    std::pmr::monotonic_buffer_resource chunks_{kFirstChunkBytes};
    std::vector<char*> freeBlocks_;
    std::unordered_map<Slot, std::string> own_;
    Slot last_ = kNoSlot; // the slot acquired last
    // Its string and its count (null for none), which keep their addresses.
    std::string_view lastText_;
    std::uint32_t* lastReferences_ = nullptr;
    bool closing_ = false;
};

/// The slot numbers of a column of strings, each in as few bytes (one, two or four) as the
/// largest number stored so far needs: most columns hold few distinct strings.
class SlotArray {
public:
    using Slot = StringPool::Slot;

    std::size_t size() const { return size_; }
    Slot operator[](std::size_t i) const {
        switch (width_) {
        case 1:
            return narrow_[i];
        case 2:
            return medium_[i];
        default:
            return wide_[i];
        }
    }
    void set(std::size_t i, Slot slot) {
        fit(slot);
        switch (width_) {
        case 1:
            narrow_[i] = static_cast<std::uint8_t>(slot);
            break;
        case 2:
            medium_[i] = static_cast<std::uint16_t>(slot);
            break;
        default:
            wide_[i] = slot;
        }
    }
    void push_back(Slot slot) {
        fit(slot);
        switch (width_) {
        case 1:
            narrow_.push_back(static_cast<std::uint8_t>(slot));
            break;
        case 2:
            medium_.push_back(static_cast<std::uint16_t>(slot));
            break;
        default:
            wide_.push_back(slot);
        }
        ++size_;
    }
    /// Grows to `n` numbers, the new ones `slot`; a smaller `n` changes nothing.
    void growTo(std::size_t n, Slot slot) {
        if (n <= size_)
            return;
        fit(slot);
        switch (width_) {
        case 1:
            narrow_.growTo(n, static_cast<std::uint8_t>(slot));
            break;
        case 2:
            medium_.growTo(n, static_cast<std::uint16_t>(slot));
            break;
        default:
            wide_.growTo(n, slot);
        }
        size_ = n;
    }
    void clear();

private:
    // Makes the numbers wide enough for `slot`.
    void fit(Slot slot) {
        if (slot > limit_)
            widen(slot);
    }
    void widen(Slot slot);

    // The numbers, in the one array of the current width.
    BlockArray<std::uint8_t> narrow_;
    BlockArray<std::uint16_t> medium_;
    BlockArray<std::uint32_t> wide_;
    unsigned width_ = 1;
    Slot limit_ = UINT8_MAX; // the largest number of the current width
    std::size_t size_ = 0;
};

/// How a column keeps its values: as they are, each in its slot. bool is stored in bytes, since
/// std::vector<bool> cannot hand out references.
template <class T> class ColumnValues {
public:
    using Slot = std::conditional_t<std::is_same_v<T, bool>, unsigned char, T>;
    using Slots = BlockArray<Slot>;
    /// The values of a sparse column, which often holds few.
    using HeldSlots = BlockArray<Slot, 2>;
    using ConstRef = std::conditional_t<std::is_same_v<T, bool>, bool, const T&>;
    /// Whether the slots hold references to shared values, which release() gives back.
    static constexpr bool kShared = false;

    explicit ColumnValues(Graph*) {}
    Slot acquire(const T& value) { return value; }
    Slot acquire(T&& value) { return Slot(std::move(value)); }
    template <class S> void assign(S& slots, std::size_t i, const T& value) { slots[i] = value; }
    template <class S> void assign(S& slots, std::size_t i, T&& value) {
        slots[i] = std::move(value);
    }
    /// Moves the slot at place `at` of `from` to place i of `to`, whose value goes; the moved
    /// slot's reference passes with it.
    void transfer(Slots& to, std::size_t i, HeldSlots& from, std::size_t at) {
        to[i] = std::move(from[at]);
    }
    void addReferences(const Slot&, std::size_t) {}
    void release(const Slot&) {}
    bool closing() const { return false; }
    static ConstRef read(const Slot& slot) { return slot; }
    /// Whether the two slots hold equal values.
    static bool same(const Slot& a, const Slot& b) { return a == b; }
    /// Whether `slot` holds `value`.
    static bool holds(const Slot& slot, const T& value) { return read(slot) == value; }
};

/// Strings are kept in the pool of the graph, and each element holds the slot of its string;
/// a read is a view of the pooled string.
template <> class ColumnValues<std::string> {
public:
    using Slot = StringPool::Slot;
    using Slots = SlotArray;
    using HeldSlots = BlockArray<Slot, 2>;
    using ConstRef = std::string_view;
    static constexpr bool kShared = true;

    /// The values of a property of `graph` go to its pool; those of a property of no graph to
    /// a pool of their own.
    explicit ColumnValues(Graph* graph)
        : own_(graph == nullptr ? std::make_unique<StringPool>() : nullptr),
          pool_(graph == nullptr ? *own_ : graph->stringPool()) {}

    /// A slot that holds `value`. The column's own last value comes first: the pool's last one
    /// may be another column's, as the properties of an element are set in turn.
    template <class V> Slot acquire(V&& value) {
        if (pool_.holds(last_, value)) {
            pool_.addReference(last_);
            return last_;
        }
        return last_ = pool_.acquire(std::forward<V>(value));
    }
    template <class V> void assign(Slots& slots, std::size_t i, V&& value) {
        const Slot old = slots[i];
        slots.set(i, acquire(std::forward<V>(value)));
        pool_.release(old);
    }
    template <class V> void assign(HeldSlots& slots, std::size_t i, V&& value) {
        const Slot old = slots[i];
        slots[i] = acquire(std::forward<V>(value));
        pool_.release(old);
    }
    void transfer(Slots& to, std::size_t i, const HeldSlots& from, std::size_t at) {
        const Slot old = to[i];
        to.set(i, from[at]);
        pool_.release(old);
    }
    void addReferences(Slot slot, std::size_t count) { pool_.addReferences(slot, count); }
    void release(Slot slot) { pool_.release(slot); }
    ConstRef read(Slot slot) const { return pool_.text(slot); }
    /// Two slots may hold equal strings.
    bool same(Slot a, Slot b) const { return a == b || pool_.text(a) == pool_.text(b); }
    bool holds(Slot slot, std::string_view value) const { return pool_.text(slot) == value; }
    /// Whether giving back the references is pointless: the graph and its pool are going.
    bool closing() const { return pool_.closing(); }

private:
    std::unique_ptr<StringPool> own_;
    StringPool& pool_;
    Slot last_ = StringPool::kNoSlot; // the slot acquired last by this column
};

/// Lists of strings are kept as one string each in the pool of the graph, their items end to
/// end, each after its length, so that a list costs about its text and a list that several
/// elements hold is kept once; a read makes the list from that string.
template <> class ColumnValues<std::vector<std::string>> {
public:
    using List = std::vector<std::string>;
    using Slot = StringPool::Slot;
    using Slots = SlotArray;
    using HeldSlots = BlockArray<Slot, 2>;
    using ConstRef = List;
    static constexpr bool kShared = true;

    explicit ColumnValues(Graph* graph) : strings_(graph) {}

    Slot acquire(const List& value) { return strings_.acquire(encoded(value)); }
    template <class S> void assign(S& slots, std::size_t i, const List& value) {
        strings_.assign(slots, i, encoded(value));
    }
    void transfer(Slots& to, std::size_t i, const HeldSlots& from, std::size_t at) {
        strings_.transfer(to, i, from, at);
    }
    void addReferences(Slot slot, std::size_t count) { strings_.addReferences(slot, count); }
    void release(Slot slot) { strings_.release(slot); }
    ConstRef read(Slot slot) const { return decoded(strings_.read(slot)); }
    bool same(Slot a, Slot b) const { return strings_.same(a, b); }
    bool closing() const { return strings_.closing(); }
    bool holds(Slot slot, const List& value) const { return strings_.holds(slot, encoded(value)); }

private:
    // The string of `value`, in a buffer that serves again.
    const std::string& encoded(const List& value) const;
    static List decoded(std::string_view text);

    ColumnValues<std::string> strings_;
    mutable std::string encoded_;
};

/// The places of the elements that hold a value in a sparse column: element ids in the order
/// they were added, found through an open-addressing table of their places (at most half full),
/// so that an element costs 12 bytes or less here, and an absent one nothing.
class HeldIndex {
public:
    static constexpr std::uint32_t kAbsent = UINT32_MAX;

    std::size_t size() const { return ids_.size(); }
    /// The element id at place `at`.
    std::uint32_t idAt(std::size_t at) const { return ids_[at]; }
    /// The place of element `id`, or kAbsent.
    std::uint32_t find(std::uint32_t id) const {
        if (table_.empty())
            return kAbsent;
        const std::size_t mask = table_.size() - 1;
        for (std::size_t i = spread(id) & mask;; i = (i + 1) & mask) {
            const std::uint32_t at = table_[i];
            if (at == kAbsent || ids_[at] == id)
                return at;
        }
    }
    /// Adds element `id`, which must be absent, at the next place, and returns that place.
    std::uint32_t add(std::uint32_t id);
    void clear();

private:
    static std::size_t spread(std::uint32_t id) {
        return static_cast<std::size_t>((std::uint64_t{id} * 0x9E3779B97F4A7C15u) >> 32);
    }
    void place(std::uint32_t at);

    BlockArray<std::uint32_t, 2> ids_;
    std::vector<std::uint32_t> table_; // places, kAbsent where free; its size a power of two
};

} // namespace detail

/// The shared code of the typed properties: a default and an array of values for nodes, the
/// same for edges. An element beyond the stored values has the default, so a node created
/// later has it too.
template <class T> class TypedProperty : public PropertyInterface {
    using Values = detail::ColumnValues<T>;
    using Slot = typename Values::Slot;

public:
    using ValueType = T;
    /// What the getters return: a reference, a view for a string, a copy for bool and for a list
    /// of strings.
    using ConstRef = typename Values::ConstRef;

    TypedProperty(Graph* graph, const std::string& name)
        : PropertyInterface(graph, name), nodes_(graph), edges_(graph) {}

    /// The value of `n`: the stored one, else the node default.
    ConstRef getNodeValue(node n) const { return nodes_.get(n); }
    ConstRef getEdgeValue(edge e) const { return edges_.get(e); }
    /// Stores `value` for `n`. No effect when `n` is not an element of the graph.
    void setNodeValue(node n, const T& value) { nodes_.set(*getGraph(), n, value); }
    void setEdgeValue(edge e, const T& value) { edges_.set(*getGraph(), e, value); }
    /// The same, moving `value` into the property where it keeps a copy of its own.
    void setNodeValue(node n, T&& value) { nodes_.set(*getGraph(), n, std::move(value)); }
    void setEdgeValue(edge e, T&& value) { edges_.set(*getGraph(), e, std::move(value)); }
    /// Stores `value` for the `count` edges of ids first.id to first.id + count - 1, as that
    /// many setEdgeValue() calls would, at the cost of one for a run of edges just added (such
    /// as the edges that one step of an import made, sharing one value).
    void setEdgeValues(edge first, unsigned count, const T& value) {
        edges_.setRun(*getGraph(), first, count, value);
    }
    /// Makes `value` the node default: every node, also one created later, then has it.
    void setAllNodeValue(const T& value) { nodes_.setAll(value); }
    void setAllEdgeValue(const T& value) { edges_.setAll(value); }
    ConstRef getNodeDefaultValue() const { return nodes_.getDefault(); }
    ConstRef getEdgeDefaultValue() const { return edges_.getDefault(); }

    unsigned numberOfNonDefaultValuatedNodes() const override {
        return nodes_.nonDefaultCount(*getGraph());
    }
    unsigned numberOfNonDefaultValuatedEdges() const override {
        return edges_.nonDefaultCount(*getGraph());
    }

    std::string getNodeStringValue(node n) const override { return valueToString(getNodeValue(n)); }
    std::string getEdgeStringValue(edge e) const override { return valueToString(getEdgeValue(e)); }
    bool setNodeStringValue(node n, const std::string& text) override {
        return parsed(text, [&](const T& v) { setNodeValue(n, v); });
    }
    bool setEdgeStringValue(edge e, const std::string& text) override {
        return parsed(text, [&](const T& v) { setEdgeValue(e, v); });
    }
    std::string getNodeDefaultStringValue() const override {
        return valueToString(getNodeDefaultValue());
    }
    std::string getEdgeDefaultStringValue() const override {
        return valueToString(getEdgeDefaultValue());
    }
    bool setAllNodeStringValue(const std::string& text) override {
        return parsed(text, [&](const T& v) { setAllNodeValue(v); });
    }
    bool setAllEdgeStringValue(const std::string& text) override {
        return parsed(text, [&](const T& v) { setAllEdgeValue(v); });
    }

private:
    // The values of one kind of element (Element is node or edge). A column starts sparse: it
    // holds only the values set to something other than the default, with the ids of their
    // elements, so that a value that few elements have costs memory by those elements only. Once
    // that would take more room than one slot for each element up to the last one held, it
    // becomes dense: an array indexed by id, which grows up to an element when a value is stored
    // past its end; the elements beyond have the default. Every held value and every slot, and
    // the default, holds one reference to its value.
    template <class Element> class Column {
    public:
        explicit Column(Graph* graph) : values_(graph), defaultSlot_(values_.acquire(T{})) {}
        ~Column() { releaseAll(); }
        Column(const Column&) = delete;
        Column& operator=(const Column&) = delete;

        ConstRef get(Element x) const {
            if (dense_)
                return values_.read(x.id < dense_->size() ? (*dense_)[x.id] : defaultSlot_);
            const std::uint32_t at = held_ ? held_->index.find(x.id) : detail::HeldIndex::kAbsent;
            return values_.read(at == detail::HeldIndex::kAbsent ? defaultSlot_ : held_->slots[at]);
        }
        ConstRef getDefault() const { return values_.read(defaultSlot_); }
        template <class V> void set(const Graph& graph, Element x, V&& value) {
            // The common case first: the value of the next element of a dense column, as when
            // each element gets its value as it is created.
            if (dense_ && x.id == dense_->size() && graph.isElement(x)) {
                dense_->push_back(values_.acquire(std::forward<V>(value)));
                return;
            }
            setOther(graph, x, std::forward<V>(value));
        }
        void setRun(const Graph& graph, Element first, unsigned count, const T& value) {
            // The common case: the next elements of a dense column, all alive. The value takes
            // one slot and its references, the slots a fill.
            const std::size_t end = std::size_t(first.id) + count;
            if (count == 0 || !dense_ || first.id != dense_->size() || !allAlive(graph, end)) {
                for (std::size_t i = first.id; i < end; ++i)
                    set(graph, Element(unsigned(i)), value);
                return;
            }
            const Slot slot = values_.acquire(value);
            values_.addReferences(slot, count - 1);
            dense_->growTo(end, slot);
        }
        void setAll(const T& value) {
            const T kept = value; // `value` may be one of the values about to go
            releaseAll();
            dense_.reset();
            held_.reset();
            defaultSlot_ = values_.acquire(kept);
        }
        unsigned nonDefaultCount(const Graph& graph) const {
            unsigned count = 0;
            if (dense_) {
                for (std::size_t i = 0; i < dense_->size(); ++i)
                    count += !values_.same((*dense_)[i], defaultSlot_) &&
                             graph.isElement(Element(unsigned(i)));
                return count;
            }
            for (std::size_t at = 0; held_ && at < held_->index.size(); ++at)
                count += !values_.same(held_->slots[at], defaultSlot_) &&
                         graph.isElement(Element(held_->index.idAt(at)));
            return count;
        }

    private:
        using Slots = typename Values::Slots;
        // The bytes of a held value (its id, its slot and its room in the table) and of a slot
        // of the dense array.
        static constexpr std::size_t kSlotBytes = sizeof(Slot);
        static constexpr std::size_t kHeldBytes = 12 + sizeof(Slot);

        // Whether the elements of ids below `end` are all alive: as ids are never reused, so
        // they are when none was ever deleted. Element is node or edge.
        static bool allAlive(const Graph& graph, std::size_t end) {
            if constexpr (std::is_same_v<Element, edge>)
                return end <= graph.maxEdgeId() && graph.numberOfEdges() == graph.maxEdgeId();
            else
                return end <= graph.maxNodeId() && graph.numberOfNodes() == graph.maxNodeId();
        }
        // Every other case of set().
        template <class V> void setOther(const Graph& graph, Element x, V&& value) {
            if (dense_) {
                setDense(graph, x, std::forward<V>(value));
                return;
            }
            const std::uint32_t at = held_ ? held_->index.find(x.id) : detail::HeldIndex::kAbsent;
            if (at != detail::HeldIndex::kAbsent) {
                values_.assign(held_->slots, at, std::forward<V>(value));
                return;
            }
            if (!graph.isElement(x) || values_.holds(defaultSlot_, value))
                return;
            // Dense, the column would take a slot for every element up to the last one held.
            const std::size_t count = held_ ? held_->index.size() + 1 : 1;
            const std::size_t end = std::max<std::size_t>(held_ ? held_->end : 0, x.id + 1);
            if (kHeldBytes * count > kSlotBytes * end) {
                T kept = std::forward<V>(value); // `value` may be a held value, which moves
                makeDense();
                setDense(graph, x, std::move(kept));
                return;
            }
            if (!held_)
                held_ = std::make_unique<Held>();
            held_->index.add(x.id);
            held_->slots.push_back(values_.acquire(std::forward<V>(value)));
            held_->end = end;
        }
        template <class V> void setDense(const Graph& graph, Element x, V&& value) {
            Slots& slots = *dense_;
            if (x.id < slots.size()) {
                values_.assign(slots, x.id, std::forward<V>(value));
                return;
            }
            if (!graph.isElement(x))
                return;
            // `value` for x, the default for the elements before it that have no slot yet.
            fillDefaults(x.id);
            slots.push_back(values_.acquire(std::forward<V>(value)));
        }
        // Moves the held values into an array indexed by id, the default elsewhere.
        void makeDense() {
            dense_ = std::make_unique<Slots>();
            if (!held_)
                return;
            const detail::HeldIndex& index = held_->index;
            fillDefaults(held_->end);
            for (std::size_t at = 0; at < index.size(); ++at)
                values_.transfer(*dense_, index.idAt(at), held_->slots, at);
            held_->slots.clear(); // their references went with them
            held_.reset();
        }
        // Gives back the references of every slot and of the default.
        void releaseAll() {
            if constexpr (Values::kShared) {
                if (values_.closing())
                    return;
                for (std::size_t i = 0; dense_ && i < dense_->size(); ++i)
                    values_.release((*dense_)[i]);
                for (std::size_t at = 0; held_ && at < held_->slots.size(); ++at)
                    values_.release(held_->slots[at]);
                values_.release(defaultSlot_);
            }
        }
        // Gives the elements up to `end` that have no slot yet the default.
        void fillDefaults(std::size_t end) {
            if (end > dense_->size()) {
                values_.addReferences(defaultSlot_, end - dense_->size());
                dense_->growTo(end, defaultSlot_);
            }
        }

        // A sparse column's values: the elements that hold one, and the values by place.
        struct Held {
            detail::HeldIndex index;
            typename Values::HeldSlots slots;
            std::size_t end = 0; // one past the largest id held
        };

        Values values_; // declared first: the default slot is acquired from it
        Slot defaultSlot_;
        std::unique_ptr<Slots> dense_; // dense: the slots by id, made when the column turns dense
        std::unique_ptr<Held> held_;   // sparse: made with the first value held
    };

    // Converts `text` and hands the value to `store`; false when it does not convert.
    template <class Store> static bool parsed(const std::string& text, Store store) {
        T value{};
        if (!valueFromString(text, value))
            return false;
        store(value);
        return true;
    }

    Column<node> nodes_;
    Column<edge> edges_;
};

// The property types. Each is created by Graph::getLocalProperty<P>(name).
#define ORVEL_DECLARE_PROPERTY(Class, Value, TypeName)                                             \
    class Class : public TypedProperty<Value> {                                                    \
    public:                                                                                        \
        static constexpr const char* propertyTypename = TypeName;                                  \
        Class(Graph* graph, const std::string& name) : TypedProperty(graph, name) {}               \
        ~Class() override;                                                                         \
        std::string getTypename() const override { return propertyTypename; }                      \
    }

ORVEL_DECLARE_PROPERTY(StringProperty, std::string, "string");
ORVEL_DECLARE_PROPERTY(IntegerProperty, int, "int");
ORVEL_DECLARE_PROPERTY(BooleanProperty, bool, "bool");
ORVEL_DECLARE_PROPERTY(DoubleProperty, double, "double");
ORVEL_DECLARE_PROPERTY(ColorProperty, Color, "color");
ORVEL_DECLARE_PROPERTY(LayoutProperty, Coord, "layout");
ORVEL_DECLARE_PROPERTY(SizeProperty, Size, "size");
ORVEL_DECLARE_PROPERTY(IntegerVectorProperty, std::vector<int>, "vector<int>");
ORVEL_DECLARE_PROPERTY(StringVectorProperty, std::vector<std::string>, "vector<string>");

#undef ORVEL_DECLARE_PROPERTY

} // namespace orv
