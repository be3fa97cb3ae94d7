// Finding the plateaus of a sweep and the block sizes where it steps down.
// One rule for the summary and the chart; it never smooths or fits a curve.
#include "report/plateau.h"

#include <cmath>

namespace {

bool holds(const std::vector<double>& rates_mb_per_s, double tolerance_percent)
{
    const double median = median_of(rates_mb_per_s);
    for (const double rate : rates_mb_per_s) {
        if (std::fabs(rate - median) > median * tolerance_percent / 100) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<Plateau> find_plateaus(const std::vector<SweepPoint>& points, double tolerance_percent)
{
    std::vector<Plateau> plateaus;
    std::vector<SweepPoint> stretch;
    std::vector<double> rates;
    const auto close_stretch = [&] {
        if (stretch.size() >= 2) {
            plateaus.push_back({stretch.front().block_kb, stretch.back().block_kb, stretch.size(), median_of(rates)});
        }
        stretch.clear();
        rates.clear();
    };
    for (const SweepPoint& point : points) {
        if (!std::isfinite(point.rate_mb_per_s)) {
            continue;
        }
        rates.push_back(point.rate_mb_per_s);
        if (holds(rates, tolerance_percent)) {
            stretch.push_back(point);
            continue;
        }
        rates.pop_back();
        close_stretch();
        stretch.push_back(point);
        rates.push_back(point.rate_mb_per_s);
    }
    close_stretch();
    return plateaus;
}

std::vector<std::uint32_t> step_down_blocks(const std::vector<Plateau>& plateaus, double tolerance_percent)
{
    std::vector<std::uint32_t> blocks;
    for (std::size_t i = 0; i + 1 < plateaus.size(); ++i) {
        const double lower_bound = plateaus[i].median_mb_per_s * (1 - tolerance_percent / 100);
        if (plateaus[i + 1].median_mb_per_s < lower_bound) {
            blocks.push_back(plateaus[i].last_block_kb);
        }
    }
    return blocks;
}

std::vector<SweepPoint> sweep_points(const std::vector<Run>& runs, const Series& series, Benchmark benchmark,
                                     Test test)
{
    std::vector<SweepPoint> points;
    for (const RowKey& key : union_rows(runs)) {
        if (key.benchmark != benchmark || key.test != test) {
            continue;
        }
        const Summary summary = summarize(runs, series, key);
        if (summary.present_count != 0) {
            points.push_back({key.block_kb, summary.median_mb_per_s});
        }
    }
    return points;
}
