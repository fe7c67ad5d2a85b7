// The graph: nodes and edges as small id handles, their storage in arrays indexed by id,
// and the graph's own named properties.
#pragma once

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orv {

class PropertyInterface;
class PluginProgress;
class DataSet;

namespace detail {

class StringPool;

/// What node and edge handles share: an id, invalid by default, compared by value.
template <class Self> struct ElementId {
    unsigned id = UINT_MAX;
    constexpr ElementId() = default;
    constexpr explicit ElementId(unsigned i) : id(i) {}
    constexpr bool isValid() const { return id != UINT_MAX; }
    friend constexpr bool operator==(Self a, Self b) { return a.id == b.id; }
    friend constexpr bool operator<(Self a, Self b) { return a.id < b.id; }
};

/// An array that grows without moving its elements: block k holds 2^(kFirstBits + k) elements,
/// so growing copies nothing, and an element is constructed only when the array grows over it,
/// so every page is touched once, when first written. It holds up to 2^32 elements, indexed by
/// 32-bit numbers such as element ids. An array that often stays small takes a smaller first
/// block (FirstBits).
template <class T, unsigned FirstBits = 6> class BlockArray {
    static constexpr unsigned kFirstBits = FirstBits;
    // Enough blocks for every 32-bit index.
    static constexpr unsigned kMaxBlocks = 33 - kFirstBits;
    // Room for one element, constructed in place.
    struct alignas(T) Cell {
        unsigned char bytes[sizeof(T)];
    };

public:
    BlockArray() = default;
    ~BlockArray() { clear(); }
    BlockArray(const BlockArray&) = delete;
    BlockArray& operator=(const BlockArray&) = delete;

    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return locate(i); }
    const T& operator[](std::size_t i) const { return const_cast<BlockArray*>(this)->locate(i); }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }
    /// Appends an element constructed in place from `args`.
    template <class... Args> void emplace_back(Args&&... args) {
        if (size_ == capacity())
            addBlock();
        std::construct_at(&locate(size_), std::forward<Args>(args)...);
        ++size_;
    }
    /// Allocates blocks until `n` elements fit.
    void reserve(std::size_t n) {
        while (capacity() < n)
            addBlock();
    }
    /// Grows to `n` elements, the new ones copies of `value`; a smaller `n` changes nothing.
    void growTo(std::size_t n, const T& value) {
        while (size_ < n) {
            if (size_ == capacity())
                addBlock();
            // Fill the rest of the block that holds element size_, or up to n.
            const std::size_t run = std::min(n - size_, blockEnd(size_) - size_);
            std::uninitialized_fill_n(&locate(size_), run, value);
            size_ += run;
        }
    }
    /// Removes every element and gives the blocks back.
    void clear() {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (std::size_t i = 0; i < size_; ++i)
                std::destroy_at(&locate(i));
        for (unsigned k = 0; k < blockCount_; ++k)
            blocks_[k].reset();
        blockCount_ = 0;
        size_ = 0;
    }

private:
    // The elements that the blocks hold. Computed rather than kept: a member beside the others
    // measurably slows Graph::addEdge.
    std::size_t capacity() const { return ((std::size_t(1) << blockCount_) - 1) << kFirstBits; }
    void addBlock() {
        blocks_[blockCount_] =
            std::make_unique_for_overwrite<Cell[]>(std::size_t(1) << (kFirstBits + blockCount_));
        ++blockCount_;
    }
    // Element i is element j - 2^(kFirstBits + k) of block k, where j = i + 2^kFirstBits and
    // k + kFirstBits is the index of j's highest bit.
    T& locate(std::size_t i) {
        // A 32-bit index keeps the block number below kMaxBlocks.
        const std::uint64_t j = std::uint64_t(std::uint32_t(i)) + (std::uint64_t(1) << kFirstBits);
        const unsigned block = unsigned(std::bit_width(j)) - 1 - kFirstBits;
        Cell& cell = blocks_[block][j - (std::size_t(1) << (kFirstBits + block))];
        return *std::launder(reinterpret_cast<T*>(cell.bytes));
    }
    // One past the last index of the block that holds element i.
    static std::size_t blockEnd(std::size_t i) {
        const std::size_t j = i + (std::size_t(1) << kFirstBits);
        return (std::size_t(1) << std::bit_width(j)) - (std::size_t(1) << kFirstBits);
    }

    std::unique_ptr<Cell[]> blocks_[kMaxBlocks];
    unsigned blockCount_ = 0;
    std::size_t size_ = 0;
};

} // namespace detail

/// A node handle: the node's id in its graph. Default-constructed handles are invalid.
struct node : detail::ElementId<node> {
    using ElementId::ElementId;
};

/// An edge handle: the edge's id in its graph. Default-constructed handles are invalid.
struct edge : detail::ElementId<edge> {
    using ElementId::ElementId;
};

/// A directed multigraph. Elements are stored in arrays indexed by id; ids grow from 0 and
/// are never reused, so an id stays a valid array index for the graph's whole life.
/// Parallel edges and self-loops are allowed.
class Graph {
    // Element records. A node's incident edges form a singly linked list of half-edges
    // (2 * edge id + 0 at the source end, + 1 at the target end): adding an edge allocates
    // nothing and touches only its own record and the list heads of its two ends. The heads
    // are one word per node so that they stay in cache for large graphs.
    using NodeRecord = std::uint32_t; // first half-edge, kNone, or kDeadNode once deleted
    struct EdgeRecord {
        std::uint32_t ends[2]; // source, target; ends[0] == kDeadEdge once deleted
        std::uint32_t next[2];
    };
    static constexpr std::uint32_t kNone = UINT32_MAX;
    static constexpr std::uint32_t kDeadNode = UINT32_MAX - 1;
    static constexpr std::uint32_t kDeadEdge = UINT32_MAX;

public:
    /// A forward range over the live nodes (or edges) in creation order.
    template <class Element, class Record> class ElementRange {
    public:
        class iterator {
        public:
            using value_type = Element;
            using difference_type = std::ptrdiff_t;
            iterator() = default;
            iterator(const detail::BlockArray<Record>* records, std::size_t i)
                : records_(records), i_(i) {
                skipDead();
            }
            Element operator*() const { return Element(static_cast<unsigned>(i_)); }
            iterator& operator++() {
                ++i_;
                skipDead();
                return *this;
            }
            iterator operator++(int) {
                iterator old = *this;
                ++*this;
                return old;
            }
            friend bool operator==(const iterator& a, const iterator& b) { return a.i_ == b.i_; }

        private:
            void skipDead() {
                while (i_ < records_->size() && !Graph::alive((*records_)[i_]))
                    ++i_;
            }
            const detail::BlockArray<Record>* records_ = nullptr;
            std::size_t i_ = 0;
        };
        explicit ElementRange(const detail::BlockArray<Record>& records) : records_(&records) {}
        iterator begin() const { return iterator(records_, 0); }
        iterator end() const { return iterator(records_, records_->size()); }

    private:
        const detail::BlockArray<Record>* records_;
    };
    using NodeRange = ElementRange<node, NodeRecord>;
    using EdgeRange = ElementRange<edge, EdgeRecord>;

    /// A forward range over the edges incident to one node. A self-loop appears twice,
    /// once for each of its ends, as deg() counts it.
    class IncidentEdgeRange {
    public:
        class iterator {
        public:
            using value_type = edge;
            using difference_type = std::ptrdiff_t;
            iterator() = default;
            iterator(const detail::BlockArray<EdgeRecord>* edges, std::uint32_t half)
                : edges_(edges), half_(half) {}
            edge operator*() const { return edge(half_ >> 1); }
            iterator& operator++() {
                half_ = (*edges_)[half_ >> 1].next[half_ & 1];
                return *this;
            }
            iterator operator++(int) {
                iterator old = *this;
                ++*this;
                return old;
            }
            friend bool operator==(const iterator& a, const iterator& b) {
                return a.half_ == b.half_;
            }

        private:
            const detail::BlockArray<EdgeRecord>* edges_ = nullptr;
            std::uint32_t half_ = kNone;
        };
        IncidentEdgeRange(const detail::BlockArray<EdgeRecord>& edges, std::uint32_t first)
            : edges_(&edges), first_(first) {}
        iterator begin() const { return iterator(edges_, first_); }
        iterator end() const { return iterator(edges_, kNone); }

    private:
        const detail::BlockArray<EdgeRecord>* edges_;
        std::uint32_t first_;
    };

    Graph();
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // --- structure ---

    /// Adds a node and returns it.
    node addNode() {
        nodes_.push_back(kNone);
        ++nodeCount_;
        return node(static_cast<unsigned>(nodes_.size() - 1));
    }
    /// Adds `n` nodes; `added` is cleared and then receives them in creation order.
    void addNodes(unsigned n, std::vector<node>& added);
    /// Adds an edge from `source` to `target` (both must be elements) and returns it.
    /// Parallel edges and self-loops are allowed.
    edge addEdge(node source, node target) {
        const auto e = static_cast<std::uint32_t>(edges_.size());
        // The new half-edges become the heads of their ends' lists (for a self-loop the
        // target half comes first, followed by the source half).
        std::uint32_t& sourceHead = nodes_[source.id];
        const std::uint32_t nextAtSource = sourceHead;
        sourceHead = 2 * e;
        std::uint32_t& targetHead = nodes_[target.id];
        const std::uint32_t nextAtTarget = targetHead;
        targetHead = 2 * e + 1;
        edges_.push_back(EdgeRecord{{source.id, target.id}, {nextAtSource, nextAtTarget}});
        ++edgeCount_;
        return edge(e);
    }
    /// Removes `n` and every edge incident to it from the graph, in time linear in the degrees
    /// of `n` and of its neighbours. No effect when `n` is not an element. `deleteInAllGraphs` is
    /// accepted for compatibility; a graph has no subgraphs.
    void delNode(node n, bool deleteInAllGraphs = false);
    /// Removes `e` from the graph, in time linear in the degrees of its ends. No effect when `e`
    /// is not an element.
    void delEdge(edge e);
    /// Reserves room for `nodes` nodes and `edges` edges in total.
    void reserve(unsigned nodes, unsigned edges);

    node source(edge e) const { return node(edges_[e.id].ends[0]); }
    node target(edge e) const { return node(edges_[e.id].ends[1]); }
    std::pair<node, node> ends(edge e) const { return {source(e), target(e)}; }
    /// The end of `e` that is not `n` (`n` itself for a self-loop).
    node opposite(edge e, node n) const {
        const EdgeRecord& r = edges_[e.id];
        return node(r.ends[0] == n.id ? r.ends[1] : r.ends[0]);
    }
    /// The number of edge ends at `n`, in time linear in it; a self-loop counts twice.
    unsigned deg(node n) const;
    unsigned numberOfNodes() const { return nodeCount_; }
    unsigned numberOfEdges() const { return edgeCount_; }
    /// Whether `n` (or `e`) is a live element; without deletions so far only its id is compared.
    bool isElement(node n) const {
        return n.id < nodes_.size() && (nodeCount_ == nodes_.size() || alive(nodes_[n.id]));
    }
    bool isElement(edge e) const {
        return e.id < edges_.size() && (edgeCount_ == edges_.size() || alive(edges_[e.id]));
    }
    /// One past the largest node id ever used: the size of an array indexed by node id.
    unsigned maxNodeId() const { return static_cast<unsigned>(nodes_.size()); }
    /// One past the largest edge id ever used: the size of an array indexed by edge id.
    unsigned maxEdgeId() const { return static_cast<unsigned>(edges_.size()); }

    /// The live nodes in creation order.
    NodeRange nodes() const { return NodeRange(nodes_); }
    /// The live edges in creation order.
    EdgeRange edges() const { return EdgeRange(edges_); }
    /// The edges incident to `n`, most recently added first.
    IncidentEdgeRange incidentEdges(node n) const {
        return IncidentEdgeRange(edges_, nodes_[n.id] == kDeadNode ? kNone : nodes_[n.id]);
    }

    // --- properties ---

    /// The graph's own property `name` of type P, created and added when absent.
    /// nullptr when a property of that name exists with another type.
    template <class P> P* getLocalProperty(const std::string& name) {
        if (PropertyInterface* existing = getProperty(name))
            return dynamic_cast<P*>(existing);
        auto created = std::make_unique<P>(this, name);
        P* raw = created.get();
        addLocalProperty(std::move(created));
        return raw;
    }
    /// The graph's own property `name` if it exists with type P, else nullptr; creates nothing.
    template <class P> P* findLocalProperty(const std::string& name) {
        return dynamic_cast<P*>(getProperty(name));
    }
    template <class P> const P* findLocalProperty(const std::string& name) const {
        return dynamic_cast<const P*>(getProperty(name));
    }
    bool existLocalProperty(const std::string& name) const;
    /// Same as existLocalProperty(): a graph has no parent whose properties it could inherit.
    bool existProperty(const std::string& name) const { return existLocalProperty(name); }
    /// The property `name`, nullptr when absent.
    PropertyInterface* getProperty(const std::string& name);
    const PropertyInterface* getProperty(const std::string& name) const;
    /// Deletes the property `name`; pointers to it become invalid. No effect when absent.
    void delLocalProperty(const std::string& name);
    /// Puts `replacement` in the place of the property of the same name in the creation order,
    /// deleting that one (pointers to it become invalid); adds it last when there is none. For
    /// a property whose type is known only once its values are all in.
    void replaceLocalProperty(std::unique_ptr<PropertyInterface> replacement);
    /// The names of the graph's properties, in creation order.
    std::vector<std::string> getLocalPropertyNames() const;
    /// The strings of the graph's string properties, which keeps a value that several elements
    /// or properties hold once.
    detail::StringPool& stringPool() { return *strings_; }

    // --- algorithms ---

    /// Runs the algorithm plug-in `algorithm` on this graph and stores its result in `result`
    /// (a property of this graph whose type the algorithm computes). The algorithm gets
    /// `parameters`, with its parameters' defaults added for the names absent there; when
    /// `parameters` is null it gets a data set of its defaults. Returns false with a message in
    /// `errorMessage` when no such algorithm is loaded, when `result` does not suit it, or when
    /// it fails; the message then also becomes the error text of `progress` unless the
    /// algorithm set one. When layouts are disabled (setLayoutEnabled(false)), a layout
    /// algorithm is checked the same way but not run: the call returns true and leaves
    /// `result` unchanged.
    bool applyPropertyAlgorithm(const std::string& algorithm, PropertyInterface* result,
                                std::string& errorMessage, PluginProgress* progress = nullptr,
                                DataSet* parameters = nullptr);
    /// Whether applyPropertyAlgorithm() runs layout algorithms on this graph; true for a new
    /// graph. Disabling them lets an import build a huge graph, or one only counted or written
    /// out, without the cost of laying it out.
    void setLayoutEnabled(bool enabled) { layoutEnabled_ = enabled; }
    bool layoutEnabled() const { return layoutEnabled_; }

private:
    static bool alive(const NodeRecord& r) { return r != kDeadNode; }
    static bool alive(const EdgeRecord& r) { return r.ends[0] != kDeadEdge; }
    void unlink(std::uint32_t half);
    void dropDeadEdges(std::uint32_t n);
    void addLocalProperty(std::unique_ptr<PropertyInterface> property);

    detail::BlockArray<NodeRecord> nodes_;
    detail::BlockArray<EdgeRecord> edges_;
    unsigned nodeCount_ = 0;
    unsigned edgeCount_ = 0;
    // Declared before the properties, which give back their strings when they go.
    std::unique_ptr<detail::StringPool> strings_;
    std::vector<std::unique_ptr<PropertyInterface>> properties_; // creation order
    std::unordered_map<std::string, PropertyInterface*> propertyByName_;
    bool layoutEnabled_ = true;
};

} // namespace orv

template <> struct std::hash<orv::node> {
    std::size_t operator()(orv::node n) const noexcept { return std::hash<unsigned>()(n.id); }
};
template <> struct std::hash<orv::edge> {
    std::size_t operator()(orv::edge e) const noexcept { return std::hash<unsigned>()(e.id); }
};
