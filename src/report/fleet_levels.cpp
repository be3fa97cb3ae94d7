// The level rates of one run, from its sweep lines and its machine's caches.
// Only block sizes clearly inside a level count, so an edge never blurs it.
#include "report/fleet_levels.h"

#include <algorithm>
#include <cmath>

#include "report/series.h"
#include "report/text.h"

namespace {

// One level with the range of block sizes that count for it. A range whose lowest size exceeds its
// highest is possible and simply matches no block.
struct LevelBlocks {
    std::uint32_t level = 0; // memory_level for memory
    std::string name;
    std::uint64_t lowest_kb = 0; // the block sizes counted, inclusive
    std::uint64_t highest_kb = 0;
};

// The data and unified caches by level, then memory.
std::vector<LevelBlocks> level_blocks(const MachineFacts& machine)
{
    // The map puts the levels in ascending order, which the running size below relies on. When a
    // level is listed more than once, its first data or unified cache is kept.
    std::map<std::uint32_t, Cache> caches;
    for (const Cache& cache : machine.caches) {
        if (cache.type != CacheType::instruction && cache.size_kb > 0) {
            caches.try_emplace(cache.level, cache);
        }
    }
    std::vector<LevelBlocks> levels;
    std::uint64_t below_kb = 0;
    for (const auto& [level, cache] : caches) {
        // The first level starts at 1 Kb because nothing lies below it. If a level is less than
        // about four times the one below, its range is empty: 1536 Kb after 1024 Kb would run from
        // 2049 to 768.
        levels.push_back({level, concat({"L", std::to_string(level), cache.type == CacheType::data ? "d" : ""}),
                          2 * below_kb + 1, cache.size_kb / 2});
        below_kb = cache.size_kb;
    }
    // Memory is placed relative to the last cache, so without caches there is no memory level
    // either. After a last level of 8192 Kb it starts at 32768 Kb.
    if (!levels.empty()) {
        levels.push_back({memory_level, "memory", fleet_memory_beyond_last_level * below_kb,
                          std::numeric_limits<std::uint64_t>::max()});
    }
    return levels;
}

// `gigabytes_per_pass` is 0 when the run has no single pass size.
void add_level_rate(FleetInput& input, const SavedRun& run, std::int64_t gigabytes_per_pass, const FleetKey& key,
                    const LevelBlocks& blocks)
{
    std::vector<double> rates;
    std::vector<double> lows;
    std::vector<double> highs;
    // Block size 0 sorts ahead of the sweep's real blocks, so the walk starts at its first line
    // and stops at the first key of another benchmark or operation. This relies on keys being
    // ordered by benchmark, operation and then block size.
    const RowKey first{key.benchmark, key.operation, 0};
    for (auto at = run.rates_mb_per_s.lower_bound(first);
         at != run.rates_mb_per_s.end() && at->first.benchmark == key.benchmark && at->first.operation == key.operation;
         ++at) {
        const std::uint32_t block_kb = at->first.block_kb;
        if (block_kb < blocks.lowest_kb || block_kb > blocks.highest_kb || !std::isfinite(at->second)) {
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
        // A line without a clock reading gives its own rate as both ends, so all three lists stay
        // the same length and cover the same blocks.
        lows.push_back(clock ? clock->bounds.low_mb_per_s : at->second);
        highs.push_back(clock ? clock->bounds.high_mb_per_s : at->second);
    }
    // No entry is made for a level without usable lines, so it is absent from the map rather than
    // present with a zero rate.
    if (rates.empty()) {
        return;
    }
    // The three medians are taken separately: rates 100, 110 and 120 with lows 95, 104, 112 and
    // highs 106, 117, 129 give 110 in a band from 104 to 117.
    input.rates[key] = {median_of(std::move(rates)), {median_of(std::move(lows)), median_of(std::move(highs))}};
}

} // namespace

FleetInput fleet_input(const SavedRun& run, const std::optional<MachineFacts>& machine)
{
    FleetInput input;
    input.label = input_label(run.name);
    // Without machine facts only the label is set.
    if (!machine) {
        return input;
    }
    input.host = machine->host;
    input.cpu = machine->cpu;
    const std::int64_t gigabytes_per_pass = run.gigabytes_per_pass.size() == 1 ? run.gigabytes_per_pass.front() : 0;
    for (const LevelBlocks& blocks : level_blocks(*machine)) {
        for (const Benchmark benchmark : {Benchmark::fix_sweep, Benchmark::real_sweep}) {
            for (const Operation operation : {Operation::reading, Operation::writing}) {
                add_level_rate(input, run, gigabytes_per_pass, {benchmark, blocks.level, blocks.name, operation},
                               blocks);
            }
        }
    }
    return input;
}
