// Placing mark labels by a first-fit search over rows and sides. It only
// computes boxes; the panels draw them and reserve the rows above the curves.
#include "report/view/svg_labels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

double text_width(std::string_view text, double font_size)
{
    // DejaVu Sans digits are 0.64 em wide, capitals up to 0.8 em; counting
    // characters, not the bytes of their UTF-8 sequences.
    const auto characters = static_cast<double>(std::count_if(
        text.begin(), text.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
    constexpr double em_per_character = 0.68;
    return characters * em_per_character * font_size;
}

namespace {

// Beyond this many rows a label no longer opens a row of its own just so
// that its line can reach it: the rows take height from the curves.
constexpr int reaching_rows = 4;

bool overlaps(const LabelSpot& one, const LabelSpot& other, double gap)
{
    return one.row == other.row && one.left < other.left + other.width + gap && other.left < one.left + one.width + gap;
}

bool crossed_at(const LabelSpot& spot, double x, double gap)
{
    return x > spot.left - gap && x < spot.left + spot.width + gap;
}

// The labels being placed and the spots given so far, one per label in turn.
struct Placing {
    const std::vector<MarkLabel>& labels;
    std::vector<LabelSpot> spots;
    double left = 0;
    double right = 0;
    double gap = 0;
};

bool inside(const Placing& placing, const LabelSpot& spot)
{
    return spot.left >= placing.left && spot.left + spot.width <= placing.right;
}

bool free_of_labels(const Placing& placing, const LabelSpot& spot)
{
    return std::none_of(placing.spots.begin(), placing.spots.end(),
                        [&](const LabelSpot& placed) { return overlaps(spot, placed, placing.gap); });
}

// No placed line rises into the spot's row across it.
bool free_of_lines(const Placing& placing, const LabelSpot& spot)
{
    for (std::size_t index = 0; index < placing.spots.size(); ++index) {
        if (placing.spots[index].line_reaches && placing.spots[index].row <= spot.row
            && crossed_at(spot, placing.labels[index].mark_x, placing.gap / 2)) {
            return false;
        }
    }
    return true;
}

// Over the line of no other mark, also of marks still to come, which then
// may rise to their own labels.
bool over_no_mark(const Placing& placing, const LabelSpot& spot, double own_x)
{
    return std::none_of(placing.labels.begin(), placing.labels.end(), [&](const MarkLabel& other) {
        return other.mark_x != own_x && crossed_at(spot, other.mark_x, placing.gap / 2);
    });
}

// The line rising to `row` crosses no label placed in that row or below.
bool reachable(const Placing& placing, double x, int row)
{
    return std::none_of(placing.spots.begin(), placing.spots.end(), [&](const LabelSpot& placed) {
        return placed.row >= row && crossed_at(placed, x, placing.gap / 2);
    });
}

// The label's spot, by the preferences place_mark_labels states: its line
// rising to it, best over no other line; else beside its line, which stops
// below the rows; else in the first row where no label is in the way, the
// lines across it stopping below the rows.
LabelSpot choose_spot(const Placing& placing, const MarkLabel& label)
{
    const int new_row = rows_taken(placing.spots);
    std::vector<LabelSpot> beside; // by row, right of the line first
    for (int row = 0; row <= new_row; ++row) {
        beside.push_back({label.mark_x + placing.gap, label.width, row, false});
        beside.push_back({label.mark_x - placing.gap - label.width, label.width, row, false});
    }
    const auto first = [&](auto&& wanted) {
        return std::find_if(beside.begin(), beside.end(), [&](const LabelSpot& spot) {
            return inside(placing, spot) && free_of_labels(placing, spot) && wanted(spot);
        });
    };
    const auto rises = [&](const LabelSpot& spot) {
        return spot.row < reaching_rows && free_of_lines(placing, spot) && reachable(placing, label.mark_x, spot.row);
    };
    auto found = first([&](const LabelSpot& spot) { return rises(spot) && over_no_mark(placing, spot, label.mark_x); });
    if (found == beside.end()) {
        found = first(rises);
    }
    const bool line_reaches = found != beside.end();
    if (found == beside.end()) {
        found = first([&](const LabelSpot& spot) { return free_of_lines(placing, spot); });
    }
    if (found == beside.end()) {
        found = first([](const LabelSpot&) { return true; });
    }
    // Past the edges even in a row of its own: clamped inside, in that row.
    LabelSpot chosen = found != beside.end()
        ? *found
        : LabelSpot{std::max(placing.left, std::min(label.mark_x + placing.gap, placing.right - label.width)),
                    label.width, new_row, false};
    chosen.line_reaches = line_reaches;
    return chosen;
}

// A label whose own line cannot rise to it stops the placed lines it lies
// across below the rows; its own line then rises only if nothing is in its way.
void stop_lines_across(Placing& placing, const MarkLabel& label, LabelSpot& chosen)
{
    if (chosen.line_reaches) {
        return;
    }
    for (std::size_t index = 0; index < placing.spots.size(); ++index) {
        if (placing.spots[index].row <= chosen.row
            && crossed_at(chosen, placing.labels[index].mark_x, placing.gap / 2)) {
            placing.spots[index].line_reaches = false;
        }
    }
    chosen.line_reaches = chosen.row < reaching_rows && reachable(placing, label.mark_x, chosen.row);
}

} // namespace

std::vector<LabelSpot> place_mark_labels(const std::vector<MarkLabel>& labels, double left, double right, double gap)
{
    Placing placing{labels, {}, left, right, gap};
    for (const MarkLabel& label : labels) {
        LabelSpot chosen = choose_spot(placing, label);
        stop_lines_across(placing, label, chosen);
        placing.spots.push_back(chosen);
    }
    return placing.spots;
}

bool crosses_a_label(const std::vector<LabelSpot>& spots, double x, double gap)
{
    return std::any_of(spots.begin(), spots.end(), [&](const LabelSpot& spot) { return crossed_at(spot, x, gap / 2); });
}

int rows_taken(const std::vector<LabelSpot>& spots)
{
    int rows = 0;
    for (const LabelSpot& spot : spots) {
        rows = std::max(rows, spot.row + 1);
    }
    return rows;
}
