// Which blocks a run measures and with which operations: 1 Kb doubling up
// to main memory. Pure arithmetic on the cache size the system gave.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "measure/blocks.h"

// The top when the system does not say how large its last-level cache is.
inline constexpr std::uint64_t unknown_cache_top_kb = memory_block_kb(std::nullopt);

struct PlannedBlock {
    std::uint64_t block_kb = 0;
    std::vector<std::string_view> operations; // in the order they run
};

// The top block in Kb: --max-mb when given (non-zero), else the block that
// reaches main memory (measure/blocks.h), unknown_cache_top_kb when the
// cache is unknown.
std::uint64_t top_block_kb(std::uint32_t max_megabytes, std::optional<std::uint64_t> last_level_cache_kb);

// Every block from 1 Kb doubling up to `top_kb` (the last one `top_kb`
// itself when it is no doubling), each read, written and copied; blocks
// larger than the last-level cache (or, when it is unknown, at least
// assumed_last_level_cache_kb) also written and copied with
// non-temporal stores, where `nontemporal` says the width has them.
std::vector<PlannedBlock> block_plan(std::uint64_t top_kb, std::optional<std::uint64_t> last_level_cache_kb,
                                     bool nontemporal);

// The blocks of `blocks_kb` (--read-at), smallest first and each once,
// read alone.
std::vector<PlannedBlock> read_plan(std::vector<std::uint64_t> blocks_kb);

// The memory the plan holds at once: the source and destination blocks of
// its largest copy, in megabytes rounded up.
std::uint64_t plan_megabytes(const std::vector<PlannedBlock>& plan);
