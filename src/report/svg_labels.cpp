// Placing mark labels by a first-fit search over rows and sides. It only
// computes boxes; the panels draw them and reserve the rows above the curves.
#include "report/svg_labels.h"

#include <algorithm>
#include <cstddef>

double text_width(std::string_view text, double font_size)
{
    // DejaVu Sans digits are 0.64 em wide, capitals up to 0.8 em; counting
    // characters, not the bytes of their UTF-8 sequences.
    const auto characters = static_cast<double>(std::count_if(
        text.begin(), text.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
    return characters * 0.68 * font_size;
}

namespace {

bool overlaps(const LabelSpot& one, const LabelSpot& other, double gap)
{
    return one.row == other.row && one.left < other.left + other.width + gap && other.left < one.left + one.width + gap;
}

bool crosses_a_line(const LabelSpot& spot, const std::vector<MarkLabel>& labels, double gap)
{
    return std::any_of(labels.begin(), labels.end(), [&](const MarkLabel& label) {
        return label.mark_x > spot.left - gap && label.mark_x < spot.left + spot.width + gap;
    });
}

} // namespace

std::vector<LabelSpot> place_mark_labels(const std::vector<MarkLabel>& labels, double left, double right, double gap)
{
    std::vector<LabelSpot> spots;
    const auto fits = [&](const LabelSpot& spot, bool clear_of_lines) {
        return spot.left >= left && spot.left + spot.width <= right
            && std::none_of(spots.begin(), spots.end(),
                            [&](const LabelSpot& placed) { return overlaps(spot, placed, gap); })
            && (!clear_of_lines || !crosses_a_line(spot, labels, gap / 2));
    };
    for (const MarkLabel& label : labels) {
        const int new_row = rows_taken(spots);
        // Past the edges even in a row of its own: clamped inside, in that row.
        LabelSpot chosen{std::max(left, std::min(label.mark_x + gap, right - label.width)), label.width, new_row};
        bool found = false;
        for (const bool clear_of_lines : {true, false}) {
            for (int row = 0; row <= new_row && !found; ++row) {
                for (const double spot_left : {label.mark_x + gap, label.mark_x - gap - label.width}) {
                    const LabelSpot spot{spot_left, label.width, row};
                    if (!found && fits(spot, clear_of_lines)) {
                        chosen = spot;
                        found = true;
                    }
                }
            }
        }
        spots.push_back(chosen);
    }
    return spots;
}

int rows_taken(const std::vector<LabelSpot>& spots)
{
    int rows = 0;
    for (const LabelSpot& spot : spots) {
        rows = std::max(rows, spot.row + 1);
    }
    return rows;
}
