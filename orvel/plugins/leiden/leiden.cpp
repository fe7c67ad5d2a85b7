// The Leiden communities: the graph made a sorted weighted edge list, handed to igraph's
// igraph_community_leiden pass after pass with a seeded random generator, and the communities
// numbered by size.
#include "leiden.h"

#include <igraph.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>

namespace leiden {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// Passes are made until one changes no community or raises the modularity by less than
// kLeastGain (on large graphs the random refinement keeps moving a few nodes for ever, each pass
// gaining less), and kMaxPasses at most.
constexpr double kLeastGain = 1e-3;
constexpr std::uint64_t kMaxPasses = 50;
// The randomness of the refinement step, igraph's and the method's authors' default.
constexpr double kBeta = 0.01;

struct WeightedEdge {
    std::uint32_t a, b; // a < b
    double weight;
};

// An edge from a connector to a clustered node, as the clustered node's own number and the
// edge's weight.
struct ConnectorEdge {
    std::uint32_t connector, clustered;
    double weight;
};

// The edges of `graph` between clustered nodes (in their own numbering, in `edges`) and from
// connectors to clustered nodes (in `atConnectors`, sorted by connector).
void splitEdges(const Graph& graph, const std::vector<std::uint32_t>& clusteredIndex,
                std::vector<WeightedEdge>& edges, std::vector<ConnectorEdge>& atConnectors) {
    for (std::size_t i = 0; i < graph.edges.size(); ++i) {
        const auto [s, t] = graph.edges[i];
        const double w = graph.weights.empty() ? 1.0 : graph.weights[i];
        const std::uint32_t a = clusteredIndex[s], b = clusteredIndex[t];
        if (s == t || (a == kNone && b == kNone))
            continue;
        if (a != kNone && b != kNone)
            edges.push_back({std::min(a, b), std::max(a, b), w});
        else
            atConnectors.push_back({a == kNone ? s : t, a == kNone ? b : a, w});
    }
    std::stable_sort(
        atConnectors.begin(), atConnectors.end(),
        [](const ConnectorEdge& x, const ConnectorEdge& y) { return x.connector < y.connector; });
}

// Calls `visit(first, end)` for each run of `atConnectors` that belongs to one connector.
template <class Visit>
void forEachConnector(const std::vector<ConnectorEdge>& atConnectors, Visit visit) {
    for (std::size_t first = 0; first < atConnectors.size();) {
        std::size_t end = first;
        while (end < atConnectors.size() &&
               atConnectors[end].connector == atConnectors[first].connector)
            ++end;
        visit(first, end);
        first = end;
    }
}

// Adds to `edges` the pairs of neighbours of each connector, each weighing the product of the
// weights of its two edges to the connector; then sorts them and adds parallel ones up. Parallel
// edges are sorted by weight too, so that they add up in the same order whatever the order they
// came in: floating-point sums depend on it.
void project(const std::vector<ConnectorEdge>& atConnectors, std::vector<WeightedEdge>& edges) {
    forEachConnector(atConnectors, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i)
            for (std::size_t j = i + 1; j < end; ++j) {
                const ConnectorEdge& x = atConnectors[i];
                const ConnectorEdge& y = atConnectors[j];
                if (x.clustered != y.clustered)
                    edges.push_back({std::min(x.clustered, y.clustered),
                                     std::max(x.clustered, y.clustered), x.weight * y.weight});
            }
    });
    std::sort(edges.begin(), edges.end(), [](const WeightedEdge& x, const WeightedEdge& y) {
        return x.a != y.a ? x.a < y.a : x.b != y.b ? x.b < y.b : x.weight < y.weight;
    });
    std::size_t kept = 0;
    for (const WeightedEdge& e : edges) {
        if (kept > 0 && edges[kept - 1].a == e.a && edges[kept - 1].b == e.b)
            edges[kept - 1].weight += e.weight;
        else
            edges[kept++] = e;
    }
    edges.resize(kept);
}

// Throws std::runtime_error naming `what` when igraph returns an error.
void check(igraph_error_t status, const char* what) {
    if (status != IGRAPH_SUCCESS)
        throw std::runtime_error(std::string("igraph could not ") + what + ": " +
                                 igraph_strerror(status));
}

// igraph's process-wide state for one run: its own seeded random generator as the default, and
// errors and warnings returned rather than aborting the process or printed; the previous state
// is restored at the end. The lock keeps runs from several threads apart.
class IgraphSession {
public:
    explicit IgraphSession(std::uint64_t seed) : lock_(mutex()) {
        previousError_ = igraph_set_error_handler(igraph_error_handler_ignore);
        previousWarning_ = igraph_set_warning_handler(igraph_warning_handler_ignore);
        // igraph_rng_set_default() copies the generator (its type and state pointers) into
        // igraph's own: the previous one is kept by value to be copied back.
        previousRng_ = *igraph_rng_default();
        if (igraph_rng_init(&rng_, &igraph_rngtype_pcg32) != IGRAPH_SUCCESS) {
            restoreHandlers();
            throw std::runtime_error("igraph could not create its random generator");
        }
        igraph_rng_seed(&rng_, seed);
        igraph_rng_set_default(&rng_);
    }
    ~IgraphSession() {
        igraph_rng_set_default(&previousRng_);
        igraph_rng_destroy(&rng_);
        restoreHandlers();
    }
    IgraphSession(const IgraphSession&) = delete;
    IgraphSession& operator=(const IgraphSession&) = delete;

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    void restoreHandlers() {
        igraph_set_error_handler(previousError_);
        igraph_set_warning_handler(previousWarning_);
    }

    std::lock_guard<std::mutex> lock_;
    igraph_error_handler_t* previousError_;
    igraph_warning_handler_t* previousWarning_;
    igraph_rng_t previousRng_;
    igraph_rng_t rng_;
};

// An igraph object destroyed with its scope.
template <class T, void (*Destroy)(T*)> struct Owned {
    T value;
    bool live = false;
    ~Owned() {
        if (live)
            Destroy(&value);
    }
};

// Each label replaced by the rank of its first occurrence, so that two labellings of the same
// partition compare equal.
std::vector<igraph_integer_t> canonical(const igraph_vector_int_t& labels) {
    const auto n = igraph_vector_int_size(&labels);
    std::vector<igraph_integer_t> rank(static_cast<std::size_t>(n), -1);
    std::vector<igraph_integer_t> result(static_cast<std::size_t>(n));
    igraph_integer_t next = 0;
    for (igraph_integer_t i = 0; i < n; ++i) {
        igraph_integer_t& r = rank[std::size_t(VECTOR(labels)[i])];
        if (r < 0)
            r = next++;
        result[std::size_t(i)] = r;
    }
    return result;
}

// The Leiden partition of the nodes 0 .. nodeCount - 1 of `edges` (every node has an edge):
// one label per node below nodeCount, and the modularity.
std::vector<igraph_integer_t> partition(std::uint32_t nodeCount,
                                        const std::vector<WeightedEdge>& edges,
                                        const Options& options, Result& result) {
    IgraphSession session(options.seed);
    std::vector<igraph_integer_t> ends;
    std::vector<igraph_real_t> weights, strength(nodeCount, 0.0);
    ends.reserve(2 * edges.size());
    weights.reserve(edges.size());
    double total = 0;
    for (const WeightedEdge& e : edges) {
        ends.push_back(e.a);
        ends.push_back(e.b);
        weights.push_back(e.weight);
        strength[e.a] += e.weight;
        strength[e.b] += e.weight;
        total += e.weight;
    }
    igraph_vector_int_t endsView;
    igraph_vector_t weightsView, strengthView;
    igraph_vector_int_view(&endsView, ends.data(), igraph_integer_t(ends.size()));
    igraph_vector_view(&weightsView, weights.data(), igraph_integer_t(weights.size()));
    igraph_vector_view(&strengthView, strength.data(), igraph_integer_t(strength.size()));

    Owned<igraph_t, igraph_destroy> graph;
    check(igraph_create(&graph.value, &endsView, nodeCount, IGRAPH_UNDIRECTED), "build the graph");
    graph.live = true;
    Owned<igraph_vector_int_t, igraph_vector_int_destroy> membership;
    check(igraph_vector_int_init(&membership.value, nodeCount), "allocate the communities");
    membership.live = true;

    // Modularity is the method's quality with node weights the strengths and a resolution
    // divided by twice the total weight.
    const double resolution = options.resolution / (2 * total);
    std::vector<igraph_integer_t> previous;
    igraph_real_t previousQuality = 0;
    for (std::uint64_t pass = 0; pass < kMaxPasses; ++pass) {
        if (options.progress && !options.progress(pass, kMaxPasses)) {
            result.stopped = true;
            if (pass == 0)
                std::iota(VECTOR(membership.value), VECTOR(membership.value) + nodeCount, 0);
            break;
        }
        igraph_integer_t clusters = 0;
        igraph_real_t quality = 0;
        check(igraph_community_leiden(&graph.value, &weightsView, &strengthView, resolution, kBeta,
                                      pass > 0, 1, &membership.value, &clusters, &quality),
              "find the communities");
        std::vector<igraph_integer_t> labels = canonical(membership.value);
        if (labels == previous || (pass > 0 && quality - previousQuality < kLeastGain))
            break;
        previous = std::move(labels);
        previousQuality = quality;
    }
    check(igraph_modularity(&graph.value, &membership.value, &weightsView, options.resolution,
                            false, &result.modularity),
          "compute the modularity");
    return canonical(membership.value);
}

} // namespace

Result communities(const Graph& graph, const Options& options) {
    const std::uint32_t n = graph.nodeCount;
    for (const auto& [s, t] : graph.edges)
        if (s >= n || t >= n)
            throw std::invalid_argument("an edge end is not a node of the graph");
    if (!graph.weights.empty() && graph.weights.size() != graph.edges.size())
        throw std::invalid_argument("the weights are not one per edge");
    if (!graph.connectors.empty() && graph.connectors.size() != n)
        throw std::invalid_argument("the connector marks are not one per node");
    for (double w : graph.weights)
        if (!(std::isfinite(w) && w > 0))
            throw std::invalid_argument("an edge weight is not a positive number");
    if (!(std::isfinite(options.resolution) && options.resolution > 0))
        throw std::invalid_argument("the resolution is not a positive number");

    std::vector<std::uint32_t> clusteredIndex(n, kNone), clustered;
    for (std::uint32_t v = 0; v < n; ++v)
        if (graph.connectors.empty() || !graph.connectors[v]) {
            clusteredIndex[v] = std::uint32_t(clustered.size());
            clustered.push_back(v);
        }
    std::vector<WeightedEdge> edges;
    std::vector<ConnectorEdge> atConnectors;
    splitEdges(graph, clusteredIndex, edges, atConnectors);
    project(atConnectors, edges);

    // igraph sees the clustered nodes that have an edge, in their order.
    std::vector<std::uint32_t> active(clustered.size(), kNone);
    std::uint32_t activeCount = 0;
    for (const WeightedEdge& e : edges)
        for (std::uint32_t x : {e.a, e.b})
            active[x] = 0;
    for (std::uint32_t& a : active)
        if (a == 0)
            a = activeCount++;
    std::vector<WeightedEdge> activeEdges = edges;
    for (WeightedEdge& e : activeEdges)
        e = {active[e.a], active[e.b], e.weight};

    Result result;
    std::vector<igraph_integer_t> labels;
    if (activeCount > 0)
        labels = partition(activeCount, activeEdges, options, result);

    // A label per clustered node: igraph's, or one of its own for a node without edges.
    std::vector<std::uint32_t> label(clustered.size());
    std::uint32_t labelCount = 0;
    for (igraph_integer_t l : labels)
        labelCount = std::max(labelCount, std::uint32_t(l) + 1);
    for (std::size_t i = 0; i < clustered.size(); ++i)
        label[i] = active[i] != kNone ? std::uint32_t(labels[active[i]]) : labelCount++;

    // Numbered by size, then by smallest node: labels are first met in node order.
    std::vector<std::uint32_t> size(labelCount, 0), smallest(labelCount, kNone);
    for (std::size_t i = 0; i < clustered.size(); ++i) {
        ++size[label[i]];
        smallest[label[i]] = std::min(smallest[label[i]], clustered[i]);
    }
    std::vector<std::uint32_t> order(labelCount);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        return size[x] != size[y] ? size[x] > size[y] : smallest[x] < smallest[y];
    });
    std::vector<std::uint32_t> number(labelCount);
    for (std::uint32_t k = 0; k < labelCount; ++k)
        number[order[k]] = k;

    result.community.assign(n, kNone);
    for (std::size_t i = 0; i < clustered.size(); ++i)
        result.community[clustered[i]] = number[label[i]];
    result.communityCount = labelCount;

    // Each connector joins the community that most of its neighbours are in, by weight.
    std::vector<std::pair<std::uint32_t, double>> votes;
    forEachConnector(atConnectors, [&](std::size_t first, std::size_t end) {
        votes.clear();
        for (std::size_t i = first; i < end; ++i)
            votes.emplace_back(result.community[clustered[atConnectors[i].clustered]],
                               atConnectors[i].weight);
        std::sort(votes.begin(), votes.end());
        std::uint32_t best = kNone;
        double bestWeight = 0;
        for (std::size_t i = 0; i < votes.size();) {
            double sum = 0;
            std::size_t j = i;
            for (; j < votes.size() && votes[j].first == votes[i].first; ++j)
                sum += votes[j].second;
            if (sum > bestWeight) {
                best = votes[i].first;
                bestWeight = sum;
            }
            i = j;
        }
        result.community[atConnectors[first].connector] = best;
    });
    // Connectors without clustered neighbours are communities of their own.
    for (std::uint32_t& c : result.community)
        if (c == kNone)
            c = result.communityCount++;
    return result;
}

} // namespace leiden
