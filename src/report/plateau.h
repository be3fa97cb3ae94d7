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
    std::size_t block_count = 0; // block sizes whose rates make the median
    double median_mb_per_s = 0;
    bool steps_down_after = false; // the next block size's rate is below the band
};

// The default band: the clock's 1/91 s ticks and a loaded machine move a
// single timed run by several percent, a cache level's end by far more.
constexpr double default_tolerance_percent = 10;

// Walking up the block sizes, a block joins the current stretch when its
// rate lies within tolerance_percent of the median of the stretch so far;
// otherwise it starts a new stretch. A stretch of two or more block sizes
// is a plateau; a lone block size is a transition, or a stray timing. Two
// plateaus with only lone block sizes between them and medians within the
// tolerance of each other are one plateau: a stray timing does not split
// a cache level. Inf and NaN rates are left out. `points` are in
// increasing block size. A plateau steps down after its last block size
// when the next block size's rate is lower than the plateau's median by
// more than the tolerance, and no later plateau climbs back into its band.
std::vector<Plateau> find_plateaus(const std::vector<SweepPoint>& points, double tolerance_percent);

// The last block size of each plateau after which the rate steps down:
// where a cache level ends.
std::vector<std::uint32_t> step_down_blocks(const std::vector<Plateau>& plateaus);

// A series' points of one sweep (benchmark and operation), by the median of its
// runs, in increasing block size; blocks no run of the series has are left out.
std::vector<SweepPoint> sweep_points(const std::vector<SavedRun>& runs, const Series& series, Benchmark benchmark,
                                     Operation operation);
