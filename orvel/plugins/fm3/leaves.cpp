// Leaves beside their hub. A hub's edges to nodes that are not leaves cut the circle around it
// into sectors; its leaves go into the sectors in proportion to their sizes (largest
// remainders first), each sector's share at even angles inside it. Where a sector's leaves
// would stand closer together than kRoomyAngle on one circle, they are staggered over a ring
// of distances instead.
#include "leaves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fm3::detail {

namespace {

constexpr double kTurn = 2 * std::numbers::pi;
/// Leaves at least this angle apart have room on one circle around their hub.
constexpr double kRoomyAngle = kTurn / 8;
/// Crowded leaves go up to this share nearer to their hub or further from it than their
/// distance.
constexpr double kStagger = 0.35;
/// Leaves whose distances from their hub vary by less than this (standard deviation over
/// mean) lie on one circle.
constexpr double kOneCircle = 0.05;
/// The fractional part of the golden ratio: the k-th leaf's distance takes the fractional
/// part of k times it, so that leaves side by side get distances far apart.
constexpr double kGolden = 0.6180339887498949;

/// How far the distances of leaves `angle` apart are staggered, as a share of their distance:
/// nothing while they have room on one circle, kStagger once they are half as far apart.
double stagger(double angle) {
    return kStagger * std::clamp(kRoomyAngle / angle - 1, 0.0, 1.0);
}

/// True when the leaves of one hub, `r` their distances from it, lie on one circle.
bool onOneCircle(const std::vector<double>& r) {
    double sum = 0, squares = 0;
    for (double d : r)
        sum += d, squares += d * d;
    const double mean = sum / static_cast<double>(r.size());
    const double variance = std::max(squares / static_cast<double>(r.size()) - mean * mean, 0.0);
    return mean > 0 && std::sqrt(variance) < kOneCircle * mean;
}

} // namespace

void placeLeaves(const LevelGraph& g, std::vector<double>& x, std::vector<double>& y,
                 double fraction, std::size_t bunch) {
    const std::uint32_t n = g.nodeCount();
    if (n <= 2)
        return;
    std::vector<std::pair<double, std::uint32_t>> leaves; // (angle, edge index)
    std::vector<double> fixed, share, distance;
    std::vector<std::uint32_t> count;
    for (std::uint32_t hub = 0; hub < n; ++hub) {
        if (g.degree(hub) < 2)
            continue;
        leaves.clear();
        fixed.clear();
        for (std::uint32_t i = g.offsets[hub]; i < g.offsets[hub + 1]; ++i) {
            const std::uint32_t w = g.targets[i];
            const double angle = std::atan2(y[w] - y[hub], x[w] - x[hub]);
            if (g.degree(w) == 1)
                leaves.emplace_back(angle, i);
            else
                fixed.push_back(angle);
        }
        if (leaves.empty())
            continue;
        std::sort(leaves.begin(), leaves.end());
        if (bunch > 0 && leaves.size() < bunch)
            continue;
        if (bunch > 0) {
            double widestGap = leaves.front().first + kTurn - leaves.back().first;
            for (std::size_t i = 1; i < leaves.size(); ++i)
                widestGap = std::max(widestGap, leaves[i].first - leaves[i - 1].first);
            distance.clear();
            for (const auto& [angle, i] : leaves)
                distance.push_back(std::hypot(x[g.targets[i]] - x[hub], y[g.targets[i]] - y[hub]));
            if (kTurn - widestGap >= kTurn / 3 && !onOneCircle(distance))
                continue;
        }
        std::sort(fixed.begin(), fixed.end());
        // Sectors between consecutive fixed edges; the whole turn when there are none, from
        // the first leaf's angle so that a star keeps its orientation.
        const std::size_t sectors = std::max<std::size_t>(fixed.size(), 1);
        auto start = [&](std::size_t s) { return fixed.empty() ? leaves.front().first : fixed[s]; };
        auto size = [&](std::size_t s) {
            if (fixed.size() <= 1)
                return kTurn;
            return s + 1 < fixed.size() ? fixed[s + 1] - fixed[s] : fixed[0] + kTurn - fixed[s];
        };
        // Shares by largest remainders, ties to the earlier sector.
        count.assign(sectors, 0);
        share.assign(sectors, 0);
        std::size_t given = 0;
        for (std::size_t s = 0; s < sectors; ++s) {
            const double exact = static_cast<double>(leaves.size()) * size(s) / kTurn;
            count[s] = static_cast<std::uint32_t>(exact);
            share[s] = exact - count[s];
            given += count[s];
        }
        while (given < leaves.size()) {
            const auto s = static_cast<std::size_t>(std::max_element(share.begin(), share.end()) -
                                                    share.begin());
            ++count[s];
            share[s] = -1;
            ++given;
        }
        // Leaves in their angular order, beginning with the first sector's start (a star:
        // evenly around, the first leaf where it was).
        std::size_t first = 0;
        if (!fixed.empty())
            while (first < leaves.size() && leaves[first].first < fixed[0])
                ++first;
        std::size_t next = first;
        for (std::size_t s = 0; s < sectors; ++s) {
            const double apart = fixed.empty() ? size(s) / count[s] : size(s) / (count[s] + 1);
            const double spread = stagger(apart);
            for (std::uint32_t c = 0; c < count[s]; ++c) {
                const std::uint32_t i = leaves[next % leaves.size()].second;
                next++;
                const double angle = start(s) + apart * (fixed.empty() ? c : c + 1);
                const std::uint32_t leaf = g.targets[i];
                double r = fraction > 0 ? fraction * g.desired(i)
                                        : std::hypot(x[leaf] - x[hub], y[leaf] - y[hub]);
                const double golden = static_cast<double>(next) * kGolden;
                r *= 1 + spread * (2 * (golden - std::floor(golden)) - 1);
                x[leaf] = x[hub] + r * std::cos(angle);
                y[leaf] = y[hub] + r * std::sin(angle);
            }
        }
    }
}

} // namespace fm3::detail
