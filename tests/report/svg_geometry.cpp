// Reading the drawn chart back: its elements by a pattern over each line,
// and the boxes and lines they take on the page.
#include "svg_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>

#include "report_run.h"

// Turns the chart's SVG text into elements, and those into boxes, points and segments that tests
// can compare. It reads line by line rather than as general XML, so it holds only while each
// element starts its own line. The box and line helpers take their coordinates from the attributes
// through number(). Page coordinates grow downwards, so a box's top is the smaller y.
std::vector<Element> elements_of(const std::string& svg)
{
    static const std::regex attribute(R"re(([\w:-]+)="([^"]*)")re");
    std::vector<Element> elements;
    std::string panel;
    for (const std::string& line : lines_of(svg)) {
        // Any line that starts with a closing g ends the panel, so a sweep group must hold no
        // inner group closed that way.
        if (line.rfind("</g>", 0) == 0) {
            panel.clear();
            continue;
        }
        if (line.size() < 2 || line[0] != '<' || line[1] == '?' || line[1] == '!' || line[1] == '/') {
            continue;
        }
        Element element;
        const std::size_t tag_end = line.find('>');
        const std::string tag = line.substr(1, tag_end - 1);
        element.name = tag.substr(0, tag.find_first_of(" /"));
        for (std::sregex_iterator it(tag.begin(), tag.end(), attribute), end; it != end; ++it) {
            element.attributes[(*it)[1]] = (*it)[2];
        }
        const std::size_t close = line.find("</", tag_end);
        if (close != std::string::npos) {
            element.text = line.substr(tag_end + 1, close - tag_end - 1);
        }
        // The panel is set before it is copied below, so the sweep's own g element counts as part
        // of its panel.
        if (element.name == "g" && element.attributes["class"] == "sweep") {
            panel = element.attributes["id"];
        }
        element.panel = panel;
        elements.push_back(element);
    }
    return elements;
}

double number(const Element& element, const std::string& name)
{
    // A missing attribute or one that does not start with a number throws, so callers check the
    // element's kind first.
    return std::stod(element.attributes.at(name));
}

Box text_box(const Element& text)
{
    const double size = number(text, "font-size");
    // size() counts bytes, so a character of several UTF-8 bytes only makes the box wider.
    const double width = 0.64 * size * static_cast<double>(text.text.size());
    const double x = number(text, "x");
    const std::string anchor = text.attributes.count("text-anchor") ? text.attributes.at("text-anchor") : "start";
    const double left = anchor == "middle" ? x - width / 2 : anchor == "end" ? x - width : x;
    const double y = number(text, "y");
    if (text.attributes.count("transform")) {
        // rotate(-90 x y), the rate axis's title: the text runs upwards.
        EXPECT_EQ(text.attributes.at("transform").rfind("rotate(-90 ", 0), 0u);
        // Turned about its own anchor, an offset (a, b) becomes (b, -a). With size 10, five
        // characters centred at (20, 100) have width 32 and left 4, giving the box 12.4, 84 to
        // 22.4, 116.
        return {x - 0.76 * size, y - (left + width - x), x + 0.24 * size, y + (x - left)};
    }
    return {left, y - 0.76 * size, left + width, y + 0.24 * size};
}

bool boxes_meet(const Box& one, const Box& other)
{
    // The comparisons are strict: a gap of exactly 2 pixels does not meet, nor do boxes that only
    // touch vertically.
    return one.left < other.right + 2 && other.left < one.right + 2 && one.top < other.bottom && other.top < one.bottom;
}

bool inside(const Box& box, double x, double y)
{
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

std::vector<std::pair<double, double>> traced(const std::string& d)
{
    std::vector<std::pair<double, double>> points;
    std::istringstream commands(d);
    char command = 0;
    double x = 0;
    double y = 0;
    while (commands >> command >> x >> y) {
        if (command == 'L' && !points.empty()) {
            const auto [from_x, from_y] = points.back();
            // The added 1 keeps the spacing under half a pixel and the divisor above zero: a
            // length of 3 gives 7 steps, so 6 points between the ends.
            const int steps = static_cast<int>(std::hypot(x - from_x, y - from_y) * 2) + 1;
            for (int step = 1; step < steps; ++step) {
                const double fraction = static_cast<double>(step) / steps;
                points.emplace_back(from_x + (x - from_x) * fraction, from_y + (y - from_y) * fraction);
            }
        }
        points.emplace_back(x, y);
    }
    return points;
}

std::vector<Segment> segments(const std::string& d)
{
    std::vector<Segment> pieces;
    std::istringstream commands(d);
    char command = 0;
    double x = 0;
    double y = 0;
    double from_x = 0;
    double from_y = 0;
    while (commands >> command >> x >> y) {
        // An M only moves the start, so "M 0 0 L 0 9 M 5 0 L 5 9" gives two segments and none
        // joining them.
        if (command == 'L') {
            pieces.push_back({from_x, from_y, x, y});
        }
        from_x = x;
        from_y = y;
    }
    return pieces;
}

std::vector<Segment> vertical_lines(const std::vector<Element>& elements)
{
    std::vector<Segment> lines;
    for (const Element& element : elements) {
        const std::string kind = element.attributes.count("class") ? element.attributes.at("class") : "";
        // The name is tested first because number() would throw on elements without x1.
        if (element.name == "line" && kind != "grid" && number(element, "x1") == number(element, "x2")) {
            lines.push_back(
                {number(element, "x1"), number(element, "y1"), number(element, "x2"), number(element, "y2")});
        }
        if (element.name == "path" && kind == "error-bar") {
            for (const Segment& piece : segments(element.attributes.at("d"))) {
                // Keeps the whisker and drops the level caps and slanted arrowhead strokes.
                if (piece.x1 == piece.x2) {
                    lines.push_back(piece);
                }
            }
        }
    }
    return lines;
}

bool crosses(const Segment& line, const Box& box)
{
    // Uses x1 alone, so the line must be vertical; its ends may come in either order, and running
    // along an edge is no crossing.
    return line.x1 > box.left && line.x1 < box.right && std::min(line.y1, line.y2) < box.bottom
        && std::max(line.y1, line.y2) > box.top;
}
