// Inputs grouped into series (one run, or the repeats of one machine) and
// the statistics of a series per row. Pure; nothing here prints.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "report/read/measurement.h"

struct Series {
    std::vector<std::size_t> runs; // indices into the runs, in command-line order
};

// Consecutive groups of `repeats` runs; `repeats` 0 puts every run in one
// series. The caller has checked that `repeats` divides the run count.
std::vector<Series> make_series(std::size_t run_count, std::size_t repeats);

// Every row present in any run, in vantrel's order.
std::vector<RowKey> union_rows(const std::vector<SavedRun>& runs);

// The rates of one row over a series. The median, minimum and maximum are
// of the finite rates: Inf and NaN are runs too short to time, not rates.
// With no finite rate they are the first rate present, Inf or NaN.
struct Summary {
    std::size_t present_count = 0; // runs of the series that have the row
    std::size_t finite_count = 0;
    double median_mb_per_s = 0;
    double minimum_mb_per_s = 0;
    double maximum_mb_per_s = 0;
};

Summary summarize(const std::vector<SavedRun>& runs, const Series& series, const RowKey& key);

// (maximum - minimum) / median in percent; empty when it has no meaning.
std::optional<double> spread_percent(const Summary& summary);

// Of a non-empty list; the mean of the middle two for an even count.
double median_of(std::vector<double> values);
