// The plateaus of a block sweep: ranges of block sizes over which the rate
// holds, that is the cache levels and main memory. Pure; never prints.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "report/read/clock_units.h"
#include "report/read/measurement.h"

struct SweepPoint {
    std::uint32_t block_kb = 0;
    double rate_mb_per_s = 0;
    // The rates the point could have had (clock units, and for repeats the
    // spread of the runs); empty when they are not known: the rate alone.
    std::optional<RateBounds> bounds;
};

struct Plateau {
    std::uint32_t first_block_kb = 0;
    std::uint32_t last_block_kb = 0;
    std::size_t block_count = 0; // block sizes whose rates make the median
    double median_mb_per_s = 0;
    RateBounds bounds; // the medians of its points' low and high bounds
    bool steps_down_after = false; // the rate falls below it for good after step_after_kb
    // The last block size before the fall (the plateau's last, or a later one
    // whose rate came back into its band after a dip), the first below it
    // and that one's rate.
    std::uint32_t step_after_kb = 0;
    std::uint32_t step_to_kb = 0;
    double step_to_mb_per_s = 0;
    // The plateau it steps down to; none when the fall runs to the end of
    // the sweep without one, and then the median of the rates after it.
    std::optional<std::uint32_t> below_first_block_kb;
    std::uint32_t below_last_block_kb = 0;
    double below_median_mb_per_s = 0;
};

// The default band. The clock's own uncertainty is in each rate's bounds;
// the band is for the machine's noise, which a single run does not show: on
// a shared machine neighbouring block sizes of one level differ by up to 10%
// even in runs of well over 100 clock units.
constexpr double default_tolerance_percent = 10;

// Two rates differ for real when one is outside tolerance_percent of the
// other and their bounds do not meet; a rate exactly at the tolerance is
// within it. Walking up the block sizes, a block joins the current stretch
// unless its rate differs for real from the stretch's median (with the
// stretch's bounds the medians of its points' bounds); otherwise it starts
// a new stretch. A stretch of two or more block sizes is a plateau; a lone
// block size is a transition, or a stray timing. Two plateaus with only lone
// block sizes between them and medians that do not differ for real are one
// plateau: a stray timing does not split a cache level. Inf and NaN rates are
// left out. `points` are in increasing block size.
//
// A plateau steps down where the fall persists: at the first block size
// after it whose rate differs for real from its median and lies below it,
// when every rate from there up to the next plateau (or to the end of the
// sweep, when no plateau follows) does too, and that plateau is really
// below. A fall that comes back is noise however many block sizes it lasts:
// one that a later plateau climbs back from to a median that does not
// differ for real from it is no step either.
std::vector<Plateau> find_plateaus(const std::vector<SweepPoint>& points, double tolerance_percent);

// The block size after which each plateau's rate steps down.
std::vector<std::uint32_t> step_down_blocks(const std::vector<Plateau>& plateaus);
