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
            0};
}

// Where `plateau` steps down, among the finite points after it up to the
// next level's first block size (`next`, none for the last level): the
// first point really below it whose fall persists.
void find_step_down(Plateau& plateau, const std::vector<SweepPoint>& finite, const Stretch* next,
                    double tolerance_percent)
{
    const auto below = [&](const SweepPoint& point) {
        return point.rate_mb_per_s < plateau.median_mb_per_s
            && differ_for_real(point.rate_mb_per_s, bounds_of(point), plateau.median_mb_per_s, plateau.bounds,
                               tolerance_percent);
    };
    const std::uint32_t scan_end_kb = next ? next->first_block_kb : std::numeric_limits<std::uint32_t>::max();
    // A next plateau really below holds the fall, however noisy its first block sizes.
    const bool next_really_below = next && median_of(next->rates_mb_per_s) < plateau.median_mb_per_s
        && differ_for_real(median_of(next->rates_mb_per_s), bounds_of(*next), plateau.median_mb_per_s, plateau.bounds,
                           tolerance_percent);
    const auto persists = [&](std::size_t at) {
        if (at + 1 == finite.size() || below(finite[at + 1])) {
            return true;
        }
        if (!next_really_below) {
            return false;
        }
        // Up to the next plateau, no block size came back into the band.
        for (std::size_t later = at; later < finite.size() && finite[later].block_kb < scan_end_kb; ++later) {
            if (!below(finite[later])) {
                return false;
            }
        }
        return true;
    };
    for (std::size_t at = 1; at < finite.size(); ++at) {
        const SweepPoint& point = finite[at];
        if (point.block_kb <= plateau.last_block_kb || point.block_kb > scan_end_kb || !below(point)) {
            continue;
        }
        if (persists(at)) {
            plateau.steps_down_after = true;
            plateau.step_after_kb = finite[at - 1].block_kb;
            plateau.step_to_kb = point.block_kb;
            plateau.step_to_mb_per_s = point.rate_mb_per_s;
            return;
        }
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
