// Axis arithmetic for the chart: round rate ticks and the base-2 block axis.
// Pure; it knows nothing of SVG or of runs.
#pragma once

#include <cstdint>
#include <string>

struct RateTicks {
    double step_mb_per_s = 1; // 1, 2 or 5 times a power of ten
    double top_mb_per_s = 1; // a multiple of the step, at least the highest rate
    int decimals = 0; // enough to tell two ticks apart
};

// Four to ten ticks from 0 up past `highest_mb_per_s`; 0 to 1 when there is
// no positive rate to show.
RateTicks rate_ticks(double highest_mb_per_s);

// The base-2 exponent of a block size that is a power of two.
int block_exponent(std::uint32_t block_kb);

