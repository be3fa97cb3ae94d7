// Finding the plateaus of a sweep and the block sizes where it steps down.
// One rule for the summary and the chart; it never smooths or fits a curve.
#include "report/model/plateau.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "report/model/series.h"

namespace {

// A run of neighbouring block sizes, with its points' rates and bounds.
struct Stretch {
    std::uint32_t first_block_kb = 0;
    std::uint32_t last_block_kb = 0;
    std::vector<double> rates_mb_per_s;
    std::vector<double> lows_mb_per_s;
    std::vector<double> highs_mb_per_s;
};

RateBounds bounds_of(const SweepPoint& point)
{
    return point.bounds.value_or(RateBounds{point.rate_mb_per_s, point.rate_mb_per_s});
}

RateBounds bounds_of(const Stretch& stretch)
{
    return {median_of(stretch.lows_mb_per_s), median_of(stretch.highs_mb_per_s)};
}

bool within(double rate_mb_per_s, double median_mb_per_s, double tolerance_percent)
{
    return std::fabs(rate_mb_per_s - median_mb_per_s) <= median_mb_per_s * tolerance_percent / 100;
}

// Beyond the tolerance and beyond both sides' bounds: not the clock, not the noise.
bool differ_for_real(double rate_mb_per_s, const RateBounds& bounds, double median_mb_per_s,
                     const RateBounds& median_bounds, double tolerance_percent)
{
    const bool apart
        = bounds.high_mb_per_s < median_bounds.low_mb_per_s || bounds.low_mb_per_s > median_bounds.high_mb_per_s;
    return apart && !within(rate_mb_per_s, median_mb_per_s, tolerance_percent);
}

void join(Stretch& stretch, const Stretch& other)
{
    stretch.last_block_kb = other.last_block_kb;
    for (auto [into, from] : {std::pair{&stretch.rates_mb_per_s, &other.rates_mb_per_s},
                              std::pair{&stretch.lows_mb_per_s, &other.lows_mb_per_s},
                              std::pair{&stretch.highs_mb_per_s, &other.highs_mb_per_s}}) {
        into->insert(into->end(), from->begin(), from->end());
    }
}

// Walking up the block sizes: a point joins the current stretch unless its
// rate differs for real from the stretch's median.
std::vector<Stretch> stretches_of(const std::vector<SweepPoint>& finite, double tolerance_percent)
{
    std::vector<Stretch> stretches;
    for (const SweepPoint& point : finite) {
        const RateBounds bounds = bounds_of(point);
        if (stretches.empty()
            || differ_for_real(point.rate_mb_per_s, bounds, median_of(stretches.back().rates_mb_per_s),
                               bounds_of(stretches.back()), tolerance_percent)) {
            stretches.push_back({point.block_kb, point.block_kb, {}, {}, {}});
        }
        Stretch& current = stretches.back();
        current.last_block_kb = point.block_kb;
        current.rates_mb_per_s.push_back(point.rate_mb_per_s);
        current.lows_mb_per_s.push_back(bounds.low_mb_per_s);
        current.highs_mb_per_s.push_back(bounds.high_mb_per_s);
    }
    return stretches;
}

// The stretches of two or more block sizes, two of them joined when only
// lone block sizes lie between them and their medians do not differ for real.
std::vector<Stretch> levels_of(const std::vector<Stretch>& stretches, double tolerance_percent)
{
    std::vector<Stretch> kept;
    for (const Stretch& stretch : stretches) {
        if (stretch.rates_mb_per_s.size() < 2) {
            continue;
        }
        const bool same_level = !kept.empty()
            && !differ_for_real(median_of(stretch.rates_mb_per_s), bounds_of(stretch),
                                median_of(kept.back().rates_mb_per_s), bounds_of(kept.back()), tolerance_percent);
        if (same_level) {
            join(kept.back(), stretch);
        } else {
            kept.push_back(stretch);
        }
    }
    // A level between two that do not differ for real, below both, is a
    // fall that came back: the two are one level, and the dip is left out
    // of it as lone block sizes are.
    const auto below = [&](const Stretch& dip, const Stretch& level) {
        return median_of(dip.rates_mb_per_s) < median_of(level.rates_mb_per_s)
            && differ_for_real(median_of(dip.rates_mb_per_s), bounds_of(dip), median_of(level.rates_mb_per_s),
                               bounds_of(level), tolerance_percent);
    };
    for (std::size_t at = 1; at + 1 < kept.size();) {
        const bool came_back = below(kept[at], kept[at - 1]) && below(kept[at], kept[at + 1])
            && !differ_for_real(median_of(kept[at + 1].rates_mb_per_s), bounds_of(kept[at + 1]),
                                median_of(kept[at - 1].rates_mb_per_s), bounds_of(kept[at - 1]), tolerance_percent);
        if (came_back) {
            join(kept[at - 1], kept[at + 1]);
            kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(at),
                       kept.begin() + static_cast<std::ptrdiff_t>(at) + 2);
            at = std::max<std::size_t>(at - 1, 1);
        } else {
            ++at;
        }
    }
    return kept;
}

Plateau plateau_of(const Stretch& stretch)
{
    return {stretch.first_block_kb,
            stretch.last_block_kb,
            stretch.rates_mb_per_s.size(),
            median_of(stretch.rates_mb_per_s),
            bounds_of(stretch),
            false,
            0,
            0,
            0,
            std::nullopt,
            0,
            0};
}

// Where `plateau` steps down, among the finite points after it up to the
// next level's first block size (`next`, none for the last level): the
// first point really below it from which every rate stays below, up to a
// next level that is really below too, or to the end.
void find_step_down(Plateau& plateau, const std::vector<SweepPoint>& finite, const Stretch* next,
                    double tolerance_percent)
{
    const auto below = [&](const SweepPoint& point) {
        return point.rate_mb_per_s < plateau.median_mb_per_s
            && differ_for_real(point.rate_mb_per_s, bounds_of(point), plateau.median_mb_per_s, plateau.bounds,
                               tolerance_percent);
    };
    // A next level above is a rise: whatever fell before it came back.
    if (next
        && !(median_of(next->rates_mb_per_s) < plateau.median_mb_per_s
             && differ_for_real(median_of(next->rates_mb_per_s), bounds_of(*next), plateau.median_mb_per_s,
                                plateau.bounds, tolerance_percent))) {
        return;
    }
    const std::uint32_t scan_end_kb = next ? next->first_block_kb : std::numeric_limits<std::uint32_t>::max();
    std::vector<double> after_mb_per_s;
    std::size_t fall = 0;
    for (std::size_t at = 1; at < finite.size(); ++at) {
        const SweepPoint& point = finite[at];
        if (point.block_kb <= plateau.last_block_kb || point.block_kb >= scan_end_kb) {
            continue;
        }
        if (!below(point)) {
            fall = 0; // came back into the band: the fall before it was noise
            after_mb_per_s.clear();
        } else if (fall == 0) {
            fall = at;
        }
        if (fall != 0) {
            after_mb_per_s.push_back(point.rate_mb_per_s);
        }
    }
    // With a next level the fall may start at its first block size.
    if (fall == 0 && next) {
        const auto first = std::find_if(finite.begin(), finite.end(),
                                        [&](const SweepPoint& point) { return point.block_kb == scan_end_kb; });
        fall = first != finite.end() && below(*first) ? static_cast<std::size_t>(first - finite.begin()) : 0;
    }
    if (fall == 0) {
        return;
    }
    plateau.steps_down_after = true;
    plateau.step_after_kb = finite[fall - 1].block_kb;
    plateau.step_to_kb = finite[fall].block_kb;
    plateau.step_to_mb_per_s = finite[fall].rate_mb_per_s;
    if (next) {
        plateau.below_first_block_kb = next->first_block_kb;
        plateau.below_last_block_kb = next->last_block_kb;
        plateau.below_median_mb_per_s = median_of(next->rates_mb_per_s);
    } else {
        plateau.below_median_mb_per_s = median_of(after_mb_per_s);
    }
}

// Past the end of a cache level the rate never comes back to it: a dip
// that a later plateau climbs back from was the machine, not the memory.
void drop_climbed_back_steps(std::vector<Plateau>& plateaus, double tolerance_percent)
{
    for (std::size_t i = 0; i < plateaus.size(); ++i) {
        for (std::size_t later = i + 1; later < plateaus.size(); ++later) {
            const bool really_below = plateaus[later].median_mb_per_s < plateaus[i].median_mb_per_s
                && differ_for_real(plateaus[later].median_mb_per_s, plateaus[later].bounds, plateaus[i].median_mb_per_s,
                                   plateaus[i].bounds, tolerance_percent);
            if (!really_below) {
                plateaus[i].steps_down_after = false;
            }
        }
    }
}

} // namespace

std::vector<Plateau> find_plateaus(const std::vector<SweepPoint>& points, double tolerance_percent)
{
    std::vector<SweepPoint> finite;
    std::copy_if(points.begin(), points.end(), std::back_inserter(finite),
                 [](const SweepPoint& point) { return std::isfinite(point.rate_mb_per_s); });
    const std::vector<Stretch> levels = levels_of(stretches_of(finite, tolerance_percent), tolerance_percent);
    std::vector<Plateau> plateaus;
    for (std::size_t index = 0; index < levels.size(); ++index) {
        Plateau plateau = plateau_of(levels[index]);
        find_step_down(plateau, finite, index + 1 < levels.size() ? &levels[index + 1] : nullptr, tolerance_percent);
        plateaus.push_back(plateau);
    }
    drop_climbed_back_steps(plateaus, tolerance_percent);
    return plateaus;
}

std::vector<std::uint32_t> step_down_blocks(const std::vector<Plateau>& plateaus)
{
    std::vector<std::uint32_t> blocks;
    for (const Plateau& plateau : plateaus) {
        if (plateau.steps_down_after) {
            blocks.push_back(plateau.step_after_kb);
        }
    }
    return blocks;
}
