// The blocks both single-core programs measure: 1 Kb doubling up to main
// memory, reached at a few times the last-level cache. Pure arithmetic on
// the cache size the system gave; no machine facts are read here.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

// The default largest block reaches main memory: this many last-level
// caches. A cache the system does not describe (or gives as 0) is taken as
// assumed_last_level_cache_kb.
inline constexpr std::uint64_t times_last_level_cache = 4;
inline constexpr std::uint64_t assumed_last_level_cache_kb = 65536;

// The smallest doubling of 1 Kb that holds times_last_level_cache caches.
constexpr std::uint64_t memory_block_kb(std::optional<std::uint64_t> last_level_cache_kb)
{
    const std::uint64_t cache_kb
        = last_level_cache_kb && *last_level_cache_kb != 0 ? *last_level_cache_kb : assumed_last_level_cache_kb;
    return std::bit_ceil(times_last_level_cache * cache_kb);
}

// 1, 2, 4 ... Kb: every doubling of 1 Kb up to `largest_kb`.
std::vector<std::uint64_t> doubling_blocks_kb(std::uint64_t largest_kb);
