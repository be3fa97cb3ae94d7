// Grouping runs into series and summarising a row over a series. Pure
// functions over the parsed runs; they never change a rate.
#include "report/model/series.h"

#include <algorithm>
#include <cmath>
#include <set>

// Splits run indices into groups and reduces one row over a group to its median and extremes.
// summarize looks the row up in each run of a group and relies on median_of, and spread_percent
// then turns the result into a relative width. A group holds positions, not runs, so summarize
// must get the run vector the positions were counted for.
std::vector<Series> make_series(std::size_t run_count, std::size_t repeats)
{
    // With no runs and `repeats` 0 the step is 0 as well, but the loop then never starts.
    const std::size_t size = repeats == 0 ? run_count : repeats;
    std::vector<Series> series;
    for (std::size_t first = 0; first < run_count; first += size) {
        Series group;
        for (std::size_t run = first; run < std::min(run_count, first + size); ++run) {
            group.runs.push_back(run);
        }
        series.push_back(group);
    }
    return series;
}

std::vector<RowKey> union_rows(const std::vector<SavedRun>& runs)
{
    // The set drops rows shared by several runs and leaves the keys in RowKey's own order.
    std::set<RowKey> keys;
    for (const SavedRun& run : runs) {
        for (const auto& entry : run.rates_mb_per_s) {
            keys.insert(entry.first);
        }
    }
    return {keys.begin(), keys.end()};
}

double median_of(std::vector<double> values)
{
    // The list is taken by value, so sorting it leaves the caller's order alone.
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    // For 10, 20, 40 and 50 the middle is 2, giving (20 + 40) / 2 = 30.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Summary summarize(const std::vector<SavedRun>& runs, const Series& series, const RowKey& key)
{
    Summary summary;
    std::vector<double> finite;
    double first_present = 0;
    for (const std::size_t run : series.runs) {
        const auto found = runs[run].rates_mb_per_s.find(key);
        if (found == runs[run].rates_mb_per_s.end()) {
            continue;
        }
        if (summary.present_count++ == 0) {
            first_present = found->second;
        }
        if (std::isfinite(found->second)) {
            finite.push_back(found->second);
        }
    }
    summary.finite_count = finite.size();
    if (finite.empty()) {
        summary.median_mb_per_s = summary.minimum_mb_per_s = summary.maximum_mb_per_s = first_present;
        return summary;
    }
    summary.median_mb_per_s = median_of(finite);
    summary.minimum_mb_per_s = *std::min_element(finite.begin(), finite.end());
    summary.maximum_mb_per_s = *std::max_element(finite.begin(), finite.end());
    return summary;
}

std::optional<double> spread_percent(const Summary& summary)
{
    // Written as a negated comparison so that a NaN median is refused along with zero and negative
    // ones.
    if (summary.finite_count == 0 || !(summary.median_mb_per_s > 0)) {
        return std::nullopt;
    }
    return (summary.maximum_mb_per_s - summary.minimum_mb_per_s) / summary.median_mb_per_s * 100;
}
