// The fleet's view of each run, taken from the comparison's per-level
// summary, so that the fleet and the summary never disagree on a rate.
#include "report/model/fleet_levels.h"

namespace {

// Memory comes after every cache level; the caches keep their levels' order.
std::uint32_t level_number(const std::vector<LevelSummary>& levels, const LevelSummary& level)
{
    return level.span.highest_block_kb ? static_cast<std::uint32_t>(&level - levels.data() + 1) : memory_level;
}

} // namespace

std::vector<FleetInput> fleet_inputs(const Comparison& comparison)
{
    std::vector<FleetInput> inputs;
    inputs.reserve(comparison.series.size());
    for (const ComparedSeries& series : comparison.series) {
        const ComparedInput& compared = comparison.inputs[series.series.runs.front()];
        FleetInput input;
        input.label = compared.label;
        input.disturbed = compared.disturbed;
        if (compared.machine) {
            input.host = compared.machine->host;
            input.cpu = compared.machine->cpu;
        }
        for (const LevelSummary& level : series.levels) {
            for (const SweepAtLevel& sweep : level.sweeps) {
                if (!sweep.rate) {
                    continue;
                }
                BandedRate rate = *sweep.rate;
                if (!compared.gigabytes_per_pass) {
                    rate.band = {rate.rate_mb_per_s, rate.rate_mb_per_s};
                }
                input.rates[{sweep.benchmark, level_number(series.levels, level), level.span.name, sweep.operation}]
                    = rate;
            }
        }
        inputs.push_back(std::move(input));
    }
    return inputs;
}
