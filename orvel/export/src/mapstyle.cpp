// The map rules: weights, sizes, colours, edges, labels and legend of a map of a graph.
#include "mapstyle.h"

#include "text.h"

#include <orvel/properties.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace orv::output {
namespace {

// One square pixel-cell of the page per drawn edge: 64 square pixels.
constexpr double kPixelsPerEdge = 64;
// The distance between neighbours of the grid that stands in for a missing layout, pixels.
constexpr double kGridPixels = 150;
// The narrowest map, pixels.
constexpr double kMinWidth = 480;
// The smallest label text, pixels.
constexpr double kSmallestText = 9.5;
// Nearest space between two labels, pixels.
constexpr double kLabelGap = 1;
// The most important and the most connected nodes whose labels are placed before the others.
constexpr std::size_t kFirstLabels = 10;

constexpr Color kPalette[kCommunityColors] = {
    {31, 119, 180},  {255, 127, 14}, {44, 160, 44},   {214, 39, 40},
    {148, 103, 189}, {140, 86, 75},  {227, 119, 194}, {188, 189, 34},
    {23, 190, 207},  {57, 59, 121},  {247, 182, 210}, {152, 223, 138},
};

// Stops of the year palette, from the oldest to the most recent (viridis-like).
constexpr Color kYearStops[] = {
    {68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37},
};

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Boxes on a uniform grid of cells, to find overlaps without comparing every pair.
class BoxIndex {
public:
    explicit BoxIndex(double cell) : cell_(cell) {}
    void add(const LabelBox& box, std::size_t owner) {
        forCells(box, [&](long long key) { cells_[key].push_back(boxes_.size()); });
        boxes_.push_back({box, owner});
    }
    /// Whether `box` overlaps a box of another owner than `ignored`.
    bool overlaps(const LabelBox& box, std::size_t ignored) const {
        bool found = false;
        forCells(box, [&](long long key) {
            const auto it = cells_.find(key);
            if (found || it == cells_.end())
                return;
            for (std::size_t i : it->second)
                if (boxes_[i].second != ignored && boxes_[i].first.overlaps(box)) {
                    found = true;
                    return;
                }
        });
        return found;
    }

    /// The sum of `cost(owner)` over the boxes of other owners than `ignored` that `box`
    /// overlaps, each once; the sum stops growing once it reaches `limit`.
    template <class C>
    double overlapCost(const LabelBox& box, std::size_t ignored, C cost, double limit) const {
        double sum = 0;
        forCells(box, [&](long long key) {
            const auto it = cells_.find(key);
            if (sum >= limit || it == cells_.end())
                return;
            for (std::size_t i : it->second) {
                const LabelBox& b = boxes_[i].first;
                // A box in several cells counts in the one holding the overlap's corner.
                if (boxes_[i].second == ignored || !b.overlaps(box) ||
                    cellKey(std::max(b.x0, box.x0), std::max(b.y0, box.y0)) != key)
                    continue;
                sum += cost(boxes_[i].second);
                if (sum >= limit)
                    return;
            }
        });
        return sum;
    }

    /// The owners (other than `ignored`) of the boxes that `box` overlaps, each once, sorted.
    const std::vector<std::size_t>& overlapping(const LabelBox& box, std::size_t ignored) {
        found_.clear();
        forCells(box, [&](long long key) {
            if (const auto it = cells_.find(key); it != cells_.end())
                for (std::size_t i : it->second)
                    if (boxes_[i].second != ignored && boxes_[i].first.overlaps(box))
                        found_.push_back(boxes_[i].second);
        });
        std::sort(found_.begin(), found_.end());
        found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
        return found_;
    }

private:
    long long cell(double v) const { return static_cast<long long>(std::floor(v / cell_)); }
    long long cellKey(double x, double y) const { return cell(x) * 1000003LL + cell(y); }
    template <class F> void forCells(const LabelBox& b, F f) const {
        for (long long i = cell(b.x0); i <= cell(b.x1); ++i)
            for (long long j = cell(b.y0); j <= cell(b.y1); ++j)
                f(i * 1000003LL + j);
    }
    double cell_;
    std::unordered_map<long long, std::vector<std::size_t>> cells_;
    std::vector<std::pair<LabelBox, std::size_t>> boxes_;
    std::vector<std::size_t> found_;
};

// The width of one character in DejaVu Sans, in ems, rounded up by class.
double characterWidth(char32_t c) {
    if (c == ' ')
        return 0.33;
    if (c < 0x80) {
        const char a = static_cast<char>(c);
        if (std::string_view("ijl.,:;'|!`").find(a) != std::string_view::npos)
            return 0.33;
        if (std::string_view("frtIJ()[]{}-\"/\\").find(a) != std::string_view::npos)
            return 0.46;
        if (std::string_view("mwMW%@").find(a) != std::string_view::npos)
            return 1.0;
        if (a >= 'A' && a <= 'Z')
            return 0.79;
        return 0.65;
    }
    if (c >= 0x2E80)
        return 1.0; // CJK and other full-width text
    return 0.8;
}

// The code points of `utf8` (invalid bytes count as one character each).
template <class F> void forCodePoints(const std::string& utf8, F f) {
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int length = b < 0x80 ? 1 : b >> 5 == 6 ? 2 : b >> 4 == 14 ? 3 : b >> 3 == 30 ? 4 : 1;
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        f(c);
        i += static_cast<std::size_t>(length);
    }
}

// Where a label stands against its node: below, above, right, left, then beside the corners,
// then below or above with its start or its end under the node's centre.
enum class Side {
    Below,
    Above,
    Right,
    Left,
    BelowRight,
    AboveRight,
    BelowLeft,
    AboveLeft,
    BelowStart,
    BelowEnd,
    AboveStart,
    AboveEnd
};
constexpr Side kSides[] = {Side::Below,      Side::Above,      Side::Right,      Side::Left,
                           Side::BelowRight, Side::AboveRight, Side::BelowLeft,  Side::AboveLeft,
                           Side::BelowStart, Side::BelowEnd,   Side::AboveStart, Side::AboveEnd};

// The label of node i beside its node at `side`, `away` pixels further from it than nearest.
MapLabel labelAt(std::size_t i, const MapNode& n, const std::string& text, double size,
                 double width, Side side, double away = 0) {
    const double height = 1.17 * size;
    const double gap = 0.2 * size + 1 + away;
    // Beside a corner the label may come closer to the centre than beside a side.
    const double diagonal = 0.72 * n.radius + gap;
    double x0 = n.x - width / 2, y0 = n.y - height / 2;
    switch (side) {
    case Side::Below:
        y0 = n.y + n.radius + gap;
        break;
    case Side::Above:
        y0 = n.y - n.radius - gap - height;
        break;
    case Side::Right:
        x0 = n.x + n.radius + gap;
        break;
    case Side::Left:
        x0 = n.x - n.radius - gap - width;
        break;
    case Side::BelowRight:
        x0 = n.x + diagonal, y0 = n.y + diagonal;
        break;
    case Side::AboveRight:
        x0 = n.x + diagonal, y0 = n.y - diagonal - height;
        break;
    case Side::BelowLeft:
        x0 = n.x - diagonal - width, y0 = n.y + diagonal;
        break;
    case Side::AboveLeft:
        x0 = n.x - diagonal - width, y0 = n.y - diagonal - height;
        break;
    case Side::BelowStart:
        x0 = n.x - 0.5 * n.radius, y0 = n.y + n.radius + gap;
        break;
    case Side::BelowEnd:
        x0 = n.x + 0.5 * n.radius - width, y0 = n.y + n.radius + gap;
        break;
    case Side::AboveStart:
        x0 = n.x - 0.5 * n.radius, y0 = n.y - n.radius - gap - height;
        break;
    case Side::AboveEnd:
        x0 = n.x + 0.5 * n.radius - width, y0 = n.y - n.radius - gap - height;
        break;
    }
    const bool centred = side == Side::Below || side == Side::Above;
    const bool leftOfNode = x0 + width <= n.x;
    MapLabel l;
    l.node = i;
    l.text = text;
    l.x = centred ? n.x : leftOfNode ? x0 + width : x0;
    l.anchor = centred ? "middle" : leftOfNode ? "end" : "start";
    l.y = y0 + 0.93 * size;
    l.fontSize = size;
    l.box = {x0, y0, x0 + width, y0 + height};
    return l;
}

// The order labels are placed in: the kFirstLabels most important nodes interleaved with the
// kFirstLabels most connected (by degree, then creation order), each once, then the others by
// rank. A crowded core of many co-authors but few publications thus gets its labels before
// the lighter nodes around it take their places. `first` counts the interleaved ones.
struct LabelOrder {
    std::vector<std::size_t> order;
    std::size_t first = 0;
};

LabelOrder labelOrder(const Map& map) {
    const std::size_t first = std::min(kFirstLabels, map.byRank.size());
    std::vector<std::size_t> connected(map.nodes.size());
    for (std::size_t i = 0; i < connected.size(); ++i)
        connected[i] = i;
    std::partial_sort(connected.begin(), connected.begin() + static_cast<std::ptrdiff_t>(first),
                      connected.end(), [&](std::size_t a, std::size_t b) {
                          const unsigned x = map.nodes[a].degree, y = map.nodes[b].degree;
                          return x != y ? x > y : a < b;
                      });
    LabelOrder result;
    result.order.reserve(map.nodes.size());
    std::vector<bool> taken(map.nodes.size(), false);
    const auto take = [&](std::size_t i) {
        if (!taken[i]) {
            taken[i] = true;
            result.order.push_back(i);
        }
    };
    for (std::size_t k = 0; k < first; ++k) {
        take(map.byRank[k]);
        take(connected[k]);
    }
    result.first = result.order.size();
    for (std::size_t i : map.byRank)
        take(i);
    return result;
}

} // namespace

Color communityColor(int community) {
    if (community < 0 || static_cast<std::size_t>(community) >= kCommunityColors)
        return otherColor();
    return kPalette[community];
}
Color otherColor() {
    return {180, 180, 180};
}
Color neutralColor() {
    return {91, 112, 131};
}
Color memberColor() {
    return Color::Aquamarine;
}

Color yearColor(double t) {
    if (!(t >= 0))
        t = 0;
    t = std::min(t, 1.0);
    const double at = t * (std::size(kYearStops) - 1);
    const auto k = std::min<std::size_t>(static_cast<std::size_t>(at), std::size(kYearStops) - 2);
    const double f = at - double(k);
    const Color a = kYearStops[k], b = kYearStops[k + 1];
    const auto mix = [f](int x, int y) {
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * f));
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

std::string hexColor(Color c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

double labelSize(double radius, double maxRadius) {
    // Against at least a middling radius, so that a map of equal small nodes keeps small text.
    return kSmallestText + 9 * std::clamp(radius / std::max(maxRadius, 24.0), 0.0, 1.0);
}

double textWidth(const std::string& utf8, double fontSize) {
    double ems = 0;
    forCodePoints(utf8, [&](char32_t c) { ems += characterWidth(c); });
    return ems * fontSize;
}

std::vector<MapLabel> placeLabels(const Map& map, double width, double height,
                                  std::size_t maxLabels) {
    std::vector<MapLabel> labels;
    if (maxLabels == 0 || map.nodes.empty())
        return labels;
    double maxRadius = 0;
    for (const MapNode& n : map.nodes)
        maxRadius = std::max(maxRadius, n.radius);
    const double cell = std::max(24.0, 2 * maxRadius);
    BoxIndex nodes(cell), kept(cell);
    for (std::size_t i = 0; i < map.nodes.size(); ++i) {
        const MapNode& n = map.nodes[i];
        const double r = 0.9 * n.radius;
        nodes.add({n.x - r, n.y - r, n.x + r, n.y + r}, i);
    }
    const auto withGap = [](const LabelBox& b) {
        return LabelBox{b.x0 - kLabelGap, b.y0 - kLabelGap, b.x1 + kLabelGap, b.y1 + kLabelGap};
    };
    // Covering a node costs 1, covering one of those placed first much more: their labels are
    // the ones promised.
    const LabelOrder order = labelOrder(map);
    std::vector<std::size_t> rankInOrder(map.nodes.size());
    for (std::size_t k = 0; k < order.order.size(); ++k)
        rankInOrder[order.order[k]] = k;
    std::vector<double> coverCost(map.nodes.size(), 1);
    for (std::size_t k = 0; k < order.first; ++k)
        coverCost[order.order[k]] = 1000;
    const auto costOf = [&](std::size_t owner) { return coverCost[owner]; };
    // The places of the label of node i on the page, by size (its own, then smaller down to
    // the smallest text), each size's sides in order; f returns true to stop.
    double scale = 1; // of the text of the labels placed first
    const auto forEachPlace = [&](std::size_t i, auto f) {
        const MapNode& n = map.nodes[i];
        const double size = std::max(kSmallestText, labelSize(n.radius, maxRadius) *
                                                        (coverCost[i] > 1 ? scale : 1));
        const double sizes[] = {size, std::max(kSmallestText, 0.8 * size), kSmallestText};
        for (std::size_t t = 0; t < std::size(sizes); ++t) {
            if (t > 0 && sizes[t] >= sizes[t - 1])
                continue;
            const double textW = textWidth(n.label, sizes[t]);
            // The labels placed first may, in the smallest text, stand a line further out.
            const bool further = t + 1 == std::size(sizes) && coverCost[i] > 1;
            for (int ring = 0; ring < (further ? 2 : 1); ++ring)
                for (Side side : kSides) {
                    MapLabel l =
                        labelAt(i, n, n.label, sizes[t], textW, side, ring * 1.17 * sizes[t]);
                    const LabelBox& b = l.box;
                    if (b.x0 >= 0 && b.y0 >= 0 && b.x1 <= width && b.y1 <= height &&
                        f(t, std::move(l)))
                        return;
                }
        }
    };
    // At its size the place that covers the fewest other nodes (the first such), if one
    // overlaps no label; else the same at smaller sizes.
    const auto freePlaceOf = [&](std::size_t i) {
        std::optional<MapLabel> best;
        double bestCost = 0;
        std::size_t bestSize = 0;
        forEachPlace(i, [&](std::size_t t, MapLabel&& l) {
            if (best && t != bestSize)
                return true;
            if (kept.overlaps(withGap(l.box), SIZE_MAX))
                return false;
            const double c = nodes.overlapCost(l.box, i, costOf, best ? bestCost : INFINITY);
            if (!best || c < bestCost) {
                best = std::move(l);
                bestCost = c;
                bestSize = t;
            }
            return c == 0;
        });
        return best;
    };
    // Where one of the labels placed first finds no free place, a place blocked by one or two
    // labels of that kind is taken when the blocking labels can move to other free places.
    const auto rebuildKept = [&] {
        kept = BoxIndex(cell);
        for (const MapLabel& k : labels)
            kept.add(withGap(k.box), k.node);
    };
    const auto moveBlocker = [&](std::size_t i) {
        std::optional<MapLabel> placed;
        forEachPlace(i, [&](std::size_t, MapLabel&& l) {
            const LabelBox box = withGap(l.box);
            const std::vector<std::size_t> blockers = kept.overlapping(box, SIZE_MAX);
            if (blockers.empty() || blockers.size() > 3 ||
                std::any_of(blockers.begin(), blockers.end(),
                            [&](std::size_t j) { return coverCost[j] <= 1; }))
                return false;
            const std::vector<MapLabel> before = labels;
            // The others stay; the blockers move one after the other around the new label.
            std::erase_if(labels, [&](const MapLabel& k) {
                return std::find(blockers.begin(), blockers.end(), k.node) != blockers.end();
            });
            rebuildKept();
            kept.add(box, i);
            for (std::size_t j : blockers) {
                std::optional<MapLabel> moved = freePlaceOf(j);
                if (!moved) {
                    labels = before;
                    rebuildKept();
                    return false;
                }
                kept.add(withGap(moved->box), j);
                labels.push_back(std::move(*moved));
            }
            // Back in the order they were placed in.
            std::stable_sort(labels.begin(), labels.end(),
                             [&](const MapLabel& a, const MapLabel& b) {
                                 return rankInOrder[a.node] < rankInOrder[b.node];
                             });
            rebuildKept();
            placed = std::move(l);
            return true;
        });
        return placed;
    };
    std::vector<std::size_t> sequence = order.order, missed;
    const auto place = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && labels.size() < maxLabels; ++k) {
            const std::size_t i = sequence[k];
            if (map.nodes[i].label.empty())
                continue;
            std::optional<MapLabel> l = freePlaceOf(i);
            if (!l && k < order.first)
                l = moveBlocker(i);
            if (l) {
                kept.add(withGap(l->box), i);
                labels.push_back(std::move(*l));
            } else {
                missed.push_back(i);
            }
        }
    };
    const auto placeFirst = [&] {
        labels.clear();
        kept = BoxIndex(cell);
        missed.clear();
        place(0, order.first);
        return missed.size();
    };
    // The labels placed first in their own sizes, else, where some of them find no place, again
    // with the missing ones ahead of the others, then in smaller text: the first attempt that
    // places them all, or else the one that places most.
    const double scales[] = {1, 0.85, 0.7, 0.55};
    std::size_t fewestMissing = SIZE_MAX;
    double bestScale = 1;
    std::vector<std::size_t> bestSequence = sequence;
    for (std::size_t t = 0; t < std::size(scales) && fewestMissing > 0; ++t) {
        scale = scales[t];
        sequence = order.order;
        for (int round = 0; round < 3; ++round) {
            const std::size_t missing = placeFirst();
            if (missing < fewestMissing) {
                fewestMissing = missing;
                bestScale = scale;
                bestSequence = sequence;
            }
            if (missing == 0)
                break;
            const auto firstEnd = sequence.begin() + static_cast<std::ptrdiff_t>(order.first);
            std::stable_partition(sequence.begin(), firstEnd, [&](std::size_t i) {
                return std::find(missed.begin(), missed.end(), i) != missed.end();
            });
        }
    }
    if (scale != bestScale || sequence != bestSequence) {
        scale = bestScale;
        sequence = bestSequence;
        placeFirst();
    }
    place(order.first, order.order.size());
    // Most important first, as they were ordered.
    std::stable_sort(labels.begin(), labels.end(), [&](const MapLabel& a, const MapLabel& b) {
        return rankInOrder[a.node] < rankInOrder[b.node];
    });
    return labels;
}

Map makeMap(const Graph& graph, const MapOptions& options) {
    Map map;
    Legend& legend = map.legend;
    const double width = options.width > 0 && std::isfinite(options.width) ? options.width : 1600;
    const double maxHeight =
        options.height > 0 && std::isfinite(options.height) ? options.height : 0.75 * width;
    legend.nodes = graph.numberOfNodes();
    legend.edges = graph.numberOfEdges();

    const auto* publications = graph.findLocalProperty<IntegerProperty>("publications");
    const auto* key = graph.findLocalProperty<StringProperty>("key");
    const auto* community = graph.findLocalProperty<IntegerProperty>("community");
    const auto* member = graph.findLocalProperty<BooleanProperty>("from KoRVA");
    const auto* color = graph.findLocalProperty<ColorProperty>("viewColor");
    const auto* viewLabel = graph.findLocalProperty<StringProperty>("viewLabel");
    const auto* name = graph.findLocalProperty<StringProperty>("name");
    const auto* year = graph.findLocalProperty<IntegerProperty>("year");
    const auto* layout = graph.findLocalProperty<LayoutProperty>("viewLayout");

    ColorBy colorBy = options.colorBy;
    if (colorBy == ColorBy::Automatic || colorBy == ColorBy::Community)
        colorBy = community ? ColorBy::Community : ColorBy::Own;
    legend.colorBy = colorBy;

    // Neighbours of each node, by node id: sorted, with multiplicity, self-loops left out.
    const unsigned maxId = graph.maxNodeId();
    std::vector<unsigned> index(maxId, UINT_MAX);
    std::vector<node> all;
    all.reserve(graph.numberOfNodes());
    for (node n : graph.nodes())
        all.push_back(n);
    const bool hideIsolated = !options.keepIsolated && graph.numberOfEdges() > 0;

    std::vector<unsigned> neighbours;
    struct Pair {
        unsigned a, b, weight; // node ids, a < b
    };
    std::vector<Pair> pairs;
    std::vector<unsigned> weightOf(maxId, 1), keyNeighbours(maxId, 0);
    enum Source { ByPublications, ByNeighbours, ByDegree, AsPublication };
    std::vector<unsigned char> sourceOf(maxId, ByDegree);
    std::vector<bool> isolated(maxId, true);
    for (node n : all) {
        neighbours.clear();
        for (edge e : graph.incidentEdges(n)) {
            const node m = graph.opposite(e, n);
            if (m.id != n.id)
                neighbours.push_back(m.id);
        }
        std::sort(neighbours.begin(), neighbours.end());
        isolated[n.id] = neighbours.empty();
        for (std::size_t i = 0; i < neighbours.size();) {
            std::size_t j = i;
            while (j < neighbours.size() && neighbours[j] == neighbours[i])
                ++j;
            if (neighbours[i] > n.id)
                pairs.push_back({n.id, neighbours[i], static_cast<unsigned>(j - i)});
            if (key && !key->getNodeValue(node(neighbours[i])).empty())
                ++keyNeighbours[n.id];
            i = j;
        }
    }
    for (node n : all) {
        const int own = publications ? publications->getNodeValue(n) : 0;
        if (own > 0) {
            weightOf[n.id] = static_cast<unsigned>(own);
            sourceOf[n.id] = ByPublications;
        } else if (key && !key->getNodeValue(n).empty()) {
            weightOf[n.id] = 1;
            sourceOf[n.id] = AsPublication;
        } else if (publications) {
            weightOf[n.id] = 1;
            sourceOf[n.id] = ByPublications;
        } else if (keyNeighbours[n.id] > 0) {
            weightOf[n.id] = keyNeighbours[n.id];
            sourceOf[n.id] = ByNeighbours;
        } else {
            weightOf[n.id] = std::max(1u, graph.deg(n));
        }
    }

    // The shown nodes.
    for (node n : all) {
        if (hideIsolated && isolated[n.id]) {
            ++legend.hiddenIsolated;
            continue;
        }
        index[n.id] = static_cast<unsigned>(map.nodes.size());
        MapNode m;
        m.n = n;
        m.weight = weightOf[n.id];
        m.degree = graph.deg(n);
        m.community = community ? community->getNodeValue(n) : -1;
        m.member = member && member->getNodeValue(n);
        m.label = trimmed(utf8Text(viewLabel ? viewLabel->getNodeValue(n) : std::string()));
        if (m.label.empty() && name)
            m.label = trimmed(utf8Text(name->getNodeValue(n)));
        map.nodes.push_back(std::move(m));
    }
    legend.shownNodes = map.nodes.size();
    if (name && !std::any_of(all.begin(), all.end(),
                             [&](node n) { return key && !key->getNodeValue(n).empty(); }))
        legend.nodeNoun = "authors";
    const std::size_t count = map.nodes.size();
    map.width = width;
    map.height = maxHeight;
    if (count == 0) {
        map.height = std::min(maxHeight, 0.25 * width);
        return map;
    }

    // What most nodes other than publications are sized by.
    unsigned counts[4] = {0, 0, 0, 0};
    for (const MapNode& m : map.nodes)
        ++counts[sourceOf[m.n.id]];
    const int mostly = counts[AsPublication] == count ? AsPublication
                       : counts[ByPublications] >= std::max(counts[ByNeighbours], counts[ByDegree])
                           ? ByPublications
                       : counts[ByNeighbours] >= counts[ByDegree] ? ByNeighbours
                                                                  : ByDegree;
    legend.sizeMeaning = mostly == AsPublication    ? "one per publication"
                         : mostly == ByPublications ? "publications"
                         : mostly == ByNeighbours   ? "publication neighbours"
                                                    : "degree";

    // Rank: weight, then degree, then creation order.
    map.byRank.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        map.byRank[i] = i;
    std::stable_sort(map.byRank.begin(), map.byRank.end(), [&](std::size_t a, std::size_t b) {
        const MapNode &x = map.nodes[a], &y = map.nodes[b];
        return x.weight != y.weight ? x.weight > y.weight : x.degree > y.degree;
    });
    for (std::size_t r = 0; r < count; ++r)
        map.nodes[map.byRank[r]].rank = static_cast<unsigned>(r);

    // Sizes: area proportional to the weight, with a minimum; the largest by density.
    const unsigned maxWeight = map.nodes[map.byRank.front()].weight;
    const unsigned minWeight = map.nodes[map.byRank.back()].weight;
    const double spacing = std::sqrt(width * maxHeight / double(count));
    const double maxRadius = std::clamp(1.5 * spacing, 14.0, 36.0);
    const double minRadius = std::clamp(0.3 * spacing, 1.0, 3.5);
    // A weight of 1 is at most a third of the largest radius, so that light nodes stay small
    // when no node is heavy.
    const double unit = std::min(maxRadius / std::sqrt(double(maxWeight)), maxRadius / 3);
    for (MapNode& m : map.nodes)
        m.radius = std::max(minRadius, unit * std::sqrt(double(m.weight)));
    legend.maxWeight = maxWeight;
    legend.minWeight = minWeight;
    legend.maxRadius = map.nodes[map.byRank.front()].radius;
    legend.minRadius = map.nodes[map.byRank.back()].radius;

    // Positions: the layout (y up) or a grid, fitted into the page with room for the nodes.
    std::vector<double> xs(count), ys(count);
    if (layout) {
        for (std::size_t i = 0; i < count; ++i) {
            const Coord& c = layout->getNodeValue(map.nodes[i].n);
            // A coordinate that is not a number stands at the origin rather than spoil the page.
            xs[i] = std::isfinite(c.x) ? c.x : 0;
            ys[i] = std::isfinite(c.y) ? -c.y : 0;
            map.laidOut = map.laidOut || xs[i] != xs[0] || ys[i] != ys[0];
        }
    }
    if (!map.laidOut) {
        const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(double(count))));
        for (std::size_t i = 0; i < count; ++i) {
            xs[i] = double(i % columns);
            ys[i] = double(i / columns);
        }
    }
    // Coordinates near the largest double would make a span infinite: halved, on both axes,
    // they give the same page.
    const auto infiniteSpan = [](const std::vector<double>& vs) {
        const auto [low, high] = std::minmax_element(vs.begin(), vs.end());
        return !vs.empty() && !std::isfinite(*high - *low);
    };
    if (infiniteSpan(xs) || infiniteSpan(ys))
        for (std::size_t i = 0; i < count; ++i) {
            xs[i] /= 2;
            ys[i] /= 2;
        }
    const auto [minXAt, maxXAt] = std::minmax_element(xs.begin(), xs.end());
    const auto [minYAt, maxYAt] = std::minmax_element(ys.begin(), ys.end());
    const double spanX = *maxXAt - *minXAt, spanY = *maxYAt - *minYAt;
    // Room for the nodes, and on a grid for the labels centred beneath them.
    const double margin =
        map.laidOut ? legend.maxRadius + 4 : std::max(legend.maxRadius + 4, 0.4 * kGridPixels);
    double scale = 0;
    if (spanX > 0)
        scale = (width - 2 * margin) / spanX;
    if (spanY > 0)
        scale = scale > 0 ? std::min(scale, (maxHeight - 2 * margin) / spanY)
                          : (maxHeight - 2 * margin) / spanY;
    // A grid is as dense as its nodes and labels allow, not spread over the page.
    if (!map.laidOut)
        scale = std::min(scale, std::max(kGridPixels, 3 * legend.maxRadius));
    // A layout higher than wide leaves the page narrower, and one wider than high lower.
    const double usedHeight = std::max(spanY * scale + 2 * margin, std::min(maxHeight, 160.0));
    map.height = std::min(maxHeight, usedHeight);
    map.width = std::min(width, std::max(spanX * scale + 2 * margin, std::min(width, kMinWidth)));
    const double offsetX = (map.width - spanX * scale) / 2,
                 offsetY = (map.height - spanY * scale) / 2;
    for (std::size_t i = 0; i < count; ++i) {
        map.nodes[i].x = offsetX + (xs[i] - *minXAt) * scale;
        map.nodes[i].y = offsetY + (ys[i] - *minYAt) * scale;
    }

    // Colours.
    if (colorBy == ColorBy::Community) {
        std::unordered_map<int, LegendCommunity> groups;
        for (std::size_t i : map.byRank) {
            const MapNode& m = map.nodes[i];
            if (m.community < 0) {
                ++legend.noCommunityNodes;
                continue;
            }
            auto [it, added] = groups.try_emplace(m.community);
            if (added)
                it->second = {m.community, 0, communityColor(m.community), m.label};
            ++it->second.size;
        }
        for (auto& [c, group] : groups) {
            if (static_cast<std::size_t>(c) < kCommunityColors) {
                legend.communities.push_back(group);
            } else {
                ++legend.otherCommunities;
                legend.otherCommunityNodes += group.size;
            }
        }
        std::sort(legend.communities.begin(), legend.communities.end(),
                  [](const LegendCommunity& a, const LegendCommunity& b) {
                      return a.community < b.community;
                  });
        for (MapNode& m : map.nodes)
            m.fill = communityColor(m.community);
    } else if (colorBy == ColorBy::Year) {
        const auto* edgeKey = key;
        std::vector<std::pair<std::string_view, int>> years;
        double first = 0, last = 0;
        for (MapNode& m : map.nodes) {
            years.clear();
            if (year)
                for (edge e : graph.incidentEdges(m.n))
                    if (const int y = year->getEdgeValue(e); y > 0)
                        years.emplace_back(edgeKey ? std::string_view(edgeKey->getEdgeValue(e))
                                                   : std::string_view(),
                                           y);
            std::sort(years.begin(), years.end());
            double sum = 0;
            unsigned publicationsSeen = 0;
            for (std::size_t i = 0; i < years.size(); ++i) {
                if (i > 0 && !years[i].first.empty() && years[i].first == years[i - 1].first)
                    continue;
                sum += years[i].second;
                ++publicationsSeen;
            }
            if (publicationsSeen > 0)
                m.meanYear = sum / publicationsSeen;
            else if (year && year->getNodeValue(m.n) > 0)
                m.meanYear = year->getNodeValue(m.n);
            if (m.meanYear > 0) {
                first = first > 0 ? std::min(first, m.meanYear) : m.meanYear;
                last = std::max(last, m.meanYear);
            }
        }
        legend.firstYear = static_cast<int>(std::floor(first));
        legend.lastYear = static_cast<int>(std::ceil(last));
        const double span = double(legend.lastYear) - legend.firstYear;
        for (MapNode& m : map.nodes)
            m.fill = m.meanYear > 0
                         ? yearColor(span > 0 ? (m.meanYear - legend.firstYear) / span : 0.5)
                         : otherColor();
    } else {
        for (MapNode& m : map.nodes) {
            const bool ownValue =
                color && !(color->getNodeValue(m.n) == color->getNodeDefaultValue());
            m.fill = ownValue ? color->getNodeValue(m.n) : neutralColor();
        }
    }
    for (const MapNode& m : map.nodes)
        legend.memberNodes += m.member;

    // Edges between shown nodes, strongest first, as many as the page can show.
    std::vector<MapEdge> edges;
    edges.reserve(pairs.size());
    for (const Pair& p : pairs)
        if (index[p.a] != UINT_MAX && index[p.b] != UINT_MAX)
            edges.push_back({index[p.a], index[p.b], p.weight, 0, 0});
    legend.pairs = edges.size();
    const std::size_t budget =
        options.maxEdges > 0
            ? options.maxEdges
            : static_cast<std::size_t>(std::max(1000.0, width * map.height / kPixelsPerEdge));
    const auto stronger = [](const MapEdge& x, const MapEdge& y) {
        return x.weight != y.weight ? x.weight > y.weight : x.a != y.a ? x.a < y.a : x.b < y.b;
    };
    if (edges.size() > budget) {
        std::nth_element(edges.begin(), edges.begin() + static_cast<std::ptrdiff_t>(budget),
                         edges.end(), stronger);
        edges.resize(budget);
    }
    std::sort(edges.begin(), edges.end(), stronger);
    legend.edgesNotDrawn = legend.pairs - edges.size();
    const unsigned strongest = edges.empty() ? 1 : edges.front().weight;
    // Fewer, stronger lines on a small map; many thin, faint ones on a large map.
    const double density = std::sqrt(300.0 / double(std::max<std::size_t>(edges.size(), 1)));
    const double baseWidth = std::clamp(1.2 * density, 0.3, 1.2);
    const double baseOpacity = std::clamp(0.6 * density, 0.15, 0.5);
    for (MapEdge& e : edges) {
        const double t =
            strongest > 1 ? std::log(double(e.weight)) / std::log(double(strongest)) : 0;
        e.width = baseWidth * (1 + 3 * t);
        e.opacity = baseOpacity + (0.8 - baseOpacity) * t;
    }
    map.edges = std::move(edges);

    map.labels = placeLabels(map, map.width, map.height, options.maxLabels);
    return map;
}

} // namespace orv::output
