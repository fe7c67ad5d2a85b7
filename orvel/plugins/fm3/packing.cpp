// Component packing: rotation to the smallest bounding box, then best-fit placement of the
// boxes into rows, where boxes lower than their row are stacked in columns.
#include "packing.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>
#include <vector>

namespace fm3::detail {

namespace {

/// The number of angles in [0, pi/2) tried for each component.
constexpr int kRotationSteps = 10;
/// Stacks in a row that a box is tried in before it opens a new one.
constexpr int kStackCandidates = 64;

struct Pt {
    double x, y;
};

double cross(Pt o, Pt a, Pt b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

/// The convex hull (Andrew's monotone chain); for fewer than three points, the points.
std::vector<Pt> convexHull(std::vector<Pt> p) {
    if (p.size() < 3)
        return p;
    std::sort(p.begin(), p.end(),
              [](Pt a, Pt b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Pt> hull(2 * p.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    for (std::size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    hull.resize(k - 1);
    return hull;
}

struct Box {
    double w, h;
    std::uint32_t component;
    double x = 0, y = 0; // placed corner
};

struct Placement {
    double width = 0, height = 0;
};

/// Places the boxes (sorted tallest first) into rows of width `rowWidth`. A box goes on top of
/// the narrowest stack of an existing row that it fits on (width and remaining height), else
/// starts a stack in the row whose remaining width fits it best, else opens a new row.
Placement placeInRows(std::vector<Box>& boxes, double rowWidth) {
    struct Row {
        double y, height, used;
    };
    struct Stack {
        std::uint32_t row;
        double x, width, filled;
    };
    std::vector<Row> rows;
    std::vector<Stack> stacks;
    std::multimap<double, std::uint32_t> rowsByRoom;    // remaining width -> row
    std::multimap<double, std::uint32_t> stacksByWidth; // width -> stack with room above
    const double lowest = boxes.empty() ? 0 : boxes.back().h;
    Placement result;
    for (Box& box : boxes) {
        bool done = false;
        int tried = 0;
        for (auto it = stacksByWidth.lower_bound(box.w);
             it != stacksByWidth.end() && tried < kStackCandidates; ++tried) {
            Stack& stack = stacks[it->second];
            const Row& row = rows[stack.row];
            if (row.height - stack.filled >= box.h) {
                box.x = stack.x;
                box.y = row.y + stack.filled;
                stack.filled += box.h;
                if (row.height - stack.filled < lowest)
                    stacksByWidth.erase(it);
                done = true;
                break;
            }
            ++it;
        }
        if (!done) {
            std::uint32_t r;
            auto it = rowsByRoom.lower_bound(box.w);
            if (it != rowsByRoom.end()) {
                r = it->second;
                rowsByRoom.erase(it);
            } else {
                r = static_cast<std::uint32_t>(rows.size());
                rows.push_back(Row{result.height, box.h, 0});
                result.height += box.h;
            }
            Row& row = rows[r];
            box.x = row.used;
            box.y = row.y;
            stacks.push_back(Stack{r, row.used, box.w, box.h});
            if (row.height - box.h >= lowest)
                stacksByWidth.emplace(box.w, static_cast<std::uint32_t>(stacks.size() - 1));
            row.used += box.w;
            result.width = std::max(result.width, row.used);
            rowsByRoom.emplace(rowWidth - row.used, r);
        }
    }
    return result;
}

} // namespace

void packComponents(std::span<const std::uint32_t> offsets, std::span<const std::uint32_t> nodes,
                    std::span<const double> radius, double gap, double pageRatio,
                    std::span<double> x, std::span<double> y) {
    const std::size_t count = offsets.size() - 1;
    std::vector<Box> boxes(count);
    double area = 0, widest = 0;
    for (std::uint32_t c = 0; c < count; ++c) {
        const auto members = nodes.subspan(offsets[c], offsets[c + 1] - offsets[c]);
        double margin = 0;
        std::vector<Pt> points;
        points.reserve(members.size());
        for (std::uint32_t v : members) {
            points.push_back(Pt{x[v], y[v]});
            if (!radius.empty())
                margin = std::max(margin, radius[v]);
        }
        const std::vector<Pt> hull = convexHull(std::move(points));

        // The angle of the smallest bounding box, the first one on ties.
        double bestAngle = 0, bestArea = 0;
        for (int k = 0; k < kRotationSteps; ++k) {
            const double angle = k * (std::numbers::pi / 2) / kRotationSteps;
            const double c0 = std::cos(angle), s0 = std::sin(angle);
            double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
            for (Pt p : hull) {
                const double rx = c0 * p.x - s0 * p.y, ry = s0 * p.x + c0 * p.y;
                x0 = std::min(x0, rx), x1 = std::max(x1, rx);
                y0 = std::min(y0, ry), y1 = std::max(y1, ry);
            }
            const double a = (x1 - x0 + 2 * margin + gap) * (y1 - y0 + 2 * margin + gap);
            if (k == 0 || a < bestArea) {
                bestArea = a;
                bestAngle = angle;
            }
        }
        const double c0 = std::cos(bestAngle), s0 = std::sin(bestAngle);
        double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
        for (std::uint32_t v : members) {
            const double rx = c0 * x[v] - s0 * y[v], ry = s0 * x[v] + c0 * y[v];
            x[v] = rx, y[v] = ry;
            x0 = std::min(x0, rx), x1 = std::max(x1, rx);
            y0 = std::min(y0, ry), y1 = std::max(y1, ry);
        }
        // Lying wide: rows then waste less height. A turn by 90 degrees maps (x, y) to (-y, x).
        if (y1 - y0 > x1 - x0) {
            for (std::uint32_t v : members) {
                const double rx = -y[v];
                y[v] = x[v];
                x[v] = rx;
            }
            const double nx0 = -y1, nx1 = -y0;
            y0 = x0, y1 = x1, x0 = nx0, x1 = nx1;
        }
        // Move to a corner at the origin, with margin and half the gap around it.
        const double shiftX = margin + gap / 2 - x0, shiftY = margin + gap / 2 - y0;
        for (std::uint32_t v : members) {
            x[v] += shiftX;
            y[v] += shiftY;
        }
        boxes[c] = Box{x1 - x0 + 2 * margin + gap, y1 - y0 + 2 * margin + gap, c};
        area += boxes[c].w * boxes[c].h;
        widest = std::max(widest, boxes[c].w);
    }

    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
        if (a.h != b.h)
            return a.h > b.h;
        if (a.w != b.w)
            return a.w > b.w;
        return a.component < b.component;
    });
    // Try a few row widths, steering the outcome towards the page ratio; keep the one whose
    // enclosing page-ratio rectangle is smallest.
    double rowWidth = std::max(widest, std::sqrt(area * pageRatio));
    std::vector<Box> best;
    double bestSide = INFINITY;
    for (int attempt = 0; attempt < 6; ++attempt) {
        std::vector<Box> trial = boxes;
        const Placement p = placeInRows(trial, rowWidth);
        const double side = std::max(p.width, p.height * pageRatio);
        if (side < bestSide) {
            bestSide = side;
            best = std::move(trial);
        }
        if (p.width <= 0 || p.height <= 0)
            break;
        const double next = std::max(widest, rowWidth * std::sqrt(p.height * pageRatio / p.width));
        if (std::abs(next - rowWidth) < 1e-3 * rowWidth)
            break;
        rowWidth = next;
    }
    for (const Box& box : best)
        for (std::uint32_t k = offsets[box.component]; k < offsets[box.component + 1]; ++k) {
            x[nodes[k]] += box.x;
            y[nodes[k]] += box.y;
        }
}

} // namespace fm3::detail
