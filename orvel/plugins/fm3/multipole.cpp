// The fast multipole method for the repulsive field of points in the plane.
//
// With points as complex numbers z, the field sum_j q_j / (z - z_j) is the complex conjugate of
// the repulsion vector sum_j q_j (z - z_j) / |z - z_j|^2. Around a centre c a cell's field is
// expanded as sum_k b_k / (z - c)^(k + 1) with b_k = sum_j q_j (z_j - c)^k (k = 0 .. p), and
// around a target cell's centre as a local power series sum_l a_l (z - c)^l.
#include "multipole.h"

#include "levelgraph.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace fm3::detail {

namespace {

using Complex = Multipole::Complex;
using Cell = Multipole::Cell;

inline Complex operator+(Complex a, Complex b) {
    return {a.re + b.re, a.im + b.im};
}
inline Complex operator*(Complex a, Complex b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline Complex operator*(double s, Complex a) {
    return {s * a.re, s * a.im};
}
inline Complex& operator+=(Complex& a, Complex b) {
    return a = a + b;
}
inline Complex inverse(Complex a) {
    const double d = a.re * a.re + a.im * a.im;
    return {a.re / d, -a.im / d};
}

/// Spreads the 32 bits of v over the even bits of the result.
inline std::uint64_t spreadBits(std::uint32_t v) {
    std::uint64_t x = v;
    x = (x | (x << 16)) & 0x0000ffff0000ffffULL;
    x = (x | (x << 8)) & 0x00ff00ff00ff00ffULL;
    x = (x | (x << 4)) & 0x0f0f0f0f0f0f0f0fULL;
    x = (x | (x << 2)) & 0x3333333333333333ULL;
    x = (x | (x << 1)) & 0x5555555555555555ULL;
    return x;
}

/// Quadtree coordinates have this many bits per axis.
constexpr int kKeyBits = 30;
/// At most this many expansion coefficients (terms + 1).
constexpr unsigned kMaxCoefficients = 16;
/// Below this many points, std::sort beats the radix sort.
constexpr std::size_t kRadixThreshold = 2048;
/// Chunk sizes of the parallel loops (fixed, so the work split does not depend on threads).
constexpr std::size_t kCellGrain = 128;
constexpr std::size_t kLeafGrain = 64;

/// Two cells are well separated when the smaller one does not meet the larger one blown up to
/// this many times its size. With the published 3 a third of the layout's time goes into
/// direct sums between near leaves; at 2 the drawings of the benchmark graphs are as good, in
/// three quarters of the instructions.
constexpr double kSeparation = 2;

bool wellSeparated(const Cell& a, const Cell& b) {
    const Cell& big = a.half >= b.half ? a : b;
    const Cell& small = a.half >= b.half ? b : a;
    const double reach = kSeparation * big.half + small.half;
    return std::abs(a.cx - b.cx) > reach || std::abs(a.cy - b.cy) > reach;
}

/// Adds to (fx[i - tb], fy[i - tb]) of targets i in [tb, te) the direct repulsion of sources
/// [sb, se). The loop over targets vectorises; `pq` null stands for unit charges. The AVX2 variant
/// computes exactly what the default one does (the same IEEE operations per element, no fused
/// multiply-add), so drawings do not depend on the CPU.
__attribute__((target_clones("avx2", "default"))) void
directSum(const double* __restrict px, const double* __restrict py, const double* __restrict pq,
          double* __restrict fx, double* __restrict fy, std::uint32_t tb, std::uint32_t te,
          std::uint32_t sb, std::uint32_t se, double softening) {
    const double* __restrict tx = px + tb;
    const double* __restrict ty = py + tb;
    const std::size_t count = te - tb;
    for (std::uint32_t j = sb; j < se; ++j) {
        const double xj = px[j], yj = py[j], qj = pq != nullptr ? pq[j] : 1.0;
        for (std::size_t i = 0; i < count; ++i) {
            const double dx = tx[i] - xj, dy = ty[i] - yj;
            const double w = qj / (dx * dx + dy * dy + softening);
            fx[i] += dx * w;
            fy[i] += dy * w;
        }
    }
}

} // namespace

void exactRepulsion(std::span<const double> x, std::span<const double> y,
                    std::span<const double> charge, std::span<double> fx, std::span<double> fy) {
    const std::size_t n = x.size();
    std::fill(fx.begin(), fx.end(), 0.0);
    std::fill(fy.begin(), fy.end(), 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const double dx = x[i] - x[j], dy = y[i] - y[j];
            const double r2 = dx * dx + dy * dy;
            if (r2 == 0)
                continue;
            const double wi = (charge.empty() ? 1.0 : charge[j]) / r2;
            const double wj = (charge.empty() ? 1.0 : charge[i]) / r2;
            fx[i] += dx * wi;
            fy[i] += dy * wi;
            fx[j] -= dx * wj;
            fy[j] -= dy * wj;
        }
}

void Multipole::release() {
    giveBack(keys_, keysScratch_);
    giveBack(order_, orderScratch_, leaves_);
    giveBack(farOffsets_, farSources_, nearOffsets_, nearSources_);
    giveBack(ownPoints_, pq_);
    px_ = py_ = nullptr;
    giveBack(cells_);
    giveBack(multipole_, local_);
}

Multipole::Multipole(unsigned terms, unsigned leafSize)
    : terms_(std::clamp(terms, 1u, kMaxCoefficients - 1)), leafSize_(std::max(1u, leafSize)) {
    binomialStride_ = 2 * terms_ + 1;
    binomial_.assign(binomialStride_ * binomialStride_, 0.0);
    for (unsigned n = 0; n < binomialStride_; ++n) {
        binomial_[n * binomialStride_] = 1;
        for (unsigned k = 1; k <= n; ++k)
            binomial_[n * binomialStride_ + k] =
                binomial_[(n - 1) * binomialStride_ + k - 1] +
                (k < n ? binomial_[(n - 1) * binomialStride_ + k] : 0.0);
    }
    const unsigned P = terms_ + 1;
    m2lBinomial_.resize(P * P);
    for (unsigned l = 0; l < P; ++l)
        for (unsigned j = 0; j < P; ++j)
            m2lBinomial_[l * P + j] = binomial_[(j + l) * binomialStride_ + l];
}

void Multipole::repulsion(std::span<const double> x, std::span<const double> y,
                          std::span<const double> charge, std::span<double> fx,
                          std::span<double> fy, ThreadPool& pool, std::vector<double>* scratch) {
    if (x.empty())
        return;
    sortPoints(x, y, charge, scratch != nullptr ? *scratch : ownPoints_);
    buildTree();
    // The keys and the sort's scratch arrays are done with until the next call: their room goes
    // to the expansions and interactions.
    giveBack(keys_, keysScratch_, orderScratch_);
    expandUpwards();
    collectInteractions();
    evaluate(fx, fy, pool);
    // The tree and its interactions go too: the next call sorts before it builds them again,
    // and the two would otherwise be held at once.
    giveBack(cells_, leaves_);
    giveBack(farOffsets_, farSources_, nearOffsets_, nearSources_);
    giveBack(multipole_, local_);
}

void Multipole::sortPoints(std::span<const double> x, std::span<const double> y,
                           std::span<const double> charge, std::vector<double>& points) {
    const std::size_t n = x.size();
    const auto [minX, maxX] = std::minmax_element(x.begin(), x.end());
    const auto [minY, maxY] = std::minmax_element(y.begin(), y.end());
    double side = std::max(*maxX - *minX, *maxY - *minY);
    if (!(side > 0))
        side = 1;
    // Added to every squared distance so that a point's term on itself (and the term between
    // two coinciding points) is 0 / softening = 0; far below any real squared distance.
    softening_ = 1e-24 * side * side;
    const double scale = static_cast<double>((1u << kKeyBits) - 1) / side;
    keys_.resize(n);
    order_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto ix = static_cast<std::uint32_t>((x[i] - *minX) * scale);
        const auto iy = static_cast<std::uint32_t>((y[i] - *minY) * scale);
        keys_[i] = spreadBits(ix) | (spreadBits(iy) << 1);
        order_[i] = static_cast<std::uint32_t>(i);
    }
    if (n < kRadixThreshold) {
        std::sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
            return keys_[a] < keys_[b] || (keys_[a] == keys_[b] && a < b);
        });
        keysScratch_.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            keysScratch_[i] = keys_[order_[i]];
        keys_.swap(keysScratch_);
    } else {
        // Stable least-significant-digit radix sort of (key, index), 10 bits per pass.
        constexpr int kDigitBits = 10;
        constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;
        keysScratch_.resize(n);
        orderScratch_.resize(n);
        std::vector<std::uint32_t> count(kBuckets);
        for (int shift = 0; shift < 2 * kKeyBits; shift += kDigitBits) {
            std::fill(count.begin(), count.end(), 0u);
            for (std::uint64_t k : keys_)
                ++count[(k >> shift) & (kBuckets - 1)];
            std::uint32_t sum = 0;
            for (std::uint32_t& c : count) {
                const std::uint32_t here = c;
                c = sum;
                sum += here;
            }
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t slot = count[(keys_[i] >> shift) & (kBuckets - 1)]++;
                keysScratch_[slot] = keys_[i];
                orderScratch_[slot] = order_[i];
            }
            keys_.swap(keysScratch_);
            order_.swap(orderScratch_);
        }
    }
    points.resize(2 * n);
    px_ = points.data();
    py_ = px_ + n;
    // Unit charges are not stored.
    pq_.resize(charge.empty() ? 0 : n);
    for (std::size_t i = 0; i < n; ++i) {
        points[i] = x[order_[i]];
        points[n + i] = y[order_[i]];
    }
    for (std::size_t i = 0; i < pq_.size(); ++i)
        pq_[i] = charge[order_[i]];
}

void Multipole::buildTree() {
    const auto n = static_cast<std::uint32_t>(order_.size());
    cells_.clear();
    cells_.push_back(Cell{0, n, 0, 0, 0, 0, 0});
    std::vector<std::uint32_t> stack{0};
    while (!stack.empty()) {
        const std::uint32_t c = stack.back();
        stack.pop_back();
        const std::uint32_t b = cells_[c].begin, e = cells_[c].end;
        if (e - b <= leafSize_ || keys_[b] == keys_[e - 1])
            continue;
        // The highest quadtree level at which the points of the cell part ways; levels above
        // it would have a single child and are left out (the tree is reduced).
        const int bit = 63 - std::countl_zero(keys_[b] ^ keys_[e - 1]);
        const int shift = bit & ~1;
        const auto first = static_cast<std::uint32_t>(cells_.size());
        std::uint32_t i = b;
        while (i < e) {
            const std::uint64_t digit = (keys_[i] >> shift) & 3;
            const auto j = static_cast<std::uint32_t>(
                std::partition_point(keys_.begin() + i, keys_.begin() + e,
                                     [&](std::uint64_t k) { return ((k >> shift) & 3) == digit; }) -
                keys_.begin());
            cells_.push_back(Cell{i, j, 0, 0, 0, 0, 0});
            i = j;
        }
        cells_[c].firstChild = first;
        cells_[c].childCount = static_cast<std::uint32_t>(cells_.size()) - first;
        for (std::uint32_t k = first; k < cells_.size(); ++k)
            stack.push_back(k);
    }

    // Shrink every cell to the smallest square around its points, children before parents.
    leaves_.clear();
    std::vector<double> box(4 * cells_.size());
    for (std::size_t c = cells_.size(); c-- > 0;) {
        Cell& cell = cells_[c];
        double x0, x1, y0, y1;
        if (cell.childCount == 0) {
            x0 = x1 = px_[cell.begin];
            y0 = y1 = py_[cell.begin];
            for (std::uint32_t i = cell.begin + 1; i < cell.end; ++i) {
                x0 = std::min(x0, px_[i]);
                x1 = std::max(x1, px_[i]);
                y0 = std::min(y0, py_[i]);
                y1 = std::max(y1, py_[i]);
            }
        } else {
            const double* first = &box[4 * cell.firstChild];
            x0 = first[0], x1 = first[1], y0 = first[2], y1 = first[3];
            for (std::uint32_t k = 1; k < cell.childCount; ++k) {
                const double* child = &box[4 * (cell.firstChild + k)];
                x0 = std::min(x0, child[0]);
                x1 = std::max(x1, child[1]);
                y0 = std::min(y0, child[2]);
                y1 = std::max(y1, child[3]);
            }
        }
        box[4 * c] = x0, box[4 * c + 1] = x1, box[4 * c + 2] = y0, box[4 * c + 3] = y1;
        cell.cx = (x0 + x1) / 2;
        cell.cy = (y0 + y1) / 2;
        cell.half = std::max(x1 - x0, y1 - y0) / 2;
    }
    for (std::uint32_t c = 0; c < cells_.size(); ++c)
        if (cells_[c].childCount == 0)
            leaves_.push_back(c);
}

void Multipole::expandUpwards() {
    const unsigned P = terms_ + 1;
    multipole_.assign(cells_.size() * P, Complex{0, 0});
    std::vector<Complex> power(P);
    for (std::size_t c = cells_.size(); c-- > 0;) {
        const Cell& cell = cells_[c];
        Complex* b = &multipole_[c * P];
        if (cell.childCount == 0) {
            for (std::uint32_t i = cell.begin; i < cell.end; ++i) {
                const Complex t{px_[i] - cell.cx, py_[i] - cell.cy};
                Complex w{pq_.empty() ? 1.0 : pq_[i], 0};
                for (unsigned k = 0; k < P; ++k) {
                    b[k] += w;
                    w = w * t;
                }
            }
            continue;
        }
        for (std::uint32_t ch = cell.firstChild; ch < cell.firstChild + cell.childCount; ++ch) {
            const Cell& child = cells_[ch];
            const Complex* bc = &multipole_[ch * P];
            const Complex t{child.cx - cell.cx, child.cy - cell.cy};
            power[0] = {1, 0};
            for (unsigned k = 1; k < P; ++k)
                power[k] = power[k - 1] * t;
            for (unsigned k = 0; k < P; ++k) {
                Complex sum{0, 0};
                for (unsigned l = 0; l <= k; ++l)
                    sum += binomial_[k * binomialStride_ + l] * (bc[l] * power[k - l]);
                b[k] += sum;
            }
        }
    }
}

void Multipole::collectInteractions() {
    // The traversal runs twice, first counting the sources of every target, then listing
    // them; no list of pairs is stored between. Each pair stands for both directions (a
    // leaf's pair with itself for one), and the sources of every target come in the order in
    // which the traversal meets its pairs.
    farOffsets_.assign(cells_.size() + 1, 0);
    nearOffsets_.assign(cells_.size() + 1, 0);
    auto count = [](std::vector<std::uint32_t>& offsets, std::uint32_t a, std::uint32_t b) {
        ++offsets[a + 1];
        if (a != b)
            ++offsets[b + 1];
    };
    within(0, [&](bool far, std::uint32_t a, std::uint32_t b) {
        count(far ? farOffsets_ : nearOffsets_, a, b);
    });
    for (auto* offsets : {&farOffsets_, &nearOffsets_})
        for (std::size_t c = 0; c < cells_.size(); ++c)
            (*offsets)[c + 1] += (*offsets)[c];
    farSources_.resize(farOffsets_.back());
    nearSources_.resize(nearOffsets_.back());
    // While listing, offsets[c] is where the next source of c goes; once done it is where the
    // sources of c + 1 begin, and the offsets move back by one.
    auto list = [](std::vector<std::uint32_t>& offsets, std::vector<std::uint32_t>& sources,
                   std::uint32_t a, std::uint32_t b) {
        sources[offsets[a]++] = b;
        if (a != b)
            sources[offsets[b]++] = a;
    };
    within(0, [&](bool far, std::uint32_t a, std::uint32_t b) {
        if (far)
            list(farOffsets_, farSources_, a, b);
        else
            list(nearOffsets_, nearSources_, a, b);
    });
    for (auto* offsets : {&farOffsets_, &nearOffsets_}) {
        std::copy_backward(offsets->begin(), offsets->end() - 1, offsets->end());
        offsets->front() = 0;
    }
}

template <typename Visit> void Multipole::within(std::uint32_t c, const Visit& visit) {
    const Cell& cell = cells_[c];
    if (cell.childCount == 0) {
        visit(false, c, c);
        return;
    }
    const std::uint32_t first = cell.firstChild, last = first + cell.childCount;
    for (std::uint32_t a = first; a < last; ++a)
        for (std::uint32_t b = a + 1; b < last; ++b)
            interact(a, b, visit);
    for (std::uint32_t a = first; a < last; ++a)
        within(a, visit);
}

template <typename Visit>
void Multipole::interact(std::uint32_t a, std::uint32_t b, const Visit& visit) {
    const Cell& A = cells_[a];
    const Cell& B = cells_[b];
    const bool leafA = A.childCount == 0, leafB = B.childCount == 0;
    if (wellSeparated(A, B)) {
        visit(true, a, b);
        return;
    }
    if (leafA && leafB) {
        visit(false, a, b);
        return;
    }
    if (leafA || (!leafB && B.half > A.half)) {
        for (std::uint32_t c = B.firstChild; c < B.firstChild + B.childCount; ++c)
            interact(a, c, visit);
    } else {
        for (std::uint32_t c = A.firstChild; c < A.firstChild + A.childCount; ++c)
            interact(c, b, visit);
    }
}

void Multipole::evaluate(std::span<double> fx, std::span<double> fy, ThreadPool& pool) {
    const unsigned P = terms_ + 1;
    const std::size_t cellCount = cells_.size();
    local_.assign(cellCount * P, Complex{0, 0});

    // Multipole to local: each target cell sums its far sources in list order.
    // With u_j = b_j / D^(j + 1) for the offset D between the centres, the local coefficients
    // are a_l += (-1 / D)^l sum_j C(j + l, l) u_j.
    pool.forEachChunk(cellCount, kCellGrain, [&](std::size_t, std::size_t begin, std::size_t end) {
        Complex u[kMaxCoefficients];
        for (std::size_t t = begin; t < end; ++t) {
            const Cell& target = cells_[t];
            Complex* a = &local_[t * P];
            for (std::uint32_t k = farOffsets_[t]; k < farOffsets_[t + 1]; ++k) {
                const std::uint32_t s = farSources_[k];
                const Cell& source = cells_[s];
                const Complex* b = &multipole_[s * P];
                const Complex inv = inverse(Complex{target.cx - source.cx, target.cy - source.cy});
                Complex power = inv;
                for (unsigned j = 0; j < P; ++j) {
                    u[j] = b[j] * power;
                    power = power * inv;
                }
                const Complex step{-inv.re, -inv.im};
                Complex shift{1, 0};
                for (unsigned l = 0; l < P; ++l) {
                    const double* row = &m2lBinomial_[l * P];
                    Complex sum{0, 0};
                    for (unsigned j = 0; j < P; ++j)
                        sum += row[j] * u[j];
                    a[l] += sum * shift;
                    shift = shift * step;
                }
            }
        }
    });

    // Local expansions go down the tree, parents before children.
    std::vector<Complex> power(P);
    for (std::size_t c = 0; c < cellCount; ++c) {
        const Cell& cell = cells_[c];
        const Complex* a = &local_[c * P];
        for (std::uint32_t ch = cell.firstChild; ch < cell.firstChild + cell.childCount; ++ch) {
            const Cell& child = cells_[ch];
            const Complex s{child.cx - cell.cx, child.cy - cell.cy};
            power[0] = {1, 0};
            for (unsigned k = 1; k < P; ++k)
                power[k] = power[k - 1] * s;
            Complex* ac = &local_[ch * P];
            for (unsigned m = 0; m < P; ++m) {
                Complex sum{0, 0};
                for (unsigned l = m; l < P; ++l)
                    sum += binomial_[l * binomialStride_ + m] * (a[l] * power[l - m]);
                ac[m] += sum;
            }
        }
    }

    // At the leaves: the local expansion at each point, plus the direct sums of near leaves,
    // summed for one leaf at a time and then put in the points' places.
    pool.forEachChunk(
        leaves_.size(), kLeafGrain, [&](std::size_t, std::size_t begin, std::size_t end) {
            std::vector<double> leafX, leafY;
            for (std::size_t k = begin; k < end; ++k) {
                const std::uint32_t c = leaves_[k];
                const Cell& leaf = cells_[c];
                const Complex* a = &local_[c * P];
                leafX.resize(leaf.end - leaf.begin);
                leafY.resize(leaf.end - leaf.begin);
                for (std::uint32_t i = leaf.begin; i < leaf.end; ++i) {
                    const Complex w{px_[i] - leaf.cx, py_[i] - leaf.cy};
                    Complex f = a[P - 1];
                    for (unsigned l = P - 1; l-- > 0;)
                        f = f * w + a[l];
                    leafX[i - leaf.begin] = f.re;
                    leafY[i - leaf.begin] = -f.im;
                }
                for (std::uint32_t j = nearOffsets_[c]; j < nearOffsets_[c + 1]; ++j) {
                    const Cell& source = cells_[nearSources_[j]];
                    directSum(px_, py_, pq_.empty() ? nullptr : pq_.data(), leafX.data(),
                              leafY.data(), leaf.begin, leaf.end, source.begin, source.end,
                              softening_);
                }
                for (std::uint32_t i = leaf.begin; i < leaf.end; ++i) {
                    fx[order_[i]] = leafX[i - leaf.begin];
                    fy[order_[i]] = leafY[i - leaf.begin];
                }
            }
        });
}

} // namespace fm3::detail
