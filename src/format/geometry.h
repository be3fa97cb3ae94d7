// The sizes and counts of the benchmarks' timed runs: the sweeps' block
// sizes and repetitions, the kernels' array elements and repetitions, and
// the array sizes that outgrow a cache. Pure arithmetic, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "format/facts.h"

// The kernels time main memory, not a cache, once their arrays together
// (or a sweep's block) hold this many times the last-level cache.
inline constexpr std::uint32_t times_last_level_cache = 4;

// The block sizes of a sweep over an m-megabyte working block: 1, 2, 4, ...
// Kb, each power of two up to m megabytes; none for m = 0. Wide enough for
// any m a command line may give, even one vantrel refuses.
std::vector<std::uint64_t> sweep_block_sizes_kb(std::uint64_t megabytes_per_array);

// Repetitions that move g gigabytes through a block of block_kb Kb, in
// whole walks: none for a block larger than g gigabytes. For g within the
// sweeps' limits.
std::uint32_t sweep_repetitions(std::uint32_t gigabytes_per_pass, std::uint32_t block_kb);

// Whether a sweep line of a block of block_kb Kb, at g gigabytes per pass,
// walked its block at least once (as sweep_repetitions, for any g a saved
// run may give).
bool sweep_repeats_block(std::int64_t gigabytes_per_pass, std::uint64_t block_kb);

// Repetitions that put g gigabytes through each array of m megabytes.
std::uint32_t flow_repetitions(std::uint32_t gigabytes_per_pass, std::uint32_t megabytes_per_array);

// The elements of `element_bytes` bytes in a block of block_kb Kb, and in
// an array of m megabytes.
constexpr std::uint32_t block_elements(std::uint32_t block_kb, std::size_t element_bytes)
{
    return block_kb * static_cast<std::uint32_t>(bytes_per_kb / element_bytes);
}
constexpr std::uint32_t array_elements(std::uint32_t megabytes_per_array, std::size_t element_bytes)
{
    return megabytes_per_array * static_cast<std::uint32_t>(bytes_per_megabyte / element_bytes);
}

// The fewest whole megabytes that hold a block of block_kb Kb (1 at least).
std::uint64_t megabytes_holding(std::uint64_t block_kb);

// Whether the kernels' arrays of m megabytes together hold
// times_last_level_cache times a cache of cache_kb Kb.
bool flow_arrays_outgrow(std::uint64_t megabytes_per_array, std::uint64_t cache_kb);

// The smallest m whose arrays together hold times_last_level_cache times a
// cache of cache_kb Kb, whatever the kernels' limits.
std::uint64_t flow_megabytes_outgrowing(std::uint64_t cache_kb);
