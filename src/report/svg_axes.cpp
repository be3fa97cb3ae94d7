// Choosing tick steps and placing block sizes on a base-2 scale. No layout
// here: positions are the chart's business.
#include "report/svg_axes.h"

#include <cmath>
#include <cstdio>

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

int block_exponent(std::uint32_t block_kb)
{
    int exponent = 0;
    while (block_kb > 1) {
        block_kb >>= 1;
        ++exponent;
    }
    return exponent;
}
