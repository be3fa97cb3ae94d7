// The level rates of one run, from its sweep lines and its machine's levels
// as the per-level summary counts them, so that both views agree.
#include "report/model/fleet_levels.h"

#include <algorithm>
#include <cmath>

#include "report/model/levels.h"
#include "report/model/series.h"

namespace {

// `gigabytes_per_pass` is 0 when the run has no single pass size.
void add_level_rate(FleetInput& input, const SavedRun& run, std::int64_t gigabytes_per_pass, const FleetKey& key,
                    const LevelSpan& span)
{
    std::vector<double> rates;
    std::vector<double> lows;
    std::vector<double> highs;
    const RowKey first{key.benchmark, key.operation, 0};
    for (auto at = run.rates_mb_per_s.lower_bound(first);
         at != run.rates_mb_per_s.end() && at->first.benchmark == key.benchmark && at->first.operation == key.operation;
         ++at) {
        const std::uint32_t block_kb = at->first.block_kb;
        if (!counts_for(span, block_kb) || !std::isfinite(at->second)) {
            continue;
        }
        rates.push_back(at->second);
        std::optional<ClockReading> clock;
        const auto text = run.rate_texts.find(at->first);
        const std::optional<std::uint32_t> megabytes
            = gigabytes_per_pass > 0 ? megabytes_moved(at->first, gigabytes_per_pass) : std::nullopt;
        if (megabytes && text != run.rate_texts.end()) {
            clock = read_clock_units(*megabytes, text->second);
        }
        lows.push_back(clock ? clock->bounds.low_mb_per_s : at->second);
        highs.push_back(clock ? clock->bounds.high_mb_per_s : at->second);
    }
    if (rates.empty()) {
        return;
    }
    input.rates[key] = {median_of(std::move(rates)), {median_of(std::move(lows)), median_of(std::move(highs))}};
}

} // namespace

FleetInput fleet_input(const SavedRun& run, const std::optional<MachineFacts>& machine)
{
    FleetInput input;
    input.label = input_label(run.name);
    if (!machine) {
        return input;
    }
    input.host = machine->host;
    input.cpu = machine->cpu;
    const std::int64_t gigabytes_per_pass = run.gigabytes_per_pass.size() == 1 ? run.gigabytes_per_pass.front() : 0;
    const std::vector<LevelSpan> spans = level_spans(*machine);
    for (std::size_t at = 0; at < spans.size(); ++at) {
        // Memory comes last; the caches keep their order.
        const auto level = spans[at].highest_block_kb ? static_cast<std::uint32_t>(at + 1) : memory_level;
        for (const Benchmark benchmark : {Benchmark::fix_sweep, Benchmark::real_sweep}) {
            for (const Operation operation : {Operation::reading, Operation::writing}) {
                add_level_rate(input, run, gigabytes_per_pass, {benchmark, level, spans[at].name, operation},
                               spans[at]);
            }
        }
    }
    return input;
}
