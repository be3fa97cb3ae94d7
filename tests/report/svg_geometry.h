// Test support: the drawn chart read back as geometry, one element per line
// as the chart writes them, with the boxes of texts and the lines drawn.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// One element of the drawn chart, as the chart writes it: one per line.
struct Element {
    std::string name; // "text", "circle", "path", ...
    std::map<std::string, std::string> attributes;
    std::string text; // a text element's content
    std::string panel; // the id of the sweep panel it is drawn in, or ""
};

std::vector<Element> elements_of(const std::string& svg);

// The value of a numeric attribute.
double number(const Element& element, const std::string& name);

struct Box {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// Where a text's glyphs lie: at most 0.64 em a character (DejaVu Sans
// digits, K and b are narrower), 0.76 em above the baseline and 0.24 below.
// Measured apart from the chart's own estimate, which must be the larger.
Box text_box(const Element& text);

// Closer than 2 pixels side by side: words that touch read as one.
bool boxes_meet(const Box& one, const Box& other);

bool inside(const Box& box, double x, double y);

// The points of a path of M and L commands every half pixel along it.
std::vector<std::pair<double, double>> traced(const std::string& d);

struct Segment {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
};

// The straight pieces of a path of M and L commands.
std::vector<Segment> segments(const std::string& d);

// Every vertical line drawn: marks, ticks, rules and the whiskers of error
// bars. The faint grid is left out: labels are written over it on a halo.
std::vector<Segment> vertical_lines(const std::vector<Element>& elements);

bool crosses(const Segment& line, const Box& box);
