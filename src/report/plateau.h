// The plateaus of a block sweep: ranges of block sizes over which the rate
// holds, that is the cache levels and main memory. Pure; never prints.
#pragma once

#include <cstdint>
#include <vector>

#include "report/measurement.h"
#include "report/series.h"

struct SweepPoint {
    std::uint32_t block_kb = 0;
    double rate_mb_per_s = 0;
};

struct Plateau {
    std::uint32_t first_block_kb = 0;
    std::uint32_t last_block_kb = 0;
    std::size_t block_count = 0;
    double median_mb_per_s = 0;
};

// The default band: the clock's 1/91 s ticks and a loaded machine move a
// single timed run by several percent, a cache level's end by far more.
constexpr double default_tolerance_percent = 10;

// Walking up the block sizes, a block joins the current stretch while every
// rate of the stretch stays within tolerance_percent of the stretch's
// median; otherwise it starts a new stretch. A stretch of two or more
// block sizes is a plateau; a lone block size between two is a transition.
// Inf and NaN rates are left out. `points` are in increasing block size.
std::vector<Plateau> find_plateaus(const std::vector<SweepPoint>& points, double tolerance_percent);

// The last block size of each plateau followed by one whose median is
// lower by more than the tolerance: where a cache level ends.
std::vector<std::uint32_t> step_down_blocks(const std::vector<Plateau>& plateaus, double tolerance_percent);

// A series' points of one sweep (benchmark and test), by the median of its
// runs, in increasing block size; blocks no run of the series has are left out.
std::vector<SweepPoint> sweep_points(const std::vector<Run>& runs, const Series& series, Benchmark benchmark,
                                     Test test);
