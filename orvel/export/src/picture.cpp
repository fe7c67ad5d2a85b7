// Scaling a layout to the page and sizing the nodes.
#include "picture.h"

#include <orvel/properties.h>

#include <algorithm>
#include <cmath>

namespace orv::output {
namespace {

// The longest typical edge of the picture, in pixels: small graphs are not blown up to the
// whole page width.
constexpr double kMaxEdgePixels = 180;
// The distance between neighbours of the grid that stands in for a missing layout, in pixels.
constexpr double kGridPixels = 110;
// The page may be at most this many times as high as wide.
constexpr double kMaxAspect = 1.3;

// Works on its own copy, as nth_element reorders it. An even count gives the upper middle value:
// {1, 2, 3, 4} picks index 2, so 3. Empty input gives 0, which makePicture takes as no typical
// length.
double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    const auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

Picture makePicture(const Graph& graph, double pageWidth) {
    Picture picture;
    picture.indexOf.assign(graph.maxNodeId(), 0);
    for (node n : graph.nodes()) {
        picture.indexOf[n.id] = static_cast<unsigned>(picture.nodes.size());
        picture.nodes.push_back(n);
    }
    const std::size_t count = picture.nodes.size();
    picture.x.resize(count);
    picture.y.resize(count);
    picture.radius.resize(count);
    if (count == 0)
        return picture;

    if (const auto* layout = graph.findLocalProperty<LayoutProperty>("viewLayout")) {
        // Positions count as a layout only if some node differs from the first one. Otherwise
        // laidOut stays false and the grid below overwrites x and y.
        const Coord first = layout->getNodeValue(picture.nodes.front());
        for (std::size_t i = 0; i < count; ++i) {
            const Coord& c = layout->getNodeValue(picture.nodes[i]);
            picture.x[i] = c.x;
            picture.y[i] = -c.y;
            picture.laidOut = picture.laidOut || c.x != first.x || c.y != first.y;
        }
    }
    if (!picture.laidOut) {
        // A nearly square grid filled row by row: 10 nodes give 4 columns, so node 5 stands at (1,
        // 1).
        const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(double(count))));
        for (std::size_t i = 0; i < count; ++i) {
            picture.x[i] = double(i % columns);
            picture.y[i] = double(i / columns);
        }
    }

    const auto [minXAt, maxXAt] = std::minmax_element(picture.x.begin(), picture.x.end());
    const auto [minYAt, maxYAt] = std::minmax_element(picture.y.begin(), picture.y.end());
    // Taken by value, because the scaling loop below overwrites the elements these iterators point
    // to.
    const double minX = *minXAt, minY = *minYAt;
    const double spanX = *maxXAt - minX, spanY = *maxYAt - minY;

    // The typical distance between neighbours, in layout units.
    std::vector<double> lengths;
    if (picture.laidOut) {
        lengths.reserve(graph.numberOfEdges());
        for (edge e : graph.edges()) {
            const unsigned s = picture.indexOf[graph.source(e).id];
            const unsigned t = picture.indexOf[graph.target(e).id];
            const double length =
                std::hypot(picture.x[s] - picture.x[t], picture.y[s] - picture.y[t]);
            // Self-loops and edges between nodes at one position have length 0 and would pull the
            // median down.
            if (length > 0)
                lengths.push_back(length);
        }
    }
    double typical = median(std::move(lengths));
    // With no usable edge, the spacing of nodes spread evenly over the bounding box is taken: 4
    // nodes on 400 by 100 units give 100. The 1e-9 keeps the product above zero when all nodes lie
    // on one line.
    if (typical <= 0)
        typical = picture.laidOut
                      ? std::sqrt(std::max(spanX, 1e-9) * std::max(spanY, 1e-9) / double(count))
                      : 1.0;
    if (!(typical > 0) || !std::isfinite(typical))
        typical = 1;

    const double content = pageWidth * 0.92;
    // The smallest limit wins. With a typical edge of 2 units the first is 90, but a span of 20
    // units on a 1000 pixel page allows only 920 / 20 = 46. A zero span sets no limit and is not
    // divided by.
    double scale = (picture.laidOut ? kMaxEdgePixels : kGridPixels) / typical;
    if (spanX > 0)
        scale = std::min(scale, content / spanX);
    if (spanY > 0)
        scale = std::min(scale, content * kMaxAspect / spanY);
    picture.scale = scale;

    for (std::size_t i = 0; i < count; ++i) {
        picture.x[i] = (picture.x[i] - minX) * scale;
        picture.y[i] = (picture.y[i] - minY) * scale;
    }

    // Starts at 1 so that a graph without edges does not divide by zero below.
    unsigned maxDegree = 1;
    for (node n : picture.nodes)
        maxDegree = std::max(maxDegree, graph.deg(n));
    picture.baseRadius = std::clamp(0.2 * typical * scale, 2.5, 16.0);
    for (std::size_t i = 0; i < count; ++i) {
        // The square root softens the growth: a quarter of the top degree gives weight 0.5 and
        // 1.05 times the base radius. The factor runs from 0.75 to 1.35.
        const double weight = std::sqrt(double(graph.deg(picture.nodes[i])) / maxDegree);
        picture.radius[i] = picture.baseRadius * (0.75 + 0.6 * weight);
    }
    return picture;
}

} // namespace orv::output
