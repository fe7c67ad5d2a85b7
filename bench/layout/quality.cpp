// The quality measures: stress from BFS distances, edge-length variation, sampled crossings,
// and neighbourhood preservation with nearest-neighbour queries on a uniform grid.
#include "quality.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace layoutbench {

namespace {

/// The simple undirected graph in compressed rows, and its unique edges.
struct Simple {
    // The neighbours of v are targets[offsets[v]] up to but excluding targets[offsets[v + 1]], so
    // offsets has one entry more than there are nodes. An edge appears in targets twice, once from
    // each end.
    std::vector<std::uint32_t> offsets, targets;
    // Smaller node first, sorted and without repeats. The sampled edge pairs are indices into this
    // vector.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
};

// Builds the rows by counting degrees, summing them to row starts, then placing targets. On 3
// nodes, the input (2,0), (0,2), (1,1), (1,2) becomes the edges (0,2), (1,2) with offsets 0, 1, 2,
// 4 and targets 2, 2, 0, 1.
Simple simplify(const EdgeList& g) {
    Simple s;
    for (auto [a, b] : g.edges)
        if (a != b)
            s.edges.emplace_back(std::min(a, b), std::max(a, b));
    std::sort(s.edges.begin(), s.edges.end());
    // std::unique drops only adjacent repeats, so the sort must come first. The min/max order
    // above makes (a, b) and (b, a) equal.
    s.edges.erase(std::unique(s.edges.begin(), s.edges.end()), s.edges.end());
    s.offsets.assign(g.nodeCount + 1, 0);
    for (auto [a, b] : s.edges)
        ++s.offsets[a + 1], ++s.offsets[b + 1];
    // Degrees were counted one slot late, at v + 1, so that the running sum leaves the start of
    // row v in offsets[v].
    for (std::uint32_t v = 0; v < g.nodeCount; ++v)
        s.offsets[v + 1] += s.offsets[v];
    s.targets.resize(s.offsets.back());
    // A copy of the row starts that advances as targets are placed, while offsets itself stays
    // intact.
    std::vector<std::uint32_t> fill(s.offsets.begin(), s.offsets.end() - 1);
    for (auto [a, b] : s.edges) {
        s.targets[fill[a]++] = b;
        s.targets[fill[b]++] = a;
    }
    return s;
}

/// The connected component of each node, numbered from 0.
std::vector<std::uint32_t> components(const Simple& s, std::uint32_t n) {
    // UINT32_MAX marks a node not yet reached. The explicit stack keeps long paths from turning
    // into deep recursion.
    std::vector<std::uint32_t> component(n, UINT32_MAX), stack;
    std::uint32_t count = 0;
    for (std::uint32_t start = 0; start < n; ++start) {
        if (component[start] != UINT32_MAX)
            continue;
        component[start] = count;
        stack.assign(1, start);
        while (!stack.empty()) {
            const std::uint32_t v = stack.back();
            stack.pop_back();
            for (std::uint32_t i = s.offsets[v]; i < s.offsets[v + 1]; ++i)
                if (component[s.targets[i]] == UINT32_MAX) {
                    // Labelled when pushed rather than when popped, so a node enters the stack
                    // only once.
                    component[s.targets[i]] = count;
                    stack.push_back(s.targets[i]);
                }
        }
        ++count;
    }
    return component;
}

double distance(const Position& a, const Position& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Twice the signed area of the triangle abc: positive when c lies to the left of the line from a
// to b, zero when the three are collinear. For (0,0), (1,0), (0,1) it is 1.
double orientation(const Position& a, const Position& b, const Position& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The ends of each segment must lie strictly on opposite sides of the other. Segments that merely
// touch or overlap along a line have a zero orientation and do not count.
bool properlyCross(const Position& a, const Position& b, const Position& c, const Position& d) {
    const double o1 = orientation(a, b, c), o2 = orientation(a, b, d);
    const double o3 = orientation(c, d, a), o4 = orientation(c, d, b);
    return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

/// Nearest-neighbour queries over fixed points.
class Grid {
public:
    // Sorts the nodes into square cells stored like the rows of Simple: cell c holds
    // items_[start_[c]] up to but excluding items_[start_[c + 1]]. Only a reference to p is kept,
    // so p must outlive the grid.
    explicit Grid(const std::vector<Position>& p) : p_(p) {
        x0_ = y0_ = INFINITY;
        double x1 = -INFINITY, y1 = -INFINITY;
        for (const Position& q : p) {
            x0_ = std::min(x0_, q.x), y0_ = std::min(y0_, q.y);
            x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
        }
        // The lower bound keeps the cell side above zero when points share an x or a y.
        const double w = std::max(x1 - x0_, 1e-9), h = std::max(y1 - y0_, 1e-9);
        // Aims at two points per cell on average: 200 points in a 10 by 10 box give a side of
        // sqrt(100 / 200 * 2) = 1, and 11 columns and rows, the extra one taking points on the far
        // border.
        cell_ = std::sqrt(w * h / static_cast<double>(std::max<std::size_t>(p.size(), 1)) * 2);
        columns_ = static_cast<long>(w / cell_) + 1;
        rows_ = static_cast<long>(h / cell_) + 1;
        start_.assign(columns_ * rows_ + 1, 0);
        for (const Position& q : p)
            ++start_[index(q) + 1];
        for (std::size_t i = 1; i < start_.size(); ++i)
            start_[i] += start_[i - 1];
        items_.resize(p.size());
        std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
        for (std::uint32_t v = 0; v < p.size(); ++v)
            items_[fill[index(p[v])]++] = v;
    }

    /// The k nodes nearest to node v, v excluded.
    std::vector<std::uint32_t> nearest(std::uint32_t v, std::size_t k) const {
        std::vector<std::pair<double, std::uint32_t>> found;
        const long cx = column(p_[v]), cy = row(p_[v]);
        // Searches square rings of cells outward from the cell of v, collecting candidates until
        // the k-th nearest is certain.
        for (long ring = 0;; ++ring) {
            for (long gy = cy - ring; gy <= cy + ring; ++gy)
                for (long gx = cx - ring; gx <= cx + ring; ++gx) {
                    // Cells inside the ring were scanned in earlier rounds; scanning them again
                    // would list their nodes twice.
                    if (std::max(std::abs(gx - cx), std::abs(gy - cy)) != ring)
                        continue;
                    if (gx < 0 || gy < 0 || gx >= columns_ || gy >= rows_)
                        continue;
                    const long c = gy * columns_ + gx;
                    for (std::uint32_t i = start_[c]; i < start_[c + 1]; ++i)
                        if (items_[i] != v)
                            found.emplace_back(distance(p_[v], p_[items_[i]]), items_[i]);
                }
            // Everything within `ring` cells is found; nothing farther can be nearer than that.
            const bool covered = ring > std::max(columns_, rows_);
            // No cell is more than max(columns_, rows_) - 1 rings away, so once covered, all nodes
            // but v are in found, even if they are fewer than k.
            if (found.size() >= k || covered) {
                // Ties in distance go to the lower node number, which keeps the result repeatable.
                std::sort(found.begin(), found.end());
                // A k-th distance of 1.3 with cell side 1 is not final after ring 1, since an
                // unseen node could be 1.1 away, but it is after ring 2. Reading found[k - 1]
                // needs k of at least 1, which holds for the degree of a connected node.
                if (covered || (found.size() >= k && found[k - 1].first <= ring * cell_)) {
                    std::vector<std::uint32_t> result;
                    for (std::size_t i = 0; i < std::min(k, found.size()); ++i)
                        result.push_back(found[i].second);
                    return result;
                }
            }
        }
    }

private:
    long column(const Position& q) const {
        return std::clamp(static_cast<long>((q.x - x0_) / cell_), 0L, columns_ - 1);
    }
    long row(const Position& q) const {
        return std::clamp(static_cast<long>((q.y - y0_) / cell_), 0L, rows_ - 1);
    }
    long index(const Position& q) const { return row(q) * columns_ + column(q); }

    const std::vector<Position>& p_;
    double x0_, y0_, cell_;
    long columns_, rows_;
    std::vector<std::uint32_t> start_, items_;
};

} // namespace

QualitySamples benchmarkSamples(std::uint32_t nodeCount) {
    constexpr std::uint32_t allPairsNodes = 12000;
    QualitySamples samples;
    // Zero makes draw() return all connected nodes. A graph of exactly 12,000 nodes still gets
    // that.
    samples.stressSources = nodeCount <= allPairsNodes ? 0 : 1000;
    samples.neighbourhoodNodes = nodeCount <= allPairsNodes ? 0 : 5000;
    return samples;
}

DrawingQuality measureDrawing(const EdgeList& graph, const std::vector<Position>& p,
                              const QualitySamples& samples) {
    return measureDrawings(graph, {&p}, samples).front();
}

// Results come in the order of the drawings. Each pointer must be valid and its vector must hold
// one position per node of the graph, since node numbers index it directly.
std::vector<DrawingQuality>
measureDrawings(const EdgeList& graph, const std::vector<const std::vector<Position>*>& drawings,
                const QualitySamples& samples) {
    std::vector<DrawingQuality> quality(drawings.size());
    const Simple s = simplify(graph);
    const std::uint32_t n = graph.nodeCount;
    // Isolated nodes are left out: they have no distances to compare, and a degree of 0 would make
    // the Jaccard index 0 / 0.
    std::vector<std::uint32_t> connected;
    for (std::uint32_t v = 0; v < n; ++v)
        if (s.offsets[v + 1] > s.offsets[v])
            connected.push_back(v);
    // Without edges the measures keep their defaults of 0. Returning here also keeps the modulo in
    // draw() from dividing by zero.
    if (connected.empty())
        return quality;

    // Every sample is drawn before any drawing is looked at, in one sequence, so that all
    // drawings are judged on the same ones.
    std::mt19937_64 random(samples.seed);
    // Draws with replacement, so a node can count more than once and count may exceed the number
    // of nodes. A count of 0 uses no random numbers, so changing one sample size also shifts the
    // samples drawn after it.
    auto draw = [&](unsigned count) {
        std::vector<std::uint32_t> nodes;
        if (count == 0)
            return connected;
        for (unsigned k = 0; k < count; ++k)
            nodes.push_back(connected[random() % connected.size()]);
        return nodes;
    };
    const std::vector<std::uint32_t> sources = draw(samples.stressSources);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edgePairs;
    if (s.edges.size() >= 2)
        for (std::uint64_t k = 0; k < samples.edgePairs; ++k) {
            // Drawn in its own statement because the evaluation order of function arguments is
            // unspecified; two draws in one call could swap between compilers.
            const auto e = static_cast<std::uint32_t>(random() % s.edges.size());
            edgePairs.emplace_back(e, static_cast<std::uint32_t>(random() % s.edges.size()));
        }
    const std::vector<std::uint32_t> neighbourhoodNodes = draw(samples.neighbourhoodNodes);

    // Stress with the optimal scale a = B / A (A = sum w x^2, B = sum w x d, w = d^-2):
    // sum w (a x - d)^2 / P = 1 - B^2 / (A P), P the number of pairs. Sums of the whole graph
    // [0] and of the largest component [1], which a BFS from a source in it covers.
    {
        struct Sums {
            double A = 0, B = 0, P = 0;
            // A perfect drawing with x = s d has A = s^2 P and B = s P, which gives 0. If A is 0,
            // no scale helps and the stress is 1.
            double stress() const { return A > 0 ? 1 - B * B / (A * P) : 1; }
        };
        std::vector<std::array<Sums, 2>> sums(drawings.size());
        const std::vector<std::uint32_t> component = components(s, n);
        std::vector<std::uint32_t> sizes(n, 0);
        for (const std::uint32_t c : component)
            ++sizes[c];
        // Among equally large components the first wins, the one holding the lowest node number.
        const auto largest = static_cast<std::uint32_t>(
            std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
        std::vector<std::uint32_t> dist(n, UINT32_MAX), queue;
        for (const std::uint32_t source : sources) {
            // The queue still lists what the previous BFS reached, so only those entries need
            // resetting.
            for (const std::uint32_t v : queue)
                dist[v] = UINT32_MAX;
            queue.assign(1, source);
            dist[source] = 0;
            // Nodes are never removed from the queue, so afterwards it lists all reached nodes,
            // the source first.
            for (std::size_t head = 0; head < queue.size(); ++head) {
                const std::uint32_t v = queue[head];
                for (std::uint32_t i = s.offsets[v]; i < s.offsets[v + 1]; ++i)
                    if (dist[s.targets[i]] == UINT32_MAX) {
                        dist[s.targets[i]] = dist[v] + 1;
                        queue.push_back(s.targets[i]);
                    }
            }
            const bool inLargest = component[source] == largest;
            for (std::size_t k = 0; k < drawings.size(); ++k) {
                const std::vector<Position>& p = *drawings[k];
                double a = 0, b = 0;
                // Starts at 1 to skip the source, whose distance 0 would be a divisor. A node 2
                // steps away drawn at distance 3 adds 9/4 to a and 3/2 to b.
                for (std::size_t i = 1; i < queue.size(); ++i) {
                    const double d = dist[queue[i]], x = distance(p[source], p[queue[i]]);
                    a += x * x / (d * d);
                    b += x / d;
                }
                for (int part = 0; part < (inLargest ? 2 : 1); ++part) {
                    sums[k][part].A += a;
                    sums[k][part].B += b;
                    sums[k][part].P += static_cast<double>(queue.size() - 1);
                }
            }
        }
        for (std::size_t k = 0; k < drawings.size(); ++k) {
            quality[k].stress = sums[k][0].stress();
            quality[k].mainStress = sums[k][1].stress();
        }
    }

    for (std::size_t k = 0; k < drawings.size(); ++k) {
        const std::vector<Position>& p = *drawings[k];
        DrawingQuality& q = quality[k];
        {
            double sum = 0, squares = 0;
            for (auto [a, b] : s.edges) {
                const double l = distance(p[a], p[b]);
                sum += l;
                squares += l * l;
            }
            const double m = static_cast<double>(s.edges.size());
            const double mean = sum / m;
            // Lengths 1 and 3 have mean 2 and mean square 5, so the result is sqrt(5 - 4) / 2 =
            // 0.5. Rounding can push the variance of equal lengths just below 0, hence the max.
            q.edgeLengthCv =
                mean > 0 ? std::sqrt(std::max(0.0, squares / m - mean * mean)) / mean : 0;
        }

        std::uint64_t crossings = 0, pairs = 0;
        for (const auto& [e, f] : edgePairs) {
            const auto [a, b] = s.edges[e];
            const auto [c, d] = s.edges[f];
            // Also skips an edge paired with itself. Skipped pairs stay out of the denominator.
            if (a == c || a == d || b == c || b == d)
                continue;
            ++pairs;
            crossings += properlyCross(p[a], p[b], p[c], p[d]);
        }
        q.crossingRate =
            pairs > 0 ? static_cast<double>(crossings) / static_cast<double>(pairs) : 0;

        const Grid grid(p);
        std::vector<std::uint8_t> mark(n, 0);
        double sum = 0;
        for (const std::uint32_t v : neighbourhoodNodes) {
            const std::size_t degree = s.offsets[v + 1] - s.offsets[v];
            for (std::uint32_t i = s.offsets[v]; i < s.offsets[v + 1]; ++i)
                mark[s.targets[i]] = 1;
            std::size_t common = 0;
            for (std::uint32_t w : grid.nearest(v, degree))
                common += mark[w];
            // Clears just the marks set for v, so the next node starts from zeros without a pass
            // over all n.
            for (std::uint32_t i = s.offsets[v]; i < s.offsets[v + 1]; ++i)
                mark[s.targets[i]] = 0;
            // Both sets have degree members, so their union has 2 * degree - common: degree 4 with
            // 3 in common gives 3 / 5.
            sum += static_cast<double>(common) / static_cast<double>(2 * degree - common);
        }
        q.neighbourhood = sum / static_cast<double>(neighbourhoodNodes.size());
    }
    return quality;
}

} // namespace layoutbench
