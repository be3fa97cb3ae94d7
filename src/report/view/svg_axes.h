// Axis arithmetic for the chart: round rate ticks, the base-2 block axis and
// which block sizes get a tick label. Pure; it knows nothing of SVG or runs.
#pragma once

#include <cstdint>
#include <vector>

struct RateTicks {
    double step_mb_per_s = 1; // 1, 2 or 5 times a power of ten
    double top_mb_per_s = 1; // a multiple of the step, at least the highest rate
    int decimals = 0; // enough to tell two ticks apart
};

// Four to ten ticks from 0 up past `highest_mb_per_s`; 0 to 1 when there is
// no positive rate to show.
RateTicks rate_ticks(double highest_mb_per_s);

// Block sizes from `left` to `left + width`, each doubling one equal step.
// A single block size is drawn in the middle.
struct BlockAxis {
    double left = 0;
    double width = 1;
    double lowest_exponent = 0;
    double highest_exponent = 1;
};

BlockAxis block_axis(std::uint32_t first_block_kb, std::uint32_t last_block_kb, double left, double width);

// Any size, also one that is not a power of two (a cache of 48 Kb).
double block_x(const BlockAxis& axis, double block_kb);

// The tick labels to draw, of labels centred at `centres` (ascending) with
// the given widths: every one when they all fit, else every second one
// counted from the last, and always the first and the last. A label that
// would come closer than `gap` to one already kept is left out, so no two
// labels ever touch.
std::vector<bool> labelled_ticks(const std::vector<double>& centres, const std::vector<double>& widths, double gap);
