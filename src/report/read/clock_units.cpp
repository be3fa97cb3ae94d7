// Recovering the clock units of a saved rate with vantrel's own rate
// arithmetic and text. It accepts only a count that reprints the text.
#include "report/read/clock_units.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "format/facts.h"
#include "format/rate_text.h"
#include "timing/rate.h"

namespace {

// The rate vantrel prints for a run of `elapsed_units`, as a double.
double printed_rate(std::uint32_t megabytes, std::uint32_t elapsed_units)
{
    return extended_to_double(compute_rate(megabytes, 0, elapsed_units));
}

} // namespace

std::optional<std::uint32_t> megabytes_moved(const RowKey& key, std::int64_t gigabytes_per_pass)
{
    const std::int64_t factor = megabytes_per_gigabyte_of(key.operation);
    if (factor == 0 || gigabytes_per_pass < 0
        || gigabytes_per_pass > std::numeric_limits<std::uint32_t>::max() / factor) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(gigabytes_per_pass * factor);
}

std::optional<ClockReading> read_clock_units(std::uint32_t megabytes_moved, const std::string& rate_text_read)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    if (megabytes_moved == 0) {
        return std::nullopt; // 0.00 at any count, NaN at none
    }
    if (rate_text_read == "Inf") {
        return ClockReading{0, {printed_rate(megabytes_moved, 1), inf}};
    }
    double rate_mb_per_s = 0;
    const char* const end = rate_text_read.data() + rate_text_read.size();
    const auto [stop, error] = std::from_chars(rate_text_read.data(), end, rate_mb_per_s, std::chars_format::fixed);
    if (error != std::errc() || stop != end || !(rate_mb_per_s > 0) || !std::isfinite(rate_mb_per_s)) {
        return std::nullopt;
    }
    // The printed text is rounded to two decimals, so the nearest count may
    // be one off where counts are far apart in rate: try its neighbours too.
    const double nearest = std::round(static_cast<double>(megabytes_moved) * clock_units_per_second / rate_mb_per_s);
    if (!(nearest >= 1 && nearest <= std::numeric_limits<std::uint32_t>::max() - 2)) {
        return std::nullopt;
    }
    const auto text_at = [&](std::uint32_t count) { return rate_text(printed_rate(megabytes_moved, count)); };
    const auto guess = static_cast<std::uint32_t>(nearest);
    std::optional<std::uint32_t> units;
    for (const std::uint32_t count : {guess, guess - 1, guess + 1}) {
        if (count != 0 && !units && text_at(count) == rate_text_read) {
            units = count;
        }
    }
    // A text that two counts print does not tell the count.
    if (!units || text_at(*units + 1) == rate_text_read || (*units > 1 && text_at(*units - 1) == rate_text_read)) {
        return std::nullopt;
    }
    return ClockReading{
        *units,
        {printed_rate(megabytes_moved, *units + 1), *units == 1 ? inf : printed_rate(megabytes_moved, *units - 1)}};
}

std::optional<RateBounds> average_bounds(const std::vector<std::optional<RateBounds>>& kernels)
{
    if (kernels.size() != 4) {
        return std::nullopt;
    }
    RateBounds sum;
    for (const std::optional<RateBounds>& kernel : kernels) {
        if (!kernel) {
            return std::nullopt;
        }
        sum.low_mb_per_s += kernel->low_mb_per_s;
        sum.high_mb_per_s += kernel->high_mb_per_s;
    }
    return RateBounds{sum.low_mb_per_s / 4, sum.high_mb_per_s / 4};
}

std::optional<double> uncertainty_percent(double rate_mb_per_s, const RateBounds& bounds)
{
    if (!std::isfinite(rate_mb_per_s) || !(rate_mb_per_s > 0)) {
        return std::nullopt;
    }
    const double wider = std::max(bounds.high_mb_per_s - rate_mb_per_s, rate_mb_per_s - bounds.low_mb_per_s);
    return wider / rate_mb_per_s * 100;
}

std::optional<std::int64_t> gigabytes_for_fine_units(std::int64_t gigabytes_per_pass, std::uint32_t elapsed_units,
                                                     std::int64_t margin_percent)
{
    // A line read as n units lasted more than n - 1, and units grow with g,
    // and shrink as the line runs faster: g' ≥ coarse_units × g × margin /
    // (n - 1), rounded up, lasts coarse_units or more.
    if (elapsed_units < 2) {
        return std::nullopt; // it may have lasted next to nothing: no time to scale
    }
    constexpr std::int64_t percent = 100;
    const std::int64_t shortest = (static_cast<std::int64_t>(elapsed_units) - 1) * percent;
    return (gigabytes_per_pass * coarse_units * margin_percent + shortest - 1) / shortest;
}
