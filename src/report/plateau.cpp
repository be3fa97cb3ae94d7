// Finding the plateaus of a sweep and the block sizes where it steps down.
// One rule for the summary and the chart; it never smooths or fits a curve.
#include "report/plateau.h"

#include <algorithm>
#include <cmath>

namespace {

// A run of neighbouring block sizes still being gathered. All its rates are kept, because the
// median is taken anew whenever a block or another stretch is compared with it.
struct Stretch {
    std::uint32_t first_block_kb = 0;
    std::uint32_t last_block_kb = 0;
    std::vector<double> rates_mb_per_s;
};

bool within(double rate_mb_per_s, double median_mb_per_s, double tolerance_percent)
{
    // The band is a share of the median, edges included, so the order of the arguments matters: at
    // 10 percent, 900 lies within the band of 1000, but 1000 does not lie within that of 900.
    return std::fabs(rate_mb_per_s - median_mb_per_s) <= median_mb_per_s * tolerance_percent / 100;
}

} // namespace

std::vector<Plateau> find_plateaus(const std::vector<SweepPoint>& points, double tolerance_percent)
{
    std::vector<Stretch> stretches;
    for (const SweepPoint& point : points) {
        // Skipping the point before the comparison keeps it from ending a stretch, so the blocks
        // on either side of it can still join.
        if (!std::isfinite(point.rate_mb_per_s)) {
            continue;
        }
        // The band moves as the stretch grows: after 1000, 980 and 960 the median is 980, so 890
        // still joins and 880 starts a new stretch.
        if (stretches.empty()
            || !within(point.rate_mb_per_s, median_of(stretches.back().rates_mb_per_s), tolerance_percent)) {
            stretches.push_back({point.block_kb, point.block_kb, {}});
        }
        stretches.back().last_block_kb = point.block_kb;
        stretches.back().rates_mb_per_s.push_back(point.rate_mb_per_s);
    }

    std::vector<Stretch> kept;
    for (const Stretch& stretch : stretches) {
        if (stretch.rates_mb_per_s.size() < 2) {
            continue;
        }
        // Lone blocks are already dropped, so this compares neighbouring plateaus. Blocks 4 and 8
        // at 1000, 16 at 500, then 32 and 64 at 980 become one plateau from 4 to 64 with a block
        // count of 4; the 16 lies inside its range but not in its median.
        const bool same_level = !kept.empty()
            && within(median_of(stretch.rates_mb_per_s), median_of(kept.back().rates_mb_per_s), tolerance_percent);
        if (same_level) {
            Stretch& joined = kept.back();
            joined.last_block_kb = stretch.last_block_kb;
            joined.rates_mb_per_s.insert(joined.rates_mb_per_s.end(), stretch.rates_mb_per_s.begin(),
                                         stretch.rates_mb_per_s.end());
        } else {
            kept.push_back(stretch);
        }
    }

    std::vector<Plateau> plateaus;
    for (const Stretch& stretch : kept) {
        Plateau plateau{stretch.first_block_kb, stretch.last_block_kb, stretch.rates_mb_per_s.size(),
                        median_of(stretch.rates_mb_per_s), false};
        // The search goes through the points, not the plateaus, so a lone block dropped above
        // still counts as the next one. It relies on points being in increasing block size.
        const auto next = std::find_if(points.begin(), points.end(), [&](const SweepPoint& point) {
            return point.block_kb > plateau.last_block_kb && std::isfinite(point.rate_mb_per_s);
        });
        plateau.steps_down_after
            = next != points.end() && next->rate_mb_per_s < plateau.median_mb_per_s * (1 - tolerance_percent / 100);
        plateaus.push_back(plateau);
    }
    // Past the end of a cache level the rate never comes back to it: a dip
    // that a later plateau climbs back from was the machine, not the memory.
    for (std::size_t i = 0; i < plateaus.size(); ++i) {
        // With medians 1000, 500 and 950 at 10 percent, the first plateau's band ends at 900; the
        // 950 reaches it, so the step after the first is withdrawn.
        const double band_bottom = plateaus[i].median_mb_per_s * (1 - tolerance_percent / 100);
        for (std::size_t later = i + 1; later < plateaus.size(); ++later) {
            if (plateaus[later].median_mb_per_s >= band_bottom) {
                plateaus[i].steps_down_after = false;
            }
        }
    }
    return plateaus;
}

std::vector<std::uint32_t> step_down_blocks(const std::vector<Plateau>& plateaus)
{
    std::vector<std::uint32_t> blocks;
    for (const Plateau& plateau : plateaus) {
        if (plateau.steps_down_after) {
            blocks.push_back(plateau.last_block_kb);
        }
    }
    return blocks;
}

std::vector<SweepPoint> sweep_points(const std::vector<SavedRun>& runs, const Series& series, Benchmark benchmark,
                                     Operation operation)
{
    std::vector<SweepPoint> points;
    for (const RowKey& key : union_rows(runs)) {
        if (key.benchmark != benchmark || key.operation != operation) {
            continue;
        }
        const Summary summary = summarize(runs, series, key);
        // A row can come from another series' runs; without a run of this series there is no
        // median to plot.
        if (summary.present_count != 0) {
            points.push_back({key.block_kb, summary.median_mb_per_s});
        }
    }
    return points;
}
