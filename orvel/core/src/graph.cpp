// The graph's structure operations that are not inline, and its property table.
#include <orvel/graph.h>

#include <orvel/properties.h>

#include <algorithm>

namespace orv {

// Keeps the graph's nodes, edges and named properties. Each node slot holds the head of a linked
// list of half-edges, and the links run through the edge records, so deleting means relinking
// these lists and marking the slot dead instead of moving others. Properties are owned by one
// list, in order, while a table finds them by name; both must change together.
Graph::Graph() : strings_(std::make_unique<detail::StringPool>()) {}
Graph::~Graph() {
    // The properties go before the pool of their strings, without giving each string back.
    strings_->close();
    properties_.clear();
}

// `added` is emptied first, so it ends up with the new nodes only.
void Graph::addNodes(unsigned n, std::vector<node>& added) {
    added.clear();
    added.reserve(n);
    nodes_.reserve(nodes_.size() + n);
    for (unsigned i = 0; i < n; ++i)
        added.push_back(addNode());
}

unsigned Graph::deg(node n) const {
    unsigned degree = 0;
    for ([[maybe_unused]] edge e : incidentEdges(n))
        ++degree;
    return degree;
}

void Graph::reserve(unsigned nodes, unsigned edges) {
    nodes_.reserve(nodes);
    edges_.reserve(edges);
}

// Removes one half-edge from the incidence list of its node.
void Graph::unlink(std::uint32_t half) {
    // A half-edge number is twice the edge id plus the end: 7 is end 1 of edge 3.
    EdgeRecord& e = edges_[half >> 1];
    // `link` points at the slot that holds the current number, first the node's head, then a
    // `next` field, so removing the first half-edge needs no special case. The half-edge must be
    // in the list, as the loop doesn't test for its end.
    std::uint32_t* link = &nodes_[e.ends[half & 1]];
    while (*link != half)
        link = &edges_[*link >> 1].next[*link & 1];
    *link = e.next[half & 1];
}

// Removes from the incidence list of node `n` every half-edge whose edge is deleted.
void Graph::dropDeadEdges(std::uint32_t n) {
    std::uint32_t* link = &nodes_[n];
    while (*link != kNone) {
        const std::uint32_t half = *link;
        EdgeRecord& e = edges_[half >> 1];
        // After a removal `link` stays put, because its slot now holds the next half-edge, which
        // has to be tested as well.
        if (alive(e))
            link = &e.next[half & 1];
        else
            *link = e.next[half & 1];
    }
}

void Graph::delEdge(edge e) {
    if (!isElement(e))
        return;
    unlink(2 * e.id);
    unlink(2 * e.id + 1);
    // Must follow both unlink() calls, which read `ends` to find the lists.
    edges_[e.id].ends[0] = kDeadEdge;
    --edgeCount_;
}

void Graph::delNode(node n, bool) {
    if (!isElement(n))
        return;
    // Mark the incident edges deleted, then drop them from the lists of the other ends, each
    // list walked once.
    std::vector<std::uint32_t> neighbours;
    for (std::uint32_t half = nodes_[n.id]; half != kNone;) {
        EdgeRecord& e = edges_[half >> 1];
        const std::uint32_t next = e.next[half & 1];
        // A self-loop appears twice in this list; its second half finds the edge already dead, so
        // it is counted once.
        if (alive(e)) {
            const std::uint32_t other = e.ends[(half & 1) ^ 1];
            if (other != n.id)
                neighbours.push_back(other);
            e.ends[0] = kDeadEdge;
            --edgeCount_;
        }
        half = next;
    }
    // Parallel edges name the same neighbour repeatedly: 4, 2, 4 becomes 2, 4.
    std::sort(neighbours.begin(), neighbours.end());
    neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
    for (std::uint32_t other : neighbours)
        dropDeadEdges(other);
    nodes_[n.id] = kDeadNode;
    --nodeCount_;
}

bool Graph::existLocalProperty(const std::string& name) const {
    return propertyByName_.count(name) != 0;
}

PropertyInterface* Graph::getProperty(const std::string& name) {
    auto it = propertyByName_.find(name);
    return it == propertyByName_.end() ? nullptr : it->second;
}

const PropertyInterface* Graph::getProperty(const std::string& name) const {
    auto it = propertyByName_.find(name);
    return it == propertyByName_.end() ? nullptr : it->second;
}

void Graph::addLocalProperty(std::unique_ptr<PropertyInterface> property) {
    propertyByName_.emplace(property->getName(), property.get());
    properties_.push_back(std::move(property));
}

void Graph::delLocalProperty(const std::string& name) {
    auto it = propertyByName_.find(name);
    if (it == propertyByName_.end())
        return;
    // Kept because erasing the table entry invalidates `it`, and the owning list is searched by
    // pointer.
    PropertyInterface* doomed = it->second;
    propertyByName_.erase(it);
    std::erase_if(properties_, [doomed](const auto& p) { return p.get() == doomed; });
}

void Graph::replaceLocalProperty(std::unique_ptr<PropertyInterface> replacement) {
    auto it = propertyByName_.find(replacement->getName());
    if (it == propertyByName_.end()) {
        addLocalProperty(std::move(replacement));
        return;
    }
    PropertyInterface* doomed = it->second;
    it->second = replacement.get();
    for (auto& property : properties_)
        if (property.get() == doomed) {
            // The old property is destroyed here and the new one takes its position, so the order
            // of getLocalPropertyNames() doesn't change. Pointers to the old one become invalid.
            property = std::move(replacement);
            return;
        }
}

std::vector<std::string> Graph::getLocalPropertyNames() const {
    std::vector<std::string> names;
    names.reserve(properties_.size());
    for (const auto& p : properties_)
        names.push_back(p->getName());
    return names;
}

} // namespace orv
