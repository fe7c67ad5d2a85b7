// The SVG exporter: the map of the graph (mapstyle.h) drawn as circles, lines and labels, with
// its legend in a column on the right.
#include "mapstyle.h"
#include "text.h"
#include "xmlwriter.h"

#include <orvel/counts.h>
#include <orvel/export.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace orv {
namespace {

using output::Map;
using output::MapOptions;
using output::XmlWriter;

// Blank space around the map and the legend, in pixels.
constexpr double kPadding = 16;
// The legend's column: its width, its text size and the height of one of its lines.
constexpr double kLegendWidth = 300;
constexpr double kLegendText = 13;
constexpr double kLegendLine = 20;
const char* const kFont = "DejaVu Sans, Verdana, Arial, sans-serif";
// Above this many nodes the file is written without indentation.
constexpr std::size_t kIndentedNodes = 5000;

// A coordinate as short text: one decimal, without a trailing ".0".
std::string px(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    std::string s = text;
    // 12.0 becomes "12", while 12.5 stays as it is.
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0)
        s.resize(s.size() - 2);
    // A small negative value such as -0.04 prints as "-0.0", which the cut above turns into "-0".
    if (s == "-0")
        s = "0";
    return s;
}

// A width or opacity rounded to hundredths.
std::string hundredths(double v) {
    return output::numberText(std::round(v * 100) / 100);
}

std::string plural(std::size_t n, const std::string& one, const std::string& many) {
    return groupedNumber(n) + " " + (n == 1 ? one : many);
}

// `text` cut with an ellipsis to at most `width` pixels at `size`.
std::string fitted(const std::string& text, double width, double size) {
    if (output::textWidth(text, size) <= width)
        return text;
    std::string cut = text;
    // The ellipsis is measured with the text, so the result fits including it. If not even one
    // character fits, the ellipsis alone is returned.
    while (!cut.empty() && output::textWidth(cut + "…", size) > width) {
        cut.pop_back();
        // Drops the UTF-8 continuation bytes now at the end and then their lead byte, so that the
        // cut never leaves part of a character. For "né" the first pop takes the last byte of "é"
        // and the lead byte goes here, leaving "n".
        while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80)
            cut.pop_back();
        if (!cut.empty() && static_cast<unsigned char>(cut.back()) >= 0xC0)
            cut.pop_back();
    }
    return cut + "…";
}

// Leaves the element open: the caller adds its fill and stroke and must then call end().
void circle(XmlWriter& xml, double cx, double cy, double r) {
    xml.start("circle");
    xml.attribute("cx", px(cx));
    xml.attribute("cy", px(cy));
    xml.attribute("r", px(r));
}

// The membership ring around a node of radius r: aquamarine with a thin dark outline, so that it
// shows on white as on any fill.
double ringWidth(double r) {
    // A node of radius 10 gets a ring of 3.5 pixels; the limits hold below a radius of about 4.3
    // and above about 14.3.
    return std::clamp(0.35 * r, 1.5, 5.0);
}

void ring(XmlWriter& xml, double cx, double cy, double r) {
    const double w = ringWidth(r);
    // A stroke is centred on its path, so half the width is added to make the ring begin at the
    // node's edge. For radius 10 and width 3.5 it covers 10 to 13.5, and the dark outline below
    // runs along 13.5.
    circle(xml, cx, cy, r + w / 2);
    xml.attribute("class", "member");
    xml.attribute("fill", "none");
    xml.attribute("stroke", output::hexColor(output::memberColor()));
    xml.attribute("stroke-width", px(w));
    xml.end();
    circle(xml, cx, cy, r + w);
    xml.attribute("fill", "none");
    xml.attribute("stroke", "#1d6b5c");
    xml.attribute("stroke-width", "0.6");
    xml.end();
}

// A size of 0 or a null weight writes no attribute, so the text inherits the value from the group
// around it.
void text(XmlWriter& xml, double x, double y, const std::string& content, double size = 0,
          const char* weight = nullptr) {
    xml.start("text");
    xml.attribute("x", px(x));
    xml.attribute("y", px(y));
    if (size > 0)
        xml.attribute("font-size", px(size));
    if (weight)
        xml.attribute("font-weight", weight);
    xml.text(content);
    xml.end();
}

void writeEdges(XmlWriter& xml, const Map& map) {
    xml.start("g");
    xml.attribute("id", "edges");
    xml.attribute("fill", "none");
    xml.attribute("stroke", "#6b7a8a");
    xml.attribute("stroke-linecap", "round");
    // The weakest first, so that the strongest lie on top.
    for (auto it = map.edges.rbegin(); it != map.edges.rend(); ++it) {
        // The ends of an edge are indices into map.nodes, not node ids.
        const output::MapNode &a = map.nodes[it->a], &b = map.nodes[it->b];
        xml.start("line");
        xml.attribute("x1", px(a.x));
        xml.attribute("y1", px(a.y));
        xml.attribute("x2", px(b.x));
        xml.attribute("y2", px(b.y));
        xml.attribute("stroke-width", hundredths(it->width));
        xml.attribute("stroke-opacity", hundredths(it->opacity));
        xml.end();
    }
    xml.end();
}

void writeNodes(XmlWriter& xml, const Map& map) {
    xml.start("g");
    xml.attribute("id", "nodes");
    xml.attribute("stroke", "#ffffff");
    // The least important first, so that the most important lie on top.
    for (auto it = map.byRank.rbegin(); it != map.byRank.rend(); ++it) {
        // byRank holds indices into map.nodes, so the drawing order changes without moving the
        // nodes the edges refer to.
        const output::MapNode& n = map.nodes[*it];
        // Each node has a group of its own, so that its title, which browsers show as a tooltip,
        // covers the ring as well as the circle.
        xml.start("g");
        xml.start("title");
        xml.text(n.label);
        xml.end();
        circle(xml, n.x, n.y, n.radius);
        xml.attribute("fill", output::hexColor(n.fill));
        if (n.fill.a != 255)
            xml.attribute("fill-opacity", hundredths(n.fill.a / 255.0));
        // The outline is 8 % of the radius within limits: 0.8 pixels for a radius of 10.
        xml.attribute("stroke-width", px(std::clamp(0.08 * n.radius, 0.3, 1.5)));
        // A pale fill, such as the import's beige publications, gets an outline that shows on
        // the white page.
        if (0.299 * n.fill.r + 0.587 * n.fill.g + 0.114 * n.fill.b > 215)
            xml.attribute("stroke", "#9aa5b1");
        // Ends the circle before the ring is drawn, since ring() starts elements of its own that
        // must be siblings of it.
        xml.end();
        if (n.member)
            ring(xml, n.x, n.y, n.radius);
        xml.end();
    }
    xml.end();
}

void writeLabels(XmlWriter& xml, const Map& map) {
    xml.start("g");
    xml.attribute("id", "labels");
    xml.attribute("font-family", kFont);
    xml.attribute("fill", "#1f2933");
    xml.attribute("stroke", "#ffffff");
    xml.attribute("stroke-width", "3");
    xml.attribute("stroke-linejoin", "round");
    xml.attribute("stroke-opacity", "0.85");
    // Paints the white stroke beneath the fill, giving a halo that sets labels off from lines and
    // nodes. In the default order the 3 pixel stroke would lie over the letters.
    xml.attribute("paint-order", "stroke");
    for (const output::MapLabel& l : map.labels) {
        xml.start("text");
        xml.attribute("x", px(l.x));
        xml.attribute("y", px(l.y));
        xml.attribute("font-size", px(l.fontSize));
        // "start" is the SVG default and is left out. The conversion to a string compares the
        // characters; comparing the bare pointers would not.
        if (std::string(l.anchor) != "start")
            xml.attribute("text-anchor", l.anchor);
        xml.text(l.text);
        xml.end();
    }
    xml.end();
}

// The legend in a column from (x, y); returns its height. Without `xml` it only measures.
double writeLegend(XmlWriter* xml, const Map& map, double x, double y) {
    const output::Legend& legend = map.legend;
    // From here y is the cursor, the top of the next line. Every step must advance it outside the
    // tests of xml, or the height measured in the first pass would differ from what the second
    // pass draws.
    const double top = y;
    const double textX = x + 34; // beside the symbols
    const double room = kLegendWidth - 34;
    const bool authors = legend.nodeNoun == "authors";
    const std::string one = authors ? "author" : "node";
    // Writes one line beside the symbols, cut to the column, and moves the cursor down by 20
    // pixels. The baseline lies 14 pixels below the line's top.
    const auto line = [&](const std::string& content, const char* weight = nullptr) {
        if (xml)
            text(*xml, textX, y + 14, fitted(content, room, kLegendText), 0, weight);
        y += kLegendLine;
    };
    // Takes 26 pixels with the gap before it. Headings begin at the column's left edge and are not
    // cut, so their text has to be short enough.
    const auto heading = [&](const std::string& content) {
        y += 6;
        if (xml)
            text(*xml, x, y + 14, content, 0, "bold");
        y += kLegendLine;
    };
    // This group stays open through all sections and is ended just before the return.
    if (xml) {
        xml->start("g");
        xml->attribute("id", "legend");
        xml->attribute("font-family", kFont);
        xml->attribute("font-size", px(kLegendText));
        xml->attribute("fill", "#1f2933");
    }

    if (!map.nodes.empty()) {
        heading("Size: " + legend.sizeMeaning);
        // Samples are capped at a radius of 14 and shrunk by one ratio, so their proportion stays
        // that of the map: radii of 4 and 28 are shown as 2 and 14. The smaller one never falls
        // below 1.
        const double big = std::min(legend.maxRadius, 14.0);
        const double small = std::max(1.0, legend.minRadius * big / legend.maxRadius);
        const auto sample = [&](double r, unsigned weight) {
            if (xml) {
                circle(*xml, x + 15, y + 10, r);
                xml->attribute("fill", "#c5ced8");
                xml->attribute("stroke", "#6b7a8a");
                xml->end();
            }
            line(std::to_string(weight));
        };
        // When all weights are equal, one sample is enough.
        if (legend.maxWeight != legend.minWeight)
            sample(big, legend.maxWeight);
        sample(small, legend.minWeight);
        y += 2;
    }

    // Draws at the cursor without moving it, so the line() call for its text must follow.
    const auto swatch = [&](Color c) {
        if (xml) {
            circle(*xml, x + 15, y + 10, 6);
            xml->attribute("fill", output::hexColor(c));
            xml->attribute("stroke", "#ffffff");
            xml->end();
        }
    };
    switch (legend.colorBy) {
    case output::ColorBy::Community:
        heading("Colour: community (largest " + one + ")");
        for (const output::LegendCommunity& c : legend.communities) {
            swatch(c.color);
            line(std::to_string(c.community) + " · " + c.largest + " (" + groupedNumber(c.size) +
                 ")");
        }
        // Communities without an entry of their own are summed up in one line, with the same
        // colour as nodes in no community.
        if (legend.otherCommunities > 0) {
            swatch(output::otherColor());
            line(plural(legend.otherCommunities, "more community", "more communities") + " (" +
                 groupedNumber(legend.otherCommunityNodes) + ")");
        }
        if (legend.noCommunityNodes > 0) {
            swatch(output::otherColor());
            line(plural(legend.noCommunityNodes, one, one + "s") + " in no community");
        }
        break;
    case output::ColorBy::Year: {
        heading("Colour: mean year of publication");
        // Without a positive first year there is no scale to draw, and the section has only its
        // "no year" line.
        if (legend.firstYear > 0) {
            if (xml) {
                xml->start("defs");
                xml->start("linearGradient");
                xml->attribute("id", "years");
                // Five stops at 0, 0.25, 0.5, 0.75 and 1 sample yearColor; the SVG viewer blends
                // the colours between them.
                for (int k = 0; k <= 4; ++k) {
                    xml->start("stop");
                    xml->attribute("offset", output::numberText(k / 4.0));
                    xml->attribute("stop-color", output::hexColor(output::yearColor(k / 4.0)));
                    xml->end();
                }
                xml->end();
                xml->end();
                // The bar is 240 pixels wide, from x + 8 to x + 248. The first year starts at its
                // left end, and the last year is anchored to end at x + 300 - 52, which is its
                // right end.
                xml->start("rect");
                xml->attribute("x", px(x + 8));
                xml->attribute("y", px(y + 2));
                xml->attribute("width", px(kLegendWidth - 60));
                xml->attribute("height", "12");
                xml->attribute("fill", "url(#years)");
                xml->end();
                text(*xml, x + 8, y + 32, std::to_string(legend.firstYear));
                const auto tick = [&](double at, int year, const char* anchor) {
                    xml->start("text");
                    xml->attribute("x", px(at));
                    xml->attribute("y", px(y + 32));
                    xml->attribute("text-anchor", anchor);
                    xml->text(std::to_string(year));
                    xml->end();
                };
                // In 64 bits: years are any int.
                const long long first = legend.firstYear, last = legend.lastYear;
                // A middle year is written only when the range spans at least 4 years: 2000 to
                // 2010 gets 2005, while 2001 to 2004 shows just its ends. An odd sum is rounded
                // down.
                if (last - first >= 4)
                    tick(x + 8 + (kLegendWidth - 60) / 2, static_cast<int>((first + last) / 2),
                         "middle");
                tick(x + kLegendWidth - 52, legend.lastYear, "end");
            }
            // Room for the bar and the years below it, also counted when only measuring.
            y += 40;
        }
        swatch(output::otherColor());
        line("no year");
        break;
    }
    case output::ColorBy::Own:
    case output::ColorBy::Automatic:
        heading("Colour: the " + one + "'s own colour");
        break;
    }

    if (legend.memberNodes > 0) {
        heading("Ring: laboratory member (KoRVA)");
        if (xml) {
            // The sample node has radius 5, so its ring is 1.75 pixels wide and reaches to 6.75,
            // inside the 34 pixels kept for symbols.
            circle(*xml, x + 15, y + 10, 5);
            xml->attribute("fill", "#c5ced8");
            xml->attribute("stroke", "none");
            xml->end();
            ring(*xml, x + 15, y + 10, 5);
        }
        line(plural(legend.memberNodes, "member", "members"));
    }

    heading("Shown");
    line(plural(legend.shownNodes, one, one + "s") + " of " + groupedNumber(legend.nodes));
    if (legend.edges > 0) {
        line(plural(legend.pairs, "pair", "pairs") + " joined by");
        line(plural(legend.edges, "edge", "edges"));
        line("line width: " + std::string(authors ? "joint publications" : "edges per pair"));
    }
    if (legend.edgesNotDrawn > 0) {
        heading("Left out");
        line(plural(legend.edgesNotDrawn, "weaker pair", "weaker pairs") + " not drawn");
        line("(the " + groupedNumber(map.edges.size()) + " strongest are)");
    }
    if (legend.hiddenIsolated > 0) {
        // Both kinds of omission share one heading, which is written here only if the weaker pairs
        // have not already done so.
        if (legend.edgesNotDrawn == 0)
            heading("Left out");
        line(plural(legend.hiddenIsolated, one, one + "s") +
             (authors ? " without co-author" : " without neighbour"));
    }
    if (xml)
        xml->end();
    return y - top;
}

} // namespace

bool exportSVG(const Graph& graph, std::ostream& out, const ExportOptions& options,
               std::string& error) {
    // The negated comparison also catches NaN. The test comes before anything is written, so a bad
    // width leaves the stream untouched.
    if (!(options.pageWidth > 0) || !std::isfinite(options.pageWidth)) {
        error = "the SVG page width must be a positive number";
        return false;
    }
    MapOptions mapOptions;
    mapOptions.width = options.pageWidth;
    mapOptions.keepIsolated = options.keepIsolated;
    mapOptions.colorBy = options.colorBy;
    const Map map = makeMap(graph, mapOptions);

    // The page is padding, map, padding, legend, padding: a map 1000 pixels wide puts the legend
    // at 1032 and makes the page 1348 wide.
    const double legendX = kPadding + map.width + kPadding;
    // The root element states the height before any content, so the legend is measured first. The
    // drawing call below must use the same map and position.
    const double legendHeight = writeLegend(nullptr, map, legendX, kPadding);
    const double width = std::ceil(legendX + kLegendWidth + kPadding);
    const double height = std::ceil(std::max(map.height, legendHeight) + 2 * kPadding);

    XmlWriter xml(out, map.nodes.size() <= kIndentedNodes);
    xml.start("svg");
    xml.attribute("xmlns", "http://www.w3.org/2000/svg");
    xml.attribute("version", "1.1");
    xml.attribute("width", px(width));
    xml.attribute("height", px(height));
    xml.attribute("viewBox", "0 0 " + px(width) + " " + px(height));
    // The white background must come first, since SVG paints later elements over earlier ones. For
    // the same reason edges, nodes and labels are written in that order.
    xml.start("rect");
    xml.attribute("width", px(width));
    xml.attribute("height", px(height));
    xml.attribute("fill", "#ffffff");
    xml.end();
    xml.start("g");
    xml.attribute("id", "map");
    // Map coordinates start at 0, and this shift adds the padding to them all at once.
    xml.attribute("transform", "translate(" + px(kPadding) + "," + px(kPadding) + ")");
    writeEdges(xml, map);
    writeNodes(xml, map);
    writeLabels(xml, map);
    xml.end();
    // Written outside the map's group, because legendX already includes the padding and would
    // otherwise be shifted twice.
    writeLegend(&xml, map, legendX, kPadding);
    // The svg element is still open here. What finish() returns, with its error, is the outcome of
    // the whole export.
    return xml.finish(error);
}

} // namespace orv
