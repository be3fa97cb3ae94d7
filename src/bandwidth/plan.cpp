// Which blocks a run measures and with which operations. Pure.
#include "bandwidth/plan.h"

#include <algorithm>

#include "format/bandwidth_lines.h"

namespace {

constexpr std::uint64_t kb_per_megabyte = 1024;
constexpr std::uint64_t blocks_per_copy = 2;

} // namespace

std::uint64_t top_block_kb(std::uint32_t max_megabytes, std::optional<std::uint64_t> last_level_cache_kb)
{
    if (max_megabytes != 0) {
        return std::uint64_t{max_megabytes} * kb_per_megabyte;
    }
    return memory_block_kb(last_level_cache_kb);
}

std::vector<PlannedBlock> block_plan(std::uint64_t top_kb, std::optional<std::uint64_t> last_level_cache_kb,
                                     bool nontemporal)
{
    // The smallest block that gets non-temporal operations. The + 1 turns "larger than the cache"
    // into the >= below: with a 32768 Kb cache, a 32768 Kb block has three operations and a 65536
    // Kb one five. A cache size of 0 counts as unknown.
    const std::uint64_t memory_from_kb
        = last_level_cache_kb && *last_level_cache_kb != 0 ? *last_level_cache_kb + 1 : assumed_last_level_cache_kb;
    // The doublings of 1 Kb below the top, then the top itself.
    std::vector<std::uint64_t> blocks_kb = doubling_blocks_kb(top_kb);
    // A top of 3000 is added after 2048, while a top of 4096 already in the list is not repeated.
    // The empty test keeps back() valid.
    if (blocks_kb.empty() || blocks_kb.back() != top_kb) {
        blocks_kb.push_back(top_kb);
    }
    std::vector<PlannedBlock> plan;
    for (const std::uint64_t kb : blocks_kb) {
        PlannedBlock block{kb, {bandwidth_operations[0], bandwidth_operations[1], bandwidth_operations[2]}};
        if (nontemporal && kb >= memory_from_kb) {
            block.operations.push_back(bandwidth_operations[3]);
            block.operations.push_back(bandwidth_operations[4]);
        }
        plan.push_back(block);
    }
    return plan;
}

std::vector<PlannedBlock> read_plan(std::vector<std::uint64_t> blocks_kb)
{
    std::sort(blocks_kb.begin(), blocks_kb.end());
    // std::unique drops only neighbouring duplicates, hence the sort first: 64,24,64 becomes
    // 24,64,64, then 24,64.
    blocks_kb.erase(std::unique(blocks_kb.begin(), blocks_kb.end()), blocks_kb.end());
    std::vector<PlannedBlock> plan;
    plan.reserve(blocks_kb.size());
    for (const std::uint64_t kb : blocks_kb) {
        plan.push_back({kb, {bandwidth_operations[0]}});
    }
    return plan;
}

std::uint64_t plan_megabytes(const std::vector<PlannedBlock>& plan)
{
    // Relies on the plan being in ascending order, as both planners build it.
    const std::uint64_t top_kb = plan.empty() ? 0 : plan.back().block_kb;
    // Rounds up: a top of 3 Kb gives (6 + 1023) / 1024 = 1, and an empty plan gives 0.
    return (blocks_per_copy * top_kb + kb_per_megabyte - 1) / kb_per_megabyte;
}
