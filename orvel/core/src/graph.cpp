// The graph's structure operations that are not inline, and its property table.
#include <orvel/graph.h>

#include <orvel/properties.h>

namespace orv {

Graph::Graph() = default;
Graph::~Graph() = default;

void Graph::addNodes(unsigned n, std::vector<node>& added) {
    added.clear();
    added.reserve(n);
    nodes_.reserve(nodes_.size() + n);
    for (unsigned i = 0; i < n; ++i)
        added.push_back(addNode());
}

void Graph::reserve(unsigned nodes, unsigned edges) {
    nodes_.reserve(nodes);
    edges_.reserve(edges);
}

void Graph::unlink(std::uint32_t half) {
    EdgeRecord& e = edges_[half >> 1];
    const unsigned side = half & 1;
    NodeRecord& end = nodes_[e.ends[side]];
    const std::uint32_t next = e.next[side];
    const std::uint32_t prev = e.prev[side];
    if (prev != kNone)
        edges_[prev >> 1].next[prev & 1] = next;
    else
        end.firstHalf = next;
    if (next != kNone)
        edges_[next >> 1].prev[next & 1] = prev;
    --end.degree;
}

void Graph::delEdge(edge e) {
    if (!isElement(e))
        return;
    unlink(2 * e.id);
    unlink(2 * e.id + 1);
    edges_[e.id].ends[0] = kDead;
    --edgeCount_;
}

void Graph::delNode(node n, bool) {
    if (!isElement(n))
        return;
    while (nodes_[n.id].firstHalf != kNone)
        delEdge(edge(nodes_[n.id].firstHalf >> 1));
    nodes_[n.id].degree = kDead;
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
    PropertyInterface* doomed = it->second;
    propertyByName_.erase(it);
    std::erase_if(properties_, [doomed](const auto& p) { return p.get() == doomed; });
}

std::vector<std::string> Graph::getLocalPropertyNames() const {
    std::vector<std::string> names;
    names.reserve(properties_.size());
    for (const auto& p : properties_)
        names.push_back(p->getName());
    return names;
}

} // namespace orv
