// What a saved rate tells of its timed run: the megabytes it was rated
// from, its whole clock units and the rates one unit either side. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/read/measurement.h"

// The rates a timed run could have had: its clock counts whole units, so a
// run read as n units lasted between n - 1 and n + 1 of them.
struct RateBounds {
    double low_mb_per_s = 0; // at n + 1 units
    double high_mb_per_s = 0; // at n - 1 units; Inf at 1 unit or an Inf line
};

struct ClockReading {
    std::uint32_t elapsed_units = 0; // 0 for an Inf line
    RateBounds bounds;
};

// The figure vantrel rates a line from: g × megabytes_per_gigabyte_of its
// operation (format/result_lines.h). The average has no timed run of its
// own, and a g the figure cannot hold gives none.
std::optional<std::uint32_t> megabytes_moved(const RowKey& key, std::int64_t gigabytes_per_pass);

// The elapsed units whose rate, computed and printed as vantrel does,
// gives exactly `rate_text`; none when no whole count does, or when
// neighbouring counts print the same text. An Inf line lasted under one
// unit: its low bound is the rate of one unit. NaN and 0.00 tell nothing.
std::optional<ClockReading> read_clock_units(std::uint32_t megabytes_moved, const std::string& rate_text);

// The average of four kernels lies between the averages of their low and
// of their high bounds; none unless all four have bounds.
std::optional<RateBounds> average_bounds(const std::vector<std::optional<RateBounds>>& kernels);

// The wider side of the bounds, in percent of the rate; Inf when the high
// bound is; none for a rate that is not finite and above 0.
std::optional<double> uncertainty_percent(double rate_mb_per_s, const RateBounds& bounds);

// Lines under this many units are coarse: each is uncertain by 1% or more.
inline constexpr std::uint32_t coarse_units = 100;

// The smallest gigabytes per pass at which a run read as `elapsed_units`
// at `gigabytes_per_pass` lasts coarse_units or more even in the worst case
// the clock allows, elapsed_units - 1, and when it runs `margin_percent`
// as fast as it did (format/facts.h: the recorder's margin for its part).
// None for a line of one unit or an Inf line: it may have lasted next to
// nothing, and no g follows from it.
std::optional<std::int64_t> gigabytes_for_fine_units(std::int64_t gigabytes_per_pass, std::uint32_t elapsed_units,
                                                     std::int64_t margin_percent);
