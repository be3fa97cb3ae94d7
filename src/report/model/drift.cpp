// The drift between sittings from the references the recorder takes
// before and after every run. Reads no file and prints nothing.
#include "report/model/drift.h"

#include <algorithm>
#include <cmath>

#include "report/model/series.h"
#include "report/model/sittings.h"

namespace {

constexpr double percent = 100;

// Every reference rate of a group, before and after each run, of one reach.
std::vector<double> rates_of(const std::vector<std::optional<MachineFacts>>& group, ReferenceReach reach)
{
    std::vector<double> rates;
    for (const std::optional<MachineFacts>& machine : group) {
        for (const ReferenceReads& reads : {machine->reference->before, machine->reference->after}) {
            rates.push_back(reach == ReferenceReach::l1d ? reads.l1d_mib_per_s : reads.memory_mib_per_s);
        }
    }
    return rates;
}

// The references' own spread: 1.4826 times the median absolute deviation
// of their logs, which is their standard deviation for a normal noise, and
// which one reference taken while a neighbour burst in does not decide.
double log_spread(const std::vector<double>& rates)
{
    constexpr double normal_deviations_per_mad = 1.4826;
    std::vector<double> logs;
    logs.reserve(rates.size());
    for (const double rate : rates) {
        logs.push_back(std::log(rate));
    }
    const double middle = median_of(logs);
    for (double& value : logs) {
        value = std::abs(value - middle);
    }
    return normal_deviations_per_mad * median_of(logs);
}

ReferenceMove move_between(const std::vector<std::optional<MachineFacts>>& first,
                           const std::vector<std::optional<MachineFacts>>& other, ReferenceReach reach)
{
    const std::vector<double> one = rates_of(first, reach);
    const std::vector<double> two = rates_of(other, reach);
    ReferenceMove move;
    move.ratio = median_of(two) / median_of(one);
    // The spread of the drift itself: each median's standard error (1.2533
    // deviations over the root of its references, for a normal noise),
    // the two taken together.
    constexpr double median_errors_per_deviation = 1.2533;
    const auto error_of = [&](const std::vector<double>& rates) {
        return median_errors_per_deviation * log_spread(rates) / std::sqrt(static_cast<double>(rates.size()));
    };
    move.spread = std::hypot(error_of(one), error_of(two));
    move.widen_percent = (std::exp(std::abs(std::log(move.ratio)) + move.spread) - 1) * percent;
    return move;
}

std::string runs_text(std::size_t runs)
{
    return std::to_string(runs) + (runs == 1 ? " run" : " runs");
}

// Why the groups' references cannot be compared, or empty when they can.
std::string why_not_measured(const std::vector<std::optional<MachineFacts>>& first,
                             const std::vector<std::optional<MachineFacts>>& other)
{
    std::size_t without = 0;
    std::size_t unknown_version = 0;
    std::vector<std::string> versions;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> blocks;
    bool blocks_differ = false;
    for (const auto* group : {&first, &other}) {
        for (const std::optional<MachineFacts>& machine : *group) {
            if (!machine || !machine->reference) {
                ++without;
                continue;
            }
            const Reference& reference = *machine->reference;
            if (reference.version == reference_version_unknown) {
                ++unknown_version;
            } else if (std::find(versions.begin(), versions.end(), reference.version) == versions.end()) {
                versions.push_back(reference.version);
            }
            const std::pair<std::uint64_t, std::uint64_t> these{reference.l1d_block_kb, reference.memory_block_kb};
            blocks_differ = blocks_differ || (blocks && *blocks != these);
            blocks = these;
        }
    }
    if (without != 0) {
        return "no reference in the machine files of " + runs_text(without);
    }
    if (unknown_version != 0) {
        return "the vantrel-bandwidth of the references of " + runs_text(unknown_version) + " is of no known version";
    }
    if (versions.size() > 1) {
        std::string list;
        for (const std::string& version : versions) {
            list += (list.empty() ? "" : " and ") + version;
        }
        return "references taken by vantrel-bandwidth " + list + " are not compared";
    }
    if (blocks_differ) {
        return "the references read blocks of different sizes";
    }
    return "";
}

} // namespace

DriftAllowance drift_allowance(const std::vector<std::optional<MachineFacts>>& first,
                               const std::vector<std::optional<MachineFacts>>& other)
{
    DriftAllowance allowance;
    if (first.empty() || other.empty()) {
        allowance.why_fixed = "no runs to compare";
        return allowance;
    }
    allowance.why_fixed = why_not_measured(first, other);
    if (!allowance.why_fixed.empty()) {
        return allowance;
    }
    allowance.measured = true;
    allowance.l1d = move_between(first, other, ReferenceReach::l1d);
    allowance.memory = move_between(first, other, ReferenceReach::memory);
    return allowance;
}

ReferenceReach reference_reach(const RowKey& row, std::optional<std::uint64_t> last_level_cache_kb)
{
    return is_sweep(row.benchmark) && last_level_cache_kb && row.block_kb < *last_level_cache_kb
        ? ReferenceReach::l1d
        : ReferenceReach::memory;
}

double drift_widen_percent(const DriftAllowance& allowance, const RowKey& row,
                           std::optional<std::uint64_t> last_level_cache_kb)
{
    if (!allowance.measured) {
        return sitting_drift_percent / 2;
    }
    return reference_reach(row, last_level_cache_kb) == ReferenceReach::l1d ? allowance.l1d.widen_percent
                                                                            : allowance.memory.widen_percent;
}
