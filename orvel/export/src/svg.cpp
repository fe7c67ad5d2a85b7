// The SVG exporter: a picture of the laid-out graph, with embedded textures and the labels of
// the most connected nodes that fit.
#include "picture.h"
#include "text.h"
#include "xmlwriter.h"

#include <orvel/error.h>
#include <orvel/export.h>
#include <orvel/properties.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <unordered_map>

namespace orv {
namespace {

// Labels go to at most the most connected tenth of the nodes (but to at least this many
// nodes, so that a small graph is labelled throughout) and to at most kMaxLabels nodes.
constexpr std::size_t kMinLabelled = 30;
constexpr std::size_t kMaxLabels = 100;
// Blank space around the drawing, in pixels.
constexpr double kPadding = 16;
// The texture covers the node's box less this share of it on each side.
constexpr double kTextureInset = 0.1;

// A coordinate as short text: one decimal, without a trailing ".0".
std::string px(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    std::string s = text;
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.resize(s.size() - 2);
    if (s == "-0")
        s = "0";
    return s;
}

// A width or opacity rounded to hundredths.
std::string hundredths(double v) {
    return output::numberText(std::round(v * 100) / 100);
}

std::string hexColor(int r, int g, int b) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
    return text;
}

struct Box {
    double x0, y0, x1, y1;
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    void include(const Box& o) {
        x0 = std::min(x0, o.x0), y0 = std::min(y0, o.y0);
        x1 = std::max(x1, o.x1), y1 = std::max(y1, o.y1);
    }
};

// Boxes on a uniform grid of cells, to find overlaps without comparing every pair.
class BoxIndex {
public:
    explicit BoxIndex(double cell) : cell_(cell) {}
    void add(const Box& box, std::size_t owner) {
        forCells(box, [&](long long key) { cells_[key].push_back(boxes_.size()); });
        boxes_.push_back({box, owner});
    }
    /// Whether `box` overlaps a box of another owner than `ignored`.
    bool overlaps(const Box& box, std::size_t ignored) const {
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

private:
    template <class F> void forCells(const Box& b, F f) const {
        const auto cell = [this](double v) {
            return static_cast<long long>(std::floor(v / cell_));
        };
        for (long long i = cell(b.x0); i <= cell(b.x1); ++i)
            for (long long j = cell(b.y0); j <= cell(b.y1); ++j)
                f(i * 1000003LL + j);
    }
    double cell_;
    std::unordered_map<long long, std::vector<std::size_t>> cells_;
    std::vector<std::pair<Box, std::size_t>> boxes_;
};

// Textures ------------------------------------------------------------------------------------

const char* imageType(const QByteArray& data) {
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return "image/png";
    if (data.startsWith("\xff\xd8\xff"))
        return "image/jpeg";
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return "image/gif";
    if (data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
        return "image/webp";
    if (data.contains("<svg"))
        return "image/svg+xml";
    return nullptr;
}

// The data: URI of the image `name` names (a Qt resource path or a file), empty when it cannot
// be read as an image.
std::string textureUri(const std::string& name) {
    QFile file(QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    const char* type = imageType(data);
    if (!type)
        return {};
    return std::string("data:") + type + ";base64," + data.toBase64().toStdString();
}

// Shapes --------------------------------------------------------------------------------------

std::string polygon(double cx, double cy, double radius, int corners, double startDegrees,
                    double innerRadius = 0) {
    std::string points;
    const int steps = innerRadius > 0 ? 2 * corners : corners;
    for (int k = 0; k < steps; ++k) {
        const double angle = (startDegrees + 360.0 * k / steps) * std::numbers::pi / 180;
        const double r = (innerRadius > 0 && k % 2) ? innerRadius : radius;
        if (k)
            points += ' ';
        points += px(cx + r * std::cos(angle)) + "," + px(cy + r * std::sin(angle));
    }
    return points;
}

std::string crossPoints(double cx, double cy, double r) {
    const double a = 0.36 * r, b = 1.05 * r; // half width of an arm, half length
    const double xs[] = {-a, a, a, b, b, a, a, -a, -a, -b, -b, -a};
    const double ys[] = {-b, -b, -a, -a, a, a, b, b, a, a, -a, -a};
    std::string points;
    for (int k = 0; k < 12; ++k)
        points += (k ? " " : "") + px(cx + xs[k]) + "," + px(cy + ys[k]);
    return points;
}

// Opens the element drawing `shape` around (cx, cy) with about the area of a circle of radius
// r; the caller adds the paint and closes it.
void startShape(output::XmlWriter& xml, int shape, double cx, double cy, double r) {
    switch (static_cast<NodeShape>(shape)) {
    case NodeShape::Square: {
        const double half = 0.89 * r;
        xml.start("rect");
        xml.attribute("x", px(cx - half));
        xml.attribute("y", px(cy - half));
        xml.attribute("width", px(2 * half));
        xml.attribute("height", px(2 * half));
        xml.attribute("rx", px(0.18 * half));
        return;
    }
    case NodeShape::Triangle:
        xml.start("polygon");
        xml.attribute("points", polygon(cx, cy + 0.2 * r, 1.3 * r, 3, -90));
        return;
    case NodeShape::Diamond:
        xml.start("polygon");
        xml.attribute("points", polygon(cx, cy, 1.2 * r, 4, -90));
        return;
    case NodeShape::Pentagon:
        xml.start("polygon");
        xml.attribute("points", polygon(cx, cy, 1.1 * r, 5, -90));
        return;
    case NodeShape::Hexagon:
        xml.start("polygon");
        xml.attribute("points", polygon(cx, cy, 1.07 * r, 6, -90));
        return;
    case NodeShape::Star:
        xml.start("polygon");
        xml.attribute("points", polygon(cx, cy, 1.35 * r, 5, -90, 0.6 * r));
        return;
    case NodeShape::Cross:
        xml.start("polygon");
        xml.attribute("points", crossPoints(cx, cy, r));
        return;
    case NodeShape::Circle:
        break;
    }
    xml.start("circle");
    xml.attribute("cx", px(cx));
    xml.attribute("cy", px(cy));
    xml.attribute("r", px(r));
}

// Labels --------------------------------------------------------------------------------------

std::size_t characters(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

struct Label {
    std::size_t node; // index in the picture
    std::string text;
    double x, y, size;
    const char* anchor;
    Box box;
};

// Where a label stands against its node: -1, 0 or 1 horizontally (ending left of the node,
// centred, starting right of it) and vertically (above, centred, below).
struct Placement {
    int h, v;
};

Placement placementOf(int position) {
    switch (static_cast<LabelPosition>(position)) {
    case LabelPosition::Top:
        return {0, -1};
    case LabelPosition::Bottom:
        return {0, 1};
    case LabelPosition::Left:
        return {-1, 0};
    case LabelPosition::Right:
        return {1, 0};
    case LabelPosition::Center:
        break;
    }
    return {0, 0};
}

// The label of node i placed against the node, with its anchor point and estimated box.
Label placeLabel(std::size_t i, std::string text, Placement p, double cx, double cy, double r,
                 double size) {
    const double width = 0.6 * size * double(characters(text));
    const double height = 1.2 * size;
    const double gap = 0.25 * size;
    // Beside a corner the label may come closer to the centre than beside an edge.
    const double reach = (p.h && p.v ? 0.75 * r : r) + gap;
    Label l{i, std::move(text), cx, cy, size, "middle", {}};
    const double x0 = p.h == 0 ? cx - width / 2 : p.h > 0 ? cx + reach : cx - reach - width;
    const double y0 = p.v == 0 ? cy - height / 2 : p.v > 0 ? cy + reach : cy - reach - height;
    l.box = {x0, y0, x0 + width, y0 + height};
    l.x = p.h == 0 ? cx : p.h > 0 ? x0 : x0 + width;
    l.anchor = p.h == 0 ? "middle" : p.h > 0 ? "start" : "end";
    l.y = y0 + 0.92 * size;
    return l;
}

// Chooses the labels: nodes by decreasing degree, each label kept at its position, or else on
// another side of its node, where it overlaps neither a kept label nor another node.
std::vector<Label> chooseLabels(const Graph& graph, const output::Picture& picture) {
    std::vector<Label> labels;
    const auto* text = graph.findLocalProperty<StringProperty>("viewLabel");
    if (!text)
        return labels;
    const auto* position = graph.findLocalProperty<IntegerProperty>("viewLabelPosition");

    std::vector<std::size_t> order(picture.nodes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return graph.deg(picture.nodes[a]) > graph.deg(picture.nodes[b]);
    });
    unsigned maxDegree = 1;
    for (node n : picture.nodes)
        maxDegree = std::max(maxDegree, graph.deg(n));

    const double base = std::clamp(1.15 * picture.baseRadius, 9.0, 13.0);
    BoxIndex nodes(8 * base), kept(8 * base);
    for (std::size_t i = 0; i < picture.nodes.size(); ++i) {
        const double r = 0.95 * picture.radius[i];
        nodes.add({picture.x[i] - r, picture.y[i] - r, picture.x[i] + r, picture.y[i] + r}, i);
    }
    const std::size_t candidates = std::max(kMinLabelled, order.size() / 10);
    if (order.size() > candidates)
        order.resize(candidates);
    for (std::size_t i : order) {
        if (labels.size() == kMaxLabels)
            break;
        const node n = picture.nodes[i];
        const std::string label = trimmed(output::utf8Text(text->getNodeValue(n)));
        if (label.empty())
            continue;
        const double size = base * (1 + 0.45 * std::sqrt(double(graph.deg(n)) / maxDegree));
        // The wanted place first, then below, above, right, left and beside the corners.
        const Placement wanted = placementOf(position ? position->getNodeValue(n) : 0);
        const Placement places[] = {wanted, {0, 1},  {0, -1}, {1, 0},  {-1, 0},
                                    {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (std::size_t k = 0; k < std::size(places); ++k) {
            const Placement place = places[k];
            if (k > 0 && place.h == wanted.h && place.v == wanted.v)
                continue;
            Label l =
                placeLabel(i, label, place, picture.x[i], picture.y[i], picture.radius[i], size);
            const Box margin{l.box.x0 - 2, l.box.y0 - 1, l.box.x1 + 2, l.box.y1 + 1};
            if (kept.overlaps(margin, SIZE_MAX) || nodes.overlaps(margin, i))
                continue;
            kept.add(margin, i);
            labels.push_back(std::move(l));
            break;
        }
    }
    return labels;
}

// Edges ---------------------------------------------------------------------------------------

struct Segment {
    std::size_t a, b; // picture indices
    unsigned count;
};

std::vector<Segment> segments(const Graph& graph, const output::Picture& picture) {
    std::vector<Segment> out;
    std::unordered_map<unsigned long long, std::size_t> ofPair;
    for (edge e : graph.edges()) {
        std::size_t a = picture.indexOf[graph.source(e).id];
        std::size_t b = picture.indexOf[graph.target(e).id];
        if (a > b)
            std::swap(a, b);
        const auto [it, added] =
            ofPair.emplace((static_cast<unsigned long long>(a) << 32) | b, out.size());
        if (added)
            out.push_back({a, b, 0});
        ++out[it->second].count;
    }
    return out;
}

void writeEdges(output::XmlWriter& xml, const output::Picture& picture,
                const std::vector<Segment>& lines) {
    // Fewer, stronger lines on a small graph; many thin, faint ones on a large graph.
    const double density = std::sqrt(300.0 / double(std::max<std::size_t>(lines.size(), 1)));
    const double width = std::clamp(1.5 * density, 0.35, 1.5);
    const double opacity = std::clamp(0.65 * density, 0.12, 0.55);
    xml.start("g");
    xml.attribute("id", "edges");
    xml.attribute("fill", "none");
    xml.attribute("stroke", "#52606d");
    xml.attribute("stroke-opacity", hundredths(opacity));
    xml.attribute("stroke-width", hundredths(width));
    xml.attribute("stroke-linecap", "round");
    for (const Segment& s : lines) {
        // Parallel edges make one line, thicker the more edges it stands for.
        const std::string thickness =
            s.count > 1 ? hundredths(width * (1 + 0.7 * std::log2(double(s.count)))) : "";
        if (s.a == s.b) { // a self-loop: a small ring at the node's upper right
            const double r = picture.radius[s.a];
            xml.start("circle");
            xml.attribute("cx", px(picture.x[s.a] + 0.9 * r));
            xml.attribute("cy", px(picture.y[s.a] - 0.9 * r));
            xml.attribute("r", px(0.7 * r));
        } else {
            xml.start("line");
            xml.attribute("x1", px(picture.x[s.a]));
            xml.attribute("y1", px(picture.y[s.a]));
            xml.attribute("x2", px(picture.x[s.b]));
            xml.attribute("y2", px(picture.y[s.b]));
        }
        if (!thickness.empty())
            xml.attribute("stroke-width", thickness);
        xml.end();
    }
    xml.end();
}

// Nodes ---------------------------------------------------------------------------------------

void writeNodes(output::XmlWriter& xml, const Graph& graph, const output::Picture& picture,
                const std::map<std::string, std::string>& patternOf) {
    const auto* color = graph.findLocalProperty<ColorProperty>("viewColor");
    const auto* shape = graph.findLocalProperty<IntegerProperty>("viewShape");
    const auto* texture = graph.findLocalProperty<StringProperty>("viewTexture");
    const auto* label = graph.findLocalProperty<StringProperty>("viewLabel");

    // The most connected nodes are drawn last, on top.
    std::vector<std::size_t> order(picture.nodes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return graph.deg(picture.nodes[a]) < graph.deg(picture.nodes[b]);
    });

    xml.start("g");
    xml.attribute("id", "nodes");
    for (std::size_t i : order) {
        const node n = picture.nodes[i];
        const Color c = color ? color->getNodeValue(n) : Color(160, 174, 192);
        const int code = shape ? shape->getNodeValue(n) : 0;
        const double r = picture.radius[i];
        xml.start("g");
        if (label) {
            xml.start("title");
            xml.text(trimmed(label->getNodeValue(n)));
            xml.end();
        }
        startShape(xml, code, picture.x[i], picture.y[i], r);
        xml.attribute("fill", hexColor(c.r, c.g, c.b));
        if (c.a != 255)
            xml.attribute("fill-opacity", hundredths(c.a / 255.0));
        xml.attribute("stroke", hexColor(c.r * 11 / 20, c.g * 11 / 20, c.b * 11 / 20));
        xml.attribute("stroke-width", px(std::max(0.6, 0.1 * r)));
        xml.end();
        if (texture) {
            const auto it = patternOf.find(texture->getNodeValue(n));
            if (it != patternOf.end()) {
                startShape(xml, code, picture.x[i], picture.y[i], r);
                xml.attribute("fill", "url(#" + it->second + ")");
                xml.end();
            }
        }
        xml.end();
    }
    xml.end();
}

// Reads each texture the nodes name once and writes it as a pattern; returns the pattern id of
// each texture name that could be read.
std::map<std::string, std::string> writeTextures(output::XmlWriter& xml, const Graph& graph) {
    std::map<std::string, std::string> patternOf;
    const auto* texture = graph.findLocalProperty<StringProperty>("viewTexture");
    if (!texture)
        return patternOf;
    std::map<std::string, bool> tried;
    for (node n : graph.nodes()) {
        const std::string& name = texture->getNodeValue(n);
        if (name.empty() || !tried.emplace(name, true).second)
            continue;
        const std::string uri = textureUri(name);
        if (uri.empty()) {
            error() << "SVG: cannot read the texture \"" << output::utf8Text(name)
                    << "\" as an image; its nodes are drawn without it\n";
            continue;
        }
        const std::string id = "texture" + std::to_string(patternOf.size());
        patternOf[name] = id;
        xml.start("pattern");
        xml.attribute("id", id);
        xml.attribute("patternContentUnits", "objectBoundingBox");
        xml.attribute("width", "1");
        xml.attribute("height", "1");
        xml.start("image");
        xml.attribute("x", output::numberText(kTextureInset));
        xml.attribute("y", output::numberText(kTextureInset));
        xml.attribute("width", output::numberText(1 - 2 * kTextureInset));
        xml.attribute("height", output::numberText(1 - 2 * kTextureInset));
        xml.attribute("preserveAspectRatio", "xMidYMid meet");
        xml.attribute("xlink:href", uri);
        xml.end();
        xml.end();
    }
    return patternOf;
}

void writeLabels(output::XmlWriter& xml, const std::vector<Label>& labels) {
    xml.start("g");
    xml.attribute("id", "labels");
    xml.attribute("font-family", "DejaVu Sans, Verdana, Arial, sans-serif");
    xml.attribute("fill", "#1f2933");
    xml.attribute("stroke", "#ffffff");
    xml.attribute("stroke-width", "3");
    xml.attribute("stroke-linejoin", "round");
    xml.attribute("stroke-opacity", "0.85");
    xml.attribute("paint-order", "stroke");
    for (const Label& l : labels) {
        xml.start("text");
        xml.attribute("x", px(l.x));
        xml.attribute("y", px(l.y));
        xml.attribute("font-size", px(l.size));
        if (std::string(l.anchor) != "start")
            xml.attribute("text-anchor", l.anchor);
        xml.text(l.text);
        xml.end();
    }
    xml.end();
}

} // namespace

bool exportSVG(const Graph& graph, std::ostream& out, const ExportOptions& options,
               std::string& error) {
    if (!(options.pageWidth > 0) || !std::isfinite(options.pageWidth)) {
        error = "the SVG page width must be a positive number";
        return false;
    }
    const output::Picture picture = output::makePicture(graph, options.pageWidth);

    std::vector<Box> nodeBoxes;
    nodeBoxes.reserve(picture.nodes.size());
    Box bounds{0, 0, 0, 0};
    for (std::size_t i = 0; i < picture.nodes.size(); ++i) {
        const double r = 1.35 * picture.radius[i]; // the largest shape reaches this far
        nodeBoxes.push_back(
            {picture.x[i] - r, picture.y[i] - r, picture.x[i] + r, picture.y[i] + r});
        if (i == 0)
            bounds = nodeBoxes.back();
        bounds.include(nodeBoxes.back());
    }
    const std::vector<Label> labels = chooseLabels(graph, picture);
    for (const Label& l : labels)
        bounds.include(l.box);
    bounds = {bounds.x0 - kPadding, bounds.y0 - kPadding, bounds.x1 + kPadding,
              bounds.y1 + kPadding};
    const double width = std::ceil(bounds.x1 - bounds.x0),
                 height = std::ceil(bounds.y1 - bounds.y0);

    output::XmlWriter xml(out, true);
    xml.start("svg");
    xml.attribute("xmlns", "http://www.w3.org/2000/svg");
    xml.attribute("xmlns:xlink", "http://www.w3.org/1999/xlink");
    xml.attribute("version", "1.1");
    xml.attribute("width", px(width));
    xml.attribute("height", px(height));
    xml.attribute("viewBox",
                  px(bounds.x0) + " " + px(bounds.y0) + " " + px(width) + " " + px(height));
    xml.start("defs");
    const auto patternOf = writeTextures(xml, graph);
    xml.end();
    xml.start("rect");
    xml.attribute("x", px(bounds.x0));
    xml.attribute("y", px(bounds.y0));
    xml.attribute("width", px(width));
    xml.attribute("height", px(height));
    xml.attribute("fill", "#ffffff");
    xml.end();
    writeEdges(xml, picture, segments(graph, picture));
    writeNodes(xml, graph, picture, patternOf);
    writeLabels(xml, labels);
    return xml.finish(error);
}

} // namespace orv
