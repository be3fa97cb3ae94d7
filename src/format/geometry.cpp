// The benchmarks' block sizes, array sizes and repetition counts. Pure: no
// I/O, and nothing of the timed loops themselves.
#include "format/geometry.h"

#include <algorithm>

namespace {

// What the kernels' arrays hold together per megabyte of m, in Kb.
constexpr std::uint64_t flow_kb_per_megabyte_of_m = std::uint64_t{flow_arrays_held} * kb_per_megabyte;

} // namespace

std::vector<std::uint64_t> sweep_block_sizes_kb(std::uint64_t megabytes_per_array)
{
    std::vector<std::uint64_t> sizes;
    const std::uint64_t largest_kb = megabytes_per_array * kb_per_megabyte;
    for (std::uint64_t block_kb = 1; block_kb <= largest_kb; block_kb <<= 1) {
        sizes.push_back(block_kb);
    }
    return sizes;
}

std::uint32_t sweep_repetitions(std::uint32_t gigabytes_per_pass, std::uint32_t block_kb)
{
    return gigabytes_per_pass * kb_per_gigabyte / block_kb;
}

bool sweep_repeats_block(std::int64_t gigabytes_per_pass, std::uint64_t block_kb)
{
    return gigabytes_per_pass > 0 && block_kb <= static_cast<std::uint64_t>(gigabytes_per_pass) * kb_per_gigabyte;
}

std::uint32_t flow_repetitions(std::uint32_t gigabytes_per_pass, std::uint32_t megabytes_per_array)
{
    return gigabytes_per_pass * megabytes_per_gigabyte / megabytes_per_array;
}

std::uint64_t megabytes_holding(std::uint64_t block_kb)
{
    return std::max<std::uint64_t>(1, (block_kb + kb_per_megabyte - 1) / kb_per_megabyte);
}

bool flow_arrays_outgrow(std::uint64_t megabytes_per_array, std::uint64_t cache_kb)
{
    return megabytes_per_array * flow_kb_per_megabyte_of_m >= times_last_level_cache * cache_kb;
}

std::uint64_t flow_megabytes_outgrowing(std::uint64_t cache_kb)
{
    return (times_last_level_cache * cache_kb + flow_kb_per_megabyte_of_m - 1) / flow_kb_per_megabyte_of_m;
}
