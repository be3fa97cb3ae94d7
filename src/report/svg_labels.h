// Where the chart writes the labels of its vertical marks (cache sizes and
// step-downs): rows at the top of a plot, no two labels overlapping. Pure.
#pragma once

#include <string_view>
#include <vector>

// A generous estimate of a text's width in the chart's sans-serif font, so
// that boxes computed from it never overlap on paper.
double text_width(std::string_view text, double font_size);

struct MarkLabel {
    double mark_x = 0; // the vertical line the label names
    double width = 0;
};

struct LabelSpot {
    double left = 0;
    double width = 0;
    int row = 0; // 0 is the top row
};

// Each label just right or just left of its line, within [left, right], in
// the first row where it overlaps no label placed before it (by `gap` at
// least). A row where it also crosses no other mark's line is preferred;
// where marks crowd, it may cross a line, never a label.
std::vector<LabelSpot> place_mark_labels(const std::vector<MarkLabel>& labels, double left, double right, double gap);

// Rows the spots take, 0 for none.
int rows_taken(const std::vector<LabelSpot>& spots);
