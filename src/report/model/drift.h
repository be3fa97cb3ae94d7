// How far the machine itself moved between two groups recorded apart, as
// their runs' references measured it, and how much that widens a row's
// bands. Pure: machine facts in, figures out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/machine_file.h"
#include "format/result_lines.h"

// One of the two references between the groups: the ratio of their medians
// (the later series' over the first's) and the spread of that ratio from
// the references' own spread within the groups: each median's standard
// error (1.2533 robust deviations of its references' logs, 1.4826 times
// their median absolute deviation, over the root of their number), the
// two together.
struct ReferenceMove {
    double ratio = 1;
    double spread = 0;
    // Each band of a row it reaches is widened by |log ratio| + spread on
    // either side: so much a percentage of its ends.
    double widen_percent = 0;
};

// Which reference reaches a row: the L1d's for sweep rows inside the
// caches, the memory's for those at or beyond the last-level cache and
// for the kernels, whose arrays lie in main memory.
enum class ReferenceReach { l1d, memory };

// The allowance for the drift between two groups recorded apart: measured
// when every run of both has a reference of one known vantrel-bandwidth
// version and the same two blocks, else the fixed sitting_drift_percent
// (sittings.h), and why.
struct DriftAllowance {
    bool measured = false;
    std::string why_fixed; // "no reference in the machine files of 2 runs", ...
    ReferenceMove l1d;
    ReferenceMove memory;
};

DriftAllowance drift_allowance(const std::vector<std::optional<MachineFacts>>& first,
                               const std::vector<std::optional<MachineFacts>>& other);

// The reference that reaches `row`; the memory's when the last-level
// cache is not known, as its block is.
ReferenceReach reference_reach(const RowKey& row, std::optional<std::uint64_t> last_level_cache_kb);

// The percentage by which each band of `row` is widened: the measured
// move of its reference, or half the fixed allowance on either side.
double drift_widen_percent(const DriftAllowance& allowance, const RowKey& row,
                           std::optional<std::uint64_t> last_level_cache_kb);
