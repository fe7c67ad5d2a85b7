// Shapes that a good drawing has and the force iterations alone did not always give: leaves
// spread around their hub, square grid corners, and a small social network drawn without a
// fold whatever the seed.
#include "fm3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Edges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Drawing = std::vector<fm3::Point>;

Edges gridEdges(std::uint32_t side) {
    Edges e;
    for (std::uint32_t r = 0; r < side; ++r)
        for (std::uint32_t c = 0; c < side; ++c) {
            if (c + 1 < side)
                e.emplace_back(r * side + c, r * side + c + 1);
            if (r + 1 < side)
                e.emplace_back(r * side + c, (r + 1) * side + c);
        }
    return e;
}

Drawing draw(std::uint32_t nodes, const Edges& edges, std::uint64_t seed = 1) {
    fm3::Options options;
    options.seed = seed;
    return fm3::layout({nodes, edges, {}, {}}, options).positions;
}

/// The angle at `at` between the directions to `a` and to `b`, in degrees.
double angle(fm3::Point at, fm3::Point a, fm3::Point b) {
    const double ax = a.x - at.x, ay = a.y - at.y, bx = b.x - at.x, by = b.y - at.y;
    return std::abs(std::atan2(ax * by - ay * bx, ax * bx + ay * by)) * 180 / std::numbers::pi;
}

/// Nodes of a co-author network: `papers` papers of two to five authors each, drawn from
/// `authors` authors with a skew towards the first ones (the prolific), every paper joining
/// its authors pairwise. Deterministic.
Edges coauthors(std::uint32_t authors, std::uint32_t papers) {
    Edges e;
    std::uint64_t state = 12345;
    auto next = [&](std::uint32_t below) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>((state >> 33) % below);
    };
    for (std::uint32_t p = 0; p < papers; ++p) {
        std::vector<std::uint32_t> team;
        const std::uint32_t size = 2 + next(4);
        while (team.size() < size) {
            // The minimum of two draws: low numbers are more frequent.
            const std::uint32_t a = std::min(next(authors), next(authors));
            if (std::find(team.begin(), team.end(), a) == team.end())
                team.push_back(a);
        }
        for (std::size_t i = 0; i < team.size(); ++i)
            for (std::size_t j = i + 1; j < team.size(); ++j)
                e.emplace_back(team[i], team[j]);
    }
    return e;
}

// A hub with many co-authors who wrote with nobody else, in a larger network: they spread
// around it at varied distances rather than lining up on one arc or one circle. Small graphs
// and large ones (the sparse stress model: the grid of side 30 and the 2,000 co-authors) are
// drawn by different paths.
TEST(LayoutShape, SatellitesSpreadAroundTheirHub) {
    struct Case {
        std::string name;
        std::uint32_t nodes;
        Edges edges;
        std::uint32_t hub;
    };
    std::vector<Case> cases;
    for (const std::uint32_t side : {6u, 30u}) {
        // A grid, the hub joined to its corners and centre.
        Case c{"grid side " + std::to_string(side), side * side + 1, gridEdges(side), side * side};
        for (std::uint32_t g : {0u, side - 1, side * (side - 1), side * side / 2 + side / 2})
            c.edges.emplace_back(c.hub, g);
        cases.push_back(std::move(c));
    }
    for (const std::uint32_t authors : {200u, 2000u})
        cases.push_back({std::to_string(authors) + " co-authors", authors,
                         coauthors(authors, authors * 3 / 2), 0});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t satellites = 29, first = c.nodes;
        for (std::uint32_t s = 0; s < satellites; ++s)
            c.edges.emplace_back(c.hub, first + s);
        const Drawing d = draw(first + satellites, c.edges);

        std::vector<double> angles;
        double nearest = INFINITY, farthest = 0, sum = 0, squares = 0;
        for (std::uint32_t s = first; s < first + satellites; ++s) {
            angles.push_back(std::atan2(d[s].y - d[c.hub].y, d[s].x - d[c.hub].x));
            const double r = std::hypot(d[s].x - d[c.hub].x, d[s].y - d[c.hub].y);
            nearest = std::min(nearest, r);
            farthest = std::max(farthest, r);
            sum += r;
            squares += r * r;
        }
        std::sort(angles.begin(), angles.end());
        double widestGap = angles.front() + 2 * std::numbers::pi - angles.back();
        for (std::size_t i = 1; i < angles.size(); ++i)
            widestGap = std::max(widestGap, angles[i] - angles[i - 1]);
        // They span at least a third of the turn; on one arc of 32 degrees the widest gap
        // would be 328 degrees.
        EXPECT_LT(widestGap * 180 / std::numbers::pi, 240.0);
        // Beside the hub: within two unit edge lengths (10 each).
        EXPECT_LT(farthest, 20.0);
        EXPECT_GT(nearest, 0.5);
        // Not on one circle either: their distances from the hub vary by at least a tenth
        // (standard deviation over mean; graph-tool's sfdp: 0.13 to 0.34 on TUGboat's
        // co-author graph). One circle around the hub reads as an arc at any zoom.
        const double mean = sum / satellites;
        EXPECT_GT(std::sqrt(squares / satellites - mean * mean) / mean, 0.1);
    }
}

// The corners of a square grid are drawn near right angles, not pinched into spikes.
TEST(LayoutShape, GridCornersAreNotPinched) {
    // All pairs are majorised up to a few hundred nodes, the sparse model beyond: sides from
    // 12 to 100 take both paths.
    for (const std::uint32_t side : {12u, 20u, 30u, 40u, 60u, 100u}) {
        SCOPED_TRACE("grid side " + std::to_string(side));
        const Drawing d = draw(side * side, gridEdges(side));
        const std::uint32_t last = side - 1;
        // Each corner with its two neighbours along the sides.
        const std::uint32_t corners[4][3] = {{0, 1, side},
                                             {last, last - 1, last + side},
                                             {side * last, side * last + 1, side * (last - 1)},
                                             {side * side - 1, side * side - 2, side * last - 1}};
        for (const auto& [c, a, b] : corners)
            EXPECT_GE(angle(d[c], d[a], d[b]), 80.0) << "corner " << c;
    }
}

// The marriages of Renaissance Florentine families (15 families, 20 marriages), a planar graph
// that a fold (part of the drawing turned over onto the rest) shows as crossing edges: drawn
// without one for each of ten seeds.
TEST(LayoutShape, FlorentineFamiliesDrawnWithoutAFold) {
    // 0 Acciaiuoli, 1 Medici, 2 Castellani, 3 Peruzzi, 4 Strozzi, 5 Barbadori, 6 Ridolfi,
    // 7 Tornabuoni, 8 Albizzi, 9 Salviati, 10 Pazzi, 11 Bischeri, 12 Guadagni, 13 Ginori,
    // 14 Lamberteschi.
    const Edges marriages = {{0, 1},  {1, 5},  {1, 6},  {1, 7},  {1, 8},   {1, 9},  {2, 3},
                             {2, 4},  {2, 5},  {3, 4},  {3, 11}, {4, 6},   {4, 11}, {6, 7},
                             {7, 12}, {8, 13}, {8, 12}, {9, 10}, {11, 12}, {12, 14}};
    auto cross = [](fm3::Point a, fm3::Point b, fm3::Point c, fm3::Point d) {
        auto side = [](fm3::Point p, fm3::Point q, fm3::Point r) {
            return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        };
        return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
    };
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        const Drawing d = draw(15, marriages, seed);
        int crossings = 0;
        for (std::size_t i = 0; i < marriages.size(); ++i)
            for (std::size_t j = i + 1; j < marriages.size(); ++j) {
                const auto [a, b] = marriages[i];
                const auto [c, e] = marriages[j];
                if (a != c && a != e && b != c && b != e)
                    crossings += cross(d[a], d[b], d[c], d[e]);
            }
        EXPECT_EQ(crossings, 0) << "seed " << seed;
    }
}

} // namespace
