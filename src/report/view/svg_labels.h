// Where the chart writes the labels of its vertical marks (cache sizes and
// step-downs): rows at the top of a plot, no label crossed by a line. Pure.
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
    // The mark's line runs up into the label's row, beside it; otherwise it
    // stops below the rows, as another label stands in its way.
    bool line_reaches = false;
};

// Each label in a row at the top of the plot, within [left, right], by `gap`
// clear of every other label, and just right or just left of its line. A
// mark's line rises through the rows up to its label's when no label is in
// its way, and stops below the rows otherwise; no line rises across a label.
// Preferred, in turn: a row (of the first few) where the line can rise to the
// label and the label lies over no other mark's line; one where the line can
// rise; the first row where no risen line crosses the label; the first row
// with room, the lines across it then stopping below the rows. Labels are
// placed in the order given.
std::vector<LabelSpot> place_mark_labels(const std::vector<MarkLabel>& labels, double left, double right, double gap);

// The label a vertical line at x would cross, in any row.
bool crosses_a_label(const std::vector<LabelSpot>& spots, double x, double gap);

// Rows the spots take, 0 for none.
int rows_taken(const std::vector<LabelSpot>& spots);
