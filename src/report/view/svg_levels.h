// Where a sweep panel writes the name of a cache level beside the segment of
// its rate: clear of everything else drawn in the plot. Pure geometry.
#pragma once

#include <optional>
#include <vector>

// An axis-aligned rectangle of the plot (y grows downwards).
struct Area {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// A straight line drawn in the plot: a curve's piece, a whisker, a mark.
struct Stroke {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
};

// Everything a label must keep clear of.
struct PlotContents {
    std::vector<Area> areas; // texts, points, bands, the rows of mark labels
    std::vector<Stroke> strokes;
};

bool meets(const Area& one, const Area& other);

// Whether the stroke passes through or touches the area.
bool crosses(const Stroke& stroke, const Area& area);

// A label of `width` and `height` for a horizontal segment at `segment_y`
// from `first_x` to `last_x`: just above or just below it, centred as near
// the segment's middle as it can be, no further out than `reach` beyond its
// ends, inside `plot` and clear of `contents` by `gap`. None when no such
// place is free.
std::optional<Area> place_level_label(double width, double height, double first_x, double last_x, double segment_y,
                                      double reach, const Area& plot, const PlotContents& contents, double gap);
