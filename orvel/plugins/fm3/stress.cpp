// Stress majorisation over a drawing the force iterations made.
//
// Each iteration moves every node to the weighted mean of the points its terms ask for: for a
// term with node j at shortest-path distance d and weight w, the point at distance d from j in
// the direction of the node. All nodes move at once from the previous positions (a Jacobi
// step), so that the result is the same for any number of threads.
//
// All pairs, weights d^-2, up to a few hundred nodes. Beyond, the sparse model: a node's
// terms are its nearest nodes and a few dozen pivots drawn at random; a pivot stands for
// the nodes of its region (those nearer to it than to any other pivot) that are at most half
// as far from it as the node is, and its weight counts them.
#include "stress.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace fm3::detail {

namespace {

constexpr std::size_t kNodeGrain = 256;
/// Graphs of at most this many nodes have hop counts that fit 16 bits.
constexpr std::uint32_t kHopLimit = 65536;

struct Term {
    float distance, weight;
};
struct Local {
    std::uint32_t node;
    float distance;
};

/// Shortest-path distances from `source` along the edges' lengths, or with `desired` along
/// the lengths they ask for (LevelGraph::desired), into `dist` (the graph is connected, so every
/// entry is set). Breadth-first when every edge has the same length.
class Distances {
public:
    Distances(const LevelGraph& g, bool desired)
        : g_(g), desired_(desired && !g.multiplicity.empty()) {
        double lo = std::numeric_limits<double>::infinity(), hi = 0;
        for (std::size_t i = 0; i < g.targets.size(); ++i)
            lo = std::min(lo, length(i)), hi = std::max(hi, length(i));
        uniform_ = g.targets.empty() || hi - lo <= 1e-12 * hi;
        unit_ = g.targets.empty() ? 1.0 : hi;
        if (g.lengths.empty())
            for (std::uint32_t k = 0; k < byCount_.size(); ++k)
                byCount_[k] =
                    static_cast<float>(desired_ ? g.unitLength * pullOf(k) : g.unitLength);
    }

    /// True when every edge has the same length: distances are then whole hop counts times
    /// that length, and hops() holds the counts of the last call of from().
    bool uniform() const { return uniform_; }
    const std::vector<std::uint32_t>& hops() const { return hops_; }
    /// The distance from() gives a node `count` hops away when uniform().
    float hopDistance(std::uint32_t count) const { return static_cast<float>(count * unit_); }

    template <typename Float> void from(std::uint32_t source, Float* dist) {
        const std::uint32_t n = g_.nodeCount();
        if (uniform_) {
            hops_.assign(n, kNone);
            queue_.assign(1, source);
            hops_[source] = 0;
            for (std::size_t head = 0; head < queue_.size(); ++head) {
                const std::uint32_t v = queue_[head];
                for (std::uint32_t i = g_.offsets[v]; i < g_.offsets[v + 1]; ++i)
                    if (hops_[g_.targets[i]] == kNone) {
                        hops_[g_.targets[i]] = hops_[v] + 1;
                        queue_.push_back(g_.targets[i]);
                    }
            }
            for (std::uint32_t v = 0; v < n; ++v)
                dist[v] = static_cast<Float>(hops_[v] * unit_);
            return;
        }
        exact_.assign(n, std::numeric_limits<double>::infinity());
        using Entry = std::pair<double, std::uint32_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
        exact_[source] = 0;
        heap.emplace(0.0, source);
        while (!heap.empty()) {
            const auto [d, v] = heap.top();
            heap.pop();
            if (d > exact_[v])
                continue;
            for (std::uint32_t i = g_.offsets[v]; i < g_.offsets[v + 1]; ++i) {
                const double e = d + length(i);
                if (e < exact_[g_.targets[i]]) {
                    exact_[g_.targets[i]] = e;
                    heap.emplace(e, g_.targets[i]);
                }
            }
        }
        for (std::uint32_t v = 0; v < n; ++v)
            dist[v] = static_cast<Float>(exact_[v]);
    }

    /// The first `count` nodes (or fewer) that a breadth-first search from `source` finds,
    /// with their distances along the search's paths, appended to `out`. Near enough to the
    /// nearest nodes, and it stops as soon as it has them, even beside a hub of a thousand
    /// neighbours.
    void nearest(std::uint32_t source, std::uint32_t count, std::vector<Local>& out) {
        if (reach_.size() != g_.nodeCount())
            reach_.assign(g_.nodeCount(), -1.0);
        queue_.assign(1, source);
        reach_[source] = 0;
        std::uint32_t found = 0;
        for (std::size_t head = 0; head < queue_.size() && found < count; ++head) {
            const std::uint32_t v = queue_[head];
            for (std::uint32_t i = g_.offsets[v]; i < g_.offsets[v + 1] && found < count; ++i) {
                const std::uint32_t w = g_.targets[i];
                if (reach_[w] >= 0)
                    continue;
                reach_[w] = reach_[v] + length(i);
                queue_.push_back(w);
                out.push_back({w, static_cast<float>(reach_[w])});
                ++found;
            }
        }
        for (std::uint32_t v : queue_)
            reach_[v] = -1.0;
    }

    /// The length of entry i of the rows that distances go by.
    double length(std::size_t i) const { return desired_ ? g_.desired(i) : g_.length(i); }
    /// The same as a float, looked up by the count of parallel edges where every edge has one
    /// length.
    float rowDistance(std::size_t i) const {
        return g_.lengths.empty() ? byCount_[desired_ ? g_.multiplicity[i] : 0]
                                  : static_cast<float>(length(i));
    }

private:
    const LevelGraph& g_;
    bool desired_, uniform_;
    double unit_;
    std::vector<std::uint32_t> hops_, queue_;
    std::vector<double> exact_, reach_;
    std::array<float, kMostParallel + 1> byCount_{};
};

/// Sums for the stress of a drawing at its best scale: 1 - B^2 / (A C) with A = sum w x^2,
/// B = sum w x d, C = sum w d^2 over pairs of drawn distance x, graph distance d, weight
/// w = d^-2.
struct StressSums {
    double A = 0, B = 0, C = 0;

    void add(const std::vector<double>& x, const std::vector<double>& y, std::size_t v,
             std::size_t w, double d) {
        if (!(d > 0))
            return;
        const double dx = x[v] - x[w], dy = y[v] - y[w];
        const double r = std::sqrt(dx * dx + dy * dy);
        A += r * r / (d * d);
        B += r / d;
        C += 1;
    }
    StressSums& operator+=(const StressSums& o) {
        A += o.A, B += o.B, C += o.C;
        return *this;
    }
    double stress() const { return A > 0 ? 1 - B * B / (A * C) : 1.0; }
};

/// Adds the term of a node at (vx, vy) towards the point at distance d from (tx, ty).
inline void addTerm(double vx, double vy, double tx, double ty, double d, double w, double& sx,
                    double& sy, double& sw) {
    const double dx = vx - tx, dy = vy - ty;
    const double r2 = dx * dx + dy * dy;
    const double s = r2 > 0 ? d / std::sqrt(r2) : 0;
    sx += w * (tx + s * dx);
    sy += w * (ty + s * dy);
    sw += w;
}

/// The classical scaling of the n x n distances `dist`: the two leading eigenvectors of the
/// doubly centred matrix of squared distances, found by power iteration from the centred
/// coordinates (x, y) and scaled by the roots of their eigenvalues, into (x, y), plus a
/// tenth of (x, y).
void classicalScaling(const std::vector<float>& dist, std::uint32_t n, ThreadPool& pool,
                      std::vector<double>& x, std::vector<double>& y) {
    std::vector<double> b(std::size_t{n} * n), rowMean(n);
    double mean = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        double sum = 0;
        for (std::uint32_t j = 0; j < n; ++j)
            sum += double{dist[std::size_t{i} * n + j]} * dist[std::size_t{i} * n + j];
        rowMean[i] = sum / n;
        mean += rowMean[i];
    }
    mean /= n;
    for (std::uint32_t i = 0; i < n; ++i)
        for (std::uint32_t j = 0; j < n; ++j) {
            const double d = dist[std::size_t{i} * n + j];
            b[std::size_t{i} * n + j] = -0.5 * (d * d - rowMean[i] - rowMean[j] + mean);
        }
    std::vector<double> next(n);
    auto multiply = [&](const std::vector<double>& v) {
        pool.forEachChunk(n, kNodeGrain, [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                double sum = 0;
                for (std::uint32_t j = 0; j < n; ++j)
                    sum += b[i * n + j] * v[j];
                next[i] = sum;
            }
        });
    };
    auto centre = [&](std::vector<double>& v) {
        double m = 0;
        for (double e : v)
            m += e;
        m /= n;
        for (double& e : v)
            e -= m;
    };
    auto norm = [&](const std::vector<double>& v) {
        double s = 0;
        for (double e : v)
            s += e * e;
        return std::sqrt(s);
    };
    constexpr unsigned kPowerIterations = 100;
    constexpr double kStartShare = 0.1;
    centre(x);
    centre(y);
    const std::vector<double> startX = x, startY = y;
    std::vector<double>* first = nullptr;
    for (std::vector<double>* v : {&x, &y}) {
        centre(*v);
        double lambda = 0;
        for (unsigned it = 0; it < kPowerIterations; ++it) {
            if (first) { // orthogonal to the first axis
                double dot = 0;
                for (std::uint32_t i = 0; i < n; ++i)
                    dot += (*v)[i] * (*first)[i];
                for (std::uint32_t i = 0; i < n; ++i)
                    (*v)[i] -= dot * (*first)[i];
            }
            const double length = norm(*v);
            if (!(length > 0))
                break;
            for (double& e : *v)
                e /= length;
            multiply(*v);
            lambda = 0;
            for (std::uint32_t i = 0; i < n; ++i)
                lambda += next[i] * (*v)[i];
            v->swap(next);
        }
        const double length = norm(*v);
        if (length > 0)
            for (double& e : *v)
                e /= length;
        first = v;
        // Stored as a unit vector for the next axis; scaled below.
        (void)lambda;
    }
    // Scale each axis by the root of its eigenvalue (the Rayleigh quotient), and add a tenth
    // of the starting drawing: nodes at the same distances from all others (two leaves of one
    // hub) get the same classical coordinates, and majorisation would never part them.
    for (auto [v, start] : {std::pair{&x, &startX}, std::pair{&y, &startY}}) {
        multiply(*v);
        double lambda = 0;
        for (std::uint32_t i = 0; i < n; ++i)
            lambda += next[i] * (*v)[i];
        const double scale = std::sqrt(std::max(lambda, 0.0));
        for (std::uint32_t i = 0; i < n; ++i)
            (*v)[i] = (*v)[i] * scale + kStartShare * (*start)[i];
    }
}

} // namespace

void refineByStress(const LevelGraph& g, std::vector<double>& x, std::vector<double>& y,
                    const StressSettings& settings, ThreadPool& pool, Random& random,
                    const std::function<bool()>& afterIteration) {
    const std::uint32_t n = g.nodeCount();
    if (n < 3)
        return;
    const bool allPairs = n <= settings.allPairsUpTo;
    // Nodes joined by parallel edges ask to be nearer than their edge's length: over all pairs
    // every distance goes along the lengths so asked for, in the sparse model only the terms of
    // a node's nearest nodes do (its pivots keep hop counts where edges have one length).
    Distances distances(g, allPairs), near(g, true);
    const std::uint32_t k = allPairs ? n : std::min(settings.pivots, n);

    // All pairs: dist[v * n + w]. The sparse model's terms go node by node: terms[v * k + p]
    // for node v and pivot p. A term's weight depends only on its pivot and its distance, so
    // where edges have one length the terms are hop counts, hopTerms[v * k + p], and the
    // distance and weight of h hops from pivot p are hopDistance[h] and
    // hopWeight[hopRow[p] + h]: a quarter of the memory.
    std::vector<float> dist(allPairs ? std::size_t{n} * n : 0);
    std::vector<Term> terms;
    const bool byHops = !allPairs && distances.uniform() && n <= kHopLimit;
    std::vector<std::uint16_t> hopTerms;
    std::vector<float> hopDistance, hopWeight;
    std::vector<std::uint32_t> hopRow;
    std::vector<Local> ball;
    std::vector<std::uint32_t> ballOffsets, judges;
    std::vector<float> judgeDist;
    std::vector<std::uint32_t> pivot(k);
    if (allPairs) {
        for (std::uint32_t v = 0; v < n; ++v) {
            pivot[v] = v;
            distances.from(v, dist.data() + std::size_t{v} * n);
        }
    } else {
        // Pivots at random: a sample of sources like the one stress is judged by. Pivots
        // chosen far apart (the periphery) fit the periphery at the expense of the rest.
        if (byHops)
            hopTerms.resize(std::size_t{k} * n);
        else
            terms.resize(std::size_t{k} * n);
        std::vector<float> nearest(n, std::numeric_limits<float>::infinity()), row(n);
        std::vector<std::uint32_t> region(n, 0), farthest(k, 0);
        pivot[0] = random.below(n);
        for (std::uint32_t p = 0; p < k; ++p) {
            distances.from(pivot[p], row.data());
            for (std::uint32_t v = 0; v < n; ++v) {
                if (byHops) {
                    const std::uint32_t h = distances.hops()[v];
                    hopTerms[std::size_t{v} * k + p] = static_cast<std::uint16_t>(h);
                    farthest[p] = std::max(farthest[p], h);
                } else {
                    terms[std::size_t{v} * k + p].distance = row[v];
                }
                if (row[v] < nearest[v]) {
                    nearest[v] = row[v];
                    region[v] = p;
                }
            }
            // Distinct pivots: only a pivot is at distance 0 from one.
            if (p + 1 < k)
                do
                    pivot[p + 1] = random.below(n);
                while (nearest[pivot[p + 1]] == 0);
        }
        // The distances of each region's nodes from its pivot, sorted.
        std::vector<std::uint32_t> offsets(k + 1, 0);
        for (std::uint32_t v = 0; v < n; ++v)
            ++offsets[region[v] + 1];
        for (std::uint32_t p = 0; p < k; ++p)
            offsets[p + 1] += offsets[p];
        std::vector<float> members(n);
        {
            std::vector<std::uint32_t> fill(offsets.begin(), offsets.end() - 1);
            for (std::uint32_t v = 0; v < n; ++v)
                members[fill[region[v]]++] = nearest[v];
        }
        auto weightOf = [](std::vector<float>::iterator first, std::vector<float>::iterator last,
                           float d) {
            const auto count = std::upper_bound(first, last, d / 2) - first;
            return d > 0 ? static_cast<float>(count) / (d * d) : 0.0f;
        };
        if (byHops) {
            hopRow.assign(k + 1, 0);
            for (std::uint32_t p = 0; p < k; ++p)
                hopRow[p + 1] = hopRow[p] + farthest[p] + 1;
            hopWeight.resize(hopRow[k]);
            hopDistance.resize(*std::max_element(farthest.begin(), farthest.end()) + 1);
            for (std::uint32_t h = 0; h < hopDistance.size(); ++h)
                hopDistance[h] = distances.hopDistance(h);
        }
        pool.forEachChunk(k, 1, [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t p = begin; p < end; ++p) {
                const auto first = members.begin() + offsets[p],
                           last = members.begin() + offsets[p + 1];
                std::sort(first, last);
                if (byHops) {
                    for (std::uint32_t h = 0; h <= farthest[p]; ++h)
                        hopWeight[hopRow[p] + h] = weightOf(first, last, hopDistance[h]);
                    continue;
                }
                for (std::uint32_t v = 0; v < n; ++v) {
                    Term& term = terms[std::size_t{v} * k + p];
                    term.weight = weightOf(first, last, term.distance);
                }
            }
        });
        // Each node's nearest nodes, found one node after the other (they are few). A node asks
        // for at least its neighbours, and they come first, in the order of its row: only the
        // nodes beyond them are stored, the neighbours are read from the row. The graph is
        // connected, so a node gets as many as it asks for, up to all others: the storage is
        // reserved at its size instead of doubling on the way.
        ballOffsets.assign(n + 1, 0);
        {
            std::size_t size = 0;
            for (std::uint32_t v = 0; v < n; ++v)
                size += std::min(n - 1, std::max(settings.ball, g.degree(v))) - g.degree(v);
            ball.reserve(size);
        }
        std::vector<Local> found;
        for (std::uint32_t v = 0; v < n; ++v) {
            found.clear();
            near.nearest(v, std::max(settings.ball, g.degree(v)), found);
            ball.insert(ball.end(), found.begin() + g.degree(v), found.end());
            ballOffsets[v + 1] = static_cast<std::uint32_t>(ball.size());
        }
        // Sources of its own to judge the result by: the model fits its pivots best.
        judges.resize(settings.judges);
        judgeDist.resize(std::size_t{settings.judges} * n);
        for (std::uint32_t j = 0; j < settings.judges; ++j) {
            judges[j] = random.below(n);
            distances.from(judges[j], judgeDist.data() + std::size_t{j} * n);
        }
    }

    // The stress of a drawing at its best scale, over all pairs or those of a node and each
    // judge.
    const std::uint32_t sources = allPairs ? n : settings.judges;
    const std::vector<std::uint32_t>& source = allPairs ? pivot : judges;
    const std::size_t chunks = ThreadPool::chunkCount(n, kNodeGrain);
    std::vector<StressSums> sums(chunks);
    auto stressOf = [&](const std::vector<double>& px, const std::vector<double>& py) {
        pool.forEachChunk(n, kNodeGrain,
                          [&](std::size_t chunk, std::size_t begin, std::size_t end) {
                              StressSums sum;
                              for (std::size_t v = begin; v < end; ++v)
                                  for (std::uint32_t p = 0; p < sources; ++p)
                                      sum.add(px, py, v, source[p],
                                              allPairs ? dist[v * n + p] : judgeDist[p * n + v]);
                              sums[chunk] = sum;
                          });
        StressSums total;
        for (const StressSums& s : sums)
            total += s;
        return total.stress();
    };
    const double L = g.meanEdgeLength();
    std::vector<double> nx(n), ny(n);
    std::vector<double> moved(chunks); // the longest move of a chunk's nodes, squared
    bool stopped = false;
    // Majorisation from (px, py) until no node moves much; false when stopped.
    std::vector<double> pivotX(k), pivotY(k);
    auto majorise = [&](std::vector<double>& px, std::vector<double>& py) {
        const unsigned iterations = !allPairs                 ? settings.iterations
                                    : n <= settings.smallUpTo ? settings.smallIterations
                                                              : settings.allPairsIterations;
        for (unsigned iteration = 0; iteration < iterations; ++iteration) {
            if (!allPairs)
                for (std::uint32_t p = 0; p < k; ++p) {
                    pivotX[p] = px[pivot[p]];
                    pivotY[p] = py[pivot[p]];
                }
            pool.forEachChunk(
                n, kNodeGrain, [&](std::size_t chunk, std::size_t begin, std::size_t end) {
                    double most = 0;
                    for (std::size_t v = begin; v < end; ++v) {
                        double sx = 0, sy = 0, sw = 0;
                        const double vx = px[v], vy = py[v];
                        if (allPairs) {
                            const float* row = dist.data() + v * n;
                            for (std::uint32_t w = 0; w < n; ++w)
                                if (w != v) {
                                    const double d = row[w];
                                    addTerm(vx, vy, px[w], py[w], d, 1 / (d * d), sx, sy, sw);
                                }
                        } else {
                            // The neighbours at the distances nearest() gives them, then the
                            // nearest nodes beyond.
                            for (std::uint32_t i = g.offsets[v]; i < g.offsets[v + 1]; ++i) {
                                const double d = near.rowDistance(i);
                                addTerm(vx, vy, px[g.targets[i]], py[g.targets[i]], d, 1 / (d * d),
                                        sx, sy, sw);
                            }
                            for (std::uint32_t i = ballOffsets[v]; i < ballOffsets[v + 1]; ++i) {
                                const double d = ball[i].distance;
                                addTerm(vx, vy, px[ball[i].node], py[ball[i].node], d, 1 / (d * d),
                                        sx, sy, sw);
                            }
                            if (byHops) {
                                const std::uint16_t* hop = hopTerms.data() + v * k;
                                for (std::uint32_t p = 0; p < k; ++p)
                                    addTerm(vx, vy, pivotX[p], pivotY[p], hopDistance[hop[p]],
                                            hopWeight[hopRow[p] + hop[p]], sx, sy, sw);
                            } else {
                                const Term* term = terms.data() + v * k;
                                for (std::uint32_t p = 0; p < k; ++p)
                                    addTerm(vx, vy, pivotX[p], pivotY[p], term[p].distance,
                                            term[p].weight, sx, sy, sw);
                            }
                        }
                        nx[v] = sw > 0 ? sx / sw : vx;
                        ny[v] = sw > 0 ? sy / sw : vy;
                        const double dx = nx[v] - vx, dy = ny[v] - vy;
                        most = std::max(most, dx * dx + dy * dy);
                    }
                    moved[chunk] = most;
                });
            px.swap(nx);
            py.swap(ny);
            if (!afterIteration()) {
                stopped = true;
                return;
            }
            const double settled =
                (allPairs ? settings.allPairsSettledMove : settings.settledMove) * L;
            if (*std::max_element(moved.begin(), moved.end()) < settled * settled)
                return;
        }
    };

    const std::vector<double> startX = x, startY = y;
    const double before = stressOf(x, y);
    majorise(x, y);
    double best = stressOf(x, y);
    // Small graphs also start from their classical scaling, which has no folds: a drawing
    // folded over itself (a ring of a few nodes turned inside out) is a local minimum that
    // majorisation does not leave.
    if (allPairs && !stopped && n <= settings.classicalUpTo) {
        std::vector<double> cx = startX, cy = startY;
        classicalScaling(dist, n, pool, cx, cy);
        majorise(cx, cy);
        const double other = stressOf(cx, cy);
        if (other < best) {
            x.swap(cx);
            y.swap(cy);
            best = other;
        }
    }
    // The sparse model only approximates stress, and on some graphs it lands higher than the
    // drawing it started from: then that drawing stays.
    if (!(best < before)) {
        x = startX;
        y = startY;
    }
}

std::pair<double, double> sampledStress(const LevelGraph& g, const std::vector<double>& ax,
                                        const std::vector<double>& ay,
                                        const std::vector<double>& bx,
                                        const std::vector<double>& by,
                                        const std::vector<std::uint32_t>& sources) {
    Distances distances(g, false);
    std::vector<double> row(g.nodeCount());
    StressSums a, b;
    for (std::uint32_t s : sources) {
        distances.from(s, row.data());
        for (std::uint32_t v = 0; v < g.nodeCount(); ++v) {
            a.add(ax, ay, v, s, row[v]);
            b.add(bx, by, v, s, row[v]);
        }
    }
    return {a.stress(), b.stress()};
}

} // namespace fm3::detail
