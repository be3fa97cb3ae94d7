// Choosing tick steps, placing block sizes on a base-2 scale and thinning
// tick labels. No drawing here: the panels place what these return.
#include "report/view/svg_axes.h"

#include <cmath>
#include <cstddef>

RateTicks rate_ticks(double highest_mb_per_s)
{
    RateTicks ticks;
    if (!(highest_mb_per_s > 0) || !std::isfinite(highest_mb_per_s)) {
        return ticks;
    }
    const double rough_step = highest_mb_per_s / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough_step)));
    const double leading = rough_step / magnitude;
    ticks.step_mb_per_s = (leading <= 1 ? 1 : leading <= 2 ? 2 : leading <= 5 ? 5 : 10) * magnitude;
    ticks.top_mb_per_s = std::ceil(highest_mb_per_s / ticks.step_mb_per_s) * ticks.step_mb_per_s;
    ticks.decimals = ticks.step_mb_per_s >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(ticks.step_mb_per_s)));
    return ticks;
}

BlockAxis block_axis(std::uint32_t first_block_kb, std::uint32_t last_block_kb, double left, double width)
{
    BlockAxis axis{left, width, std::log2(first_block_kb), std::log2(last_block_kb)};
    if (!(axis.highest_exponent > axis.lowest_exponent)) {
        axis.lowest_exponent -= 1;
        axis.highest_exponent = axis.lowest_exponent + 2;
    }
    return axis;
}

double block_x(const BlockAxis& axis, double block_kb)
{
    return axis.left
        + (std::log2(block_kb) - axis.lowest_exponent) * axis.width / (axis.highest_exponent - axis.lowest_exponent);
}

std::vector<bool> labelled_ticks(const std::vector<double>& centres, const std::vector<double>& widths, double gap)
{
    const std::size_t count = centres.size();
    const auto apart = [&](std::size_t left, std::size_t right) {
        return centres[right] - widths[right] / 2 - (centres[left] + widths[left] / 2) >= gap;
    };
    std::vector<bool> kept(count, true);
    bool all_fit = true;
    for (std::size_t index = 1; index < count; ++index) {
        all_fit = all_fit && apart(index - 1, index);
    }
    if (all_fit) {
        return kept;
    }
    // The last is always kept, so every second one is counted from it.
    const std::size_t last = count - 1;
    for (std::size_t index = 1; index < last; ++index) {
        kept[index] = (last - index) % 2 == 0;
    }
    // Then, left to right, each one is dropped that collides with the one
    // kept before it or with the last, and each one left out is put back
    // when it fits between its kept neighbours (small numbers near the
    // first block size often do).
    std::size_t previous = 0;
    for (std::size_t index = 1; index < last; ++index) {
        std::size_t next = index + 1;
        while (next < last && !kept[next]) {
            ++next;
        }
        kept[index] = apart(previous, index) && apart(index, kept[index] ? last : next);
        if (kept[index]) {
            previous = index;
        }
    }
    // The first and the last alone may still collide on a very narrow axis:
    // the last wins, as it names the largest block.
    kept[0] = apart(0, last);
    return kept;
}
