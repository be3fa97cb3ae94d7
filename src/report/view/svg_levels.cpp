// Placing a level's name by trying places outwards from its segment's middle.
// It only computes areas; the sweep panel draws the segment and the name.
#include "report/view/svg_levels.h"

#include <algorithm>
#include <cmath>

bool meets(const Area& one, const Area& other)
{
    return one.left <= other.right && other.left <= one.right && one.top <= other.bottom && other.top <= one.bottom;
}

bool crosses(const Stroke& stroke, const Area& area)
{
    // Liang-Barsky: clip the stroke's parameter range to each side in turn.
    double from = 0;
    double to = 1;
    const double dx = stroke.x2 - stroke.x1;
    const double dy = stroke.y2 - stroke.y1;
    const double steps[4][2] = {{-dx, stroke.x1 - area.left},
                                {dx, area.right - stroke.x1},
                                {-dy, stroke.y1 - area.top},
                                {dy, area.bottom - stroke.y1}};
    for (const auto& [direction, room] : steps) {
        if (direction == 0) {
            if (room < 0) {
                return false; // parallel to the side and outside it
            }
            continue;
        }
        const double at = room / direction;
        if (direction < 0) {
            from = std::max(from, at);
        } else {
            to = std::min(to, at);
        }
        if (from > to) {
            return false;
        }
    }
    return true;
}

std::optional<Area> place_level_label(double width, double height, double first_x, double last_x, double segment_y,
                                      double reach, const Area& plot, const PlotContents& contents, double gap)
{
    const double middle = (first_x + last_x) / 2;
    const double farthest = (last_x - first_x) / 2 + reach;
    const auto is_free = [&](const Area& spot) {
        const Area padded{spot.left - gap, spot.top - gap, spot.right + gap, spot.bottom + gap};
        return spot.left >= plot.left && spot.right <= plot.right && spot.top >= plot.top && spot.bottom <= plot.bottom
            && std::none_of(contents.areas.begin(), contents.areas.end(),
                            [&](const Area& area) { return meets(padded, area); })
            && std::none_of(contents.strokes.begin(), contents.strokes.end(),
                            [&](const Stroke& stroke) { return crosses(stroke, padded); });
    };
    // Every 2 pixels outwards, to the right first; above the segment first,
    // clear of its thick line.
    constexpr double step = 2;
    constexpr double clear_of_segment = 4;
    const auto steps = static_cast<std::size_t>(std::max(0.0, farthest) / step);
    for (std::size_t taken = 0; taken <= steps; ++taken) {
        const double offset = static_cast<double>(taken) * step;
        for (const double centre : {middle + offset, middle - offset}) {
            for (const double top : {segment_y - clear_of_segment - height, segment_y + clear_of_segment}) {
                const Area spot{centre - width / 2, top, centre + width / 2, top + height};
                if (is_free(spot)) {
                    return spot;
                }
            }
        }
    }
    return std::nullopt;
}
