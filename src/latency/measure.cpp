// The arithmetic of a latency run. Pure: no clock, no memory, no output.
#include "latency/measure.h"

#include <algorithm>

#include "latency/chase.h"
#include "latency/options.h"
#include "measure/blocks.h"

namespace {

constexpr std::uint64_t kb_per_mb = 1024;

} // namespace

std::uint32_t default_max_mb(std::optional<std::uint64_t> last_level_cache_kb)
{
    const std::uint64_t wanted_mb = (memory_block_kb(last_level_cache_kb) + kb_per_mb - 1) / kb_per_mb;
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(wanted_mb, least_max_mb, most_max_mb));
}

std::vector<std::uint32_t> block_sizes_kb(std::uint32_t max_mb)
{
    std::vector<std::uint32_t> sizes;
    for (const std::uint64_t block_kb : doubling_blocks_kb(std::uint64_t{max_mb} * kb_per_mb)) {
        sizes.push_back(static_cast<std::uint32_t>(block_kb)); // --max-mb keeps every block within 32 bits
    }
    return sizes;
}

std::uint32_t steps_holding(std::uint64_t loads)
{
    const std::uint64_t steps = (std::min(loads, most_loads) + chase_step_loads - 1) / chase_step_loads;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(steps, 1));
}

std::uint32_t steps_for(std::uint64_t loads, std::uint64_t elapsed_ns, std::uint64_t target_ns)
{
    return steps_holding(count_lasting(loads, elapsed_ns, target_ns, most_loads));
}

std::uint64_t shortest_round_ns(std::uint64_t resolution_ns)
{
    // Twice the least: a round of exactly the bound would be at 1 %.
    return static_cast<std::uint64_t>(static_cast<double>(resolution_ns) * 100.0 / most_clock_percent) * 2;
}

std::uint64_t megabytes_needed(std::uint64_t block_kb, bool huge, std::uint64_t huge_page_bytes,
                               std::uint32_t line_bytes)
{
    std::uint64_t block_bytes = block_kb << 10;
    if (huge && huge_page_bytes > 0) {
        // The mapping is aligned to a huge page by mapping one more.
        block_bytes = (block_bytes + huge_page_bytes - 1) / huge_page_bytes * huge_page_bytes + huge_page_bytes;
    }
    const std::uint64_t order_bytes = (block_kb << 10) / line_bytes * sizeof(std::uint32_t);
    return (block_bytes + order_bytes + (1U << 20) - 1) >> 20;
}

LatencyRow block_row(PageMode mode, std::uint32_t block_kb, const std::vector<double>& ns_per_load,
                     std::uint64_t loads_per_round, std::uint64_t resolution_ns, double core_clock_ghz)
{
    LatencyRow row;
    row.mode = mode;
    row.block_kb = block_kb;
    row.ns_per_load = median(ns_per_load);
    row.spread_percent = spread_percent(ns_per_load, row.ns_per_load);
    // One resolution over the whole round, which the median round lasted.
    const double round_ns = row.ns_per_load * static_cast<double>(loads_per_round);
    row.clock_percent = round_ns > 0 ? static_cast<double>(resolution_ns) / round_ns * 100 : 0;
    row.cycles_per_load = row.ns_per_load * core_clock_ghz;
    return row;
}
