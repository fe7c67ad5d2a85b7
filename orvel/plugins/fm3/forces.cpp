// The force model and the step rule of the layout.
//
// Forces follow the published FM3 model, scaled by the square of the level's mean desired
// length L: a spring of magnitude L^2 log2(d / l) d^2 / l^3 along an edge of desired length l
// (it pushes the ends apart while d < l) and a repulsion of L^2 / d between all pairs.
#include "forces.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace fm3::detail {

namespace {

/// Levels with fewer nodes sum the repulsion exactly.
constexpr std::uint32_t kExactBelow = 175;
/// Chunk size of the parallel node loops.
constexpr std::size_t kNodeGrain = 1024;
/// The step bound: between these multiples of the previous step, by the angle between the new
/// force and the previous move (opposite: smallest, same direction: largest).
constexpr double kDampedStep = 0.33;
constexpr double kFreeStep = 2.0;
/// The bound of a node's step while it has no previous one, in mean desired edge lengths.
constexpr double kFirstStep = 1.0;

/// log2(r) for r > 0 to about 1e-6, without branches: the exponent plus a series in
/// t = (m - 1) / (m + 1) for the mantissa m in [1, 2). Finite for r = 0.
inline double fastLog2(double r) {
    const auto bits = std::bit_cast<std::uint64_t>(r);
    const auto exponent = static_cast<double>(static_cast<int>((bits >> 52) & 0x7ff) - 1023);
    const double m = std::bit_cast<double>((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
    const double t = (m - 1) / (m + 1), t2 = t * t;
    constexpr double k = 2 / std::numbers::ln2;
    return exponent + k * t * (1 + t2 * (1.0 / 3 + t2 * (1.0 / 5 + t2 * (1.0 / 7 + t2 / 9))));
}

} // namespace

ForceLayout::ForceLayout(unsigned multipoleTerms, ThreadPool& pool)
    : multipole_(multipoleTerms), pool_(pool) {}

void ForceLayout::release() {
    multipole_.release();
    giveBack(fx_, fy_, stepX_, stepY_, partial_);
    giveBack(xy_);
}

void ForceLayout::repulsion(const LevelGraph& g, const std::vector<double>& x,
                            const std::vector<double>& y) {
    // Every node repels with unit charge, whatever its mass: the desired edge lengths of coarse
    // levels already grow with the size of the systems they join, and charging by mass gave
    // worse drawings of trees and co-author graphs.
    if (g.nodeCount() < kExactBelow)
        exactRepulsion(x, y, {}, fx_, fy_);
    else
        multipole_.repulsion(x, y, {}, fx_, fy_, pool_, &xy_); // xy_ is filled after it
}

unsigned ForceLayout::run(const LevelGraph& g, std::vector<double>& x, std::vector<double>& y,
                          const ForceSettings& settings,
                          const std::function<bool()>& afterIteration) {
    const std::uint32_t n = g.nodeCount();
    if (n < 2)
        return 0;
    const double L = g.edgeCount() > 0 ? g.meanEdgeLength() : 1.0;
    const double repulsionScale = L * L;
    const double springScale = L * L;
    fx_.resize(n);
    fy_.resize(n);
    stepX_.assign(n, 0.0);
    stepY_.assign(n, 0.0);
    xy_.resize(2 * std::size_t{n});
    const std::size_t chunks = ThreadPool::chunkCount(n, kNodeGrain);
    partial_.resize(chunks);
    // The desired length of entry i is its length times pull[multiplicity[i]] where parallel
    // edges were merged (LevelGraph::desired()); its inverse is taken in the loop below
    // instead of being kept for every entry. Where every edge has one length the inverse
    // depends on the count of parallel edges only: it is looked up, by count (0 without
    // counts), in `inverse`.
    const bool plain = g.multiplicity.empty(), uniform = g.lengths.empty();
    std::array<double, kMostParallel + 1> pull{}, inverse{};
    if (!plain)
        for (std::uint32_t k = 0; k <= kMostParallel; ++k)
            pull[k] = pullOf(k);
    if (uniform)
        for (std::uint32_t k = 0; k <= kMostParallel; ++k)
            inverse[k] = 1 / (plain ? g.unitLength : g.unitLength * pull[k]);

    unsigned done = 0;
    while (done < settings.iterations) {
        repulsion(g, x, y);
        // Neighbours are read from one interleaved copy: one cache line per neighbour.
        for (std::uint32_t v = 0; v < n; ++v) {
            xy_[2 * v] = x[v];
            xy_[2 * v + 1] = y[v];
        }

        const auto [minX, maxX] = std::minmax_element(x.begin(), x.end());
        const auto [minY, maxY] = std::minmax_element(y.begin(), y.end());
        // No node moves more than a fifth of the drawing's side in one step, nor more than an
        // edge while it has no previous step: the positions come from a coarser level or at
        // random and must not be thrown about before steps have a history.
        const double maxStep = std::max(*maxX - *minX, *maxY - *minY) / 5;
        const double firstStep = kFirstStep * L;

        // Forces, each node's spring stiffness (the largest rate of change of its springs'
        // forces, summed over its edges: along an edge f'(d), across it f(d) / d), and its
        // step. Neighbours are read from the copy of the positions made above, so a node moves
        // as soon as its force is known.
        //
        // The step: stepFactor times the force, as published, but never beyond the point where
        // the node's springs would balance the force (force / stiffness). That bound keeps hubs
        // and stiff grid cores from overshooting into zig-zags, which the angle damping below
        // would otherwise freeze in; soft nodes such as leaves keep the published step.
        auto move = [&](std::size_t v, double fx, double fy, double stiffness) {
            const double force = std::sqrt(fx * fx + fy * fy);
            if (!(force > 0) || !std::isfinite(force)) {
                stepX_[v] = stepY_[v] = 0;
                return;
            }
            double step = std::min(settings.stepFactor * force, maxStep);
            if (stiffness > 0)
                step = std::min(step, force / stiffness);
            const double previous = std::sqrt(stepX_[v] * stepX_[v] + stepY_[v] * stepY_[v]);
            if (previous > 0) {
                const double cosine = (fx * stepX_[v] + fy * stepY_[v]) / (force * previous);
                const double bound = kDampedStep + (kFreeStep - kDampedStep) * (1 + cosine) / 2;
                step = std::min(step, bound * previous);
            } else {
                step = std::min(step, firstStep);
            }
            stepX_[v] = step * fx / force;
            stepY_[v] = step * fy / force;
            x[v] += stepX_[v];
            y[v] += stepY_[v];
        };
        // The loop is made once for each way of finding an entry's inverse desired length.
        auto springs = [&](auto inverseOf) {
            pool_.forEachChunk(
                n, kNodeGrain, [&](std::size_t chunk, std::size_t begin, std::size_t end) {
                    double forceSum = 0;
                    for (std::size_t v = begin; v < end; ++v) {
                        double fx = repulsionScale * fx_[v], fy = repulsionScale * fy_[v];
                        double stiffness = 0;
                        const double vx = x[v], vy = y[v];
                        for (std::uint32_t i = g.offsets[v]; i < g.offsets[v + 1]; ++i) {
                            const std::uint32_t w = g.targets[i];
                            const double dx = xy_[2 * w] - vx, dy = xy_[2 * w + 1] - vy;
                            const double d2 = dx * dx + dy * dy;
                            // f(d) = log2(d / l) d^2 / l^3 along the unit vector (dx, dy) / d, so
                            // the force is s (dx, dy) with s = q log2(d / l), q = d / l^3; zero for
                            // coinciding ends (fastLog2(0) is finite). f'(d) = q (2 log2(d / l) +
                            // 1 / ln 2).
                            const double il = inverseOf(i);
                            const double q = springScale * std::sqrt(d2) * il * il * il;
                            const double lg = fastLog2(d2 * il * il); // 2 log2(d / l)
                            const double s = 0.5 * q * lg;
                            fx += s * dx;
                            fy += s * dy;
                            stiffness +=
                                std::max(std::abs(q * (lg + 1 / std::numbers::ln2)), std::abs(s));
                        }
                        forceSum += std::sqrt(fx * fx + fy * fy);
                        move(v, fx, fy, stiffness);
                    }
                    partial_[chunk] = forceSum;
                });
        };
        if (uniform && plain)
            springs([&](std::uint32_t) { return inverse[0]; });
        else if (uniform)
            springs([&](std::uint32_t i) { return inverse[g.multiplicity[i]]; });
        else if (plain)
            springs([&](std::uint32_t i) { return 1 / g.lengths[i]; });
        else
            springs([&](std::uint32_t i) { return 1 / (g.lengths[i] * pull[g.multiplicity[i]]); });

        double forceSum = 0;
        for (double p : partial_)
            forceSum += p;
        ++done;
        if (forceSum / n < settings.settledForce * L)
            break;
        if (!afterIteration())
            break;
    }
    return done;
}

} // namespace fm3::detail
