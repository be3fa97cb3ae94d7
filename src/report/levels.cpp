// Naming the machine's cache levels and the block sizes counted for each.
// It takes sizes from the machine file only; it never guesses a level.
#include "report/levels.h"

#include <algorithm>

#include "format/facts.h"
#include "format/geometry.h"
#include "report/text.h"

// Keeps one data or unified cache per level, sorts them, and derives each range from the cache and
// the one below it. A machine with no usable cache gives an empty list, without even memory.
std::vector<LevelSpan> level_spans(const MachineFacts& machine)
{
    std::vector<Cache> caches;
    for (const Cache& cache : machine.caches) {
        const bool holds_data = cache.type != CacheType::instruction;
        // Only caches already kept are compared, so an instruction cache or one of size 0 does not
        // block a later data cache of its level.
        const bool new_level
            = std::none_of(caches.begin(), caches.end(), [&](const Cache& kept) { return kept.level == cache.level; });
        if (holds_data && new_level && cache.size_kb != 0) {
            caches.push_back(cache);
        }
    }
    // Sorting must come before the ranges, because each one starts from the size of the level
    // before it.
    std::sort(caches.begin(), caches.end(),
              [](const Cache& one, const Cache& other) { return one.level < other.level; });
    std::vector<LevelSpan> spans;
    std::uint64_t below_kb = 0;
    for (const Cache& cache : caches) {
        const std::string name = concat({"L", std::to_string(cache.level), cache.type == CacheType::data ? "d" : ""});
        // With L1d of 48 Kb and L2 of 2048 Kb, the ranges are 1 to 24 Kb and 97 to 1024 Kb.
        spans.push_back({name, cache.size_kb, cache.shared_by_cpus, 2 * below_kb + 1, cache.size_kb / 2});
        below_kb = cache.size_kb;
    }
    if (!spans.empty()) {
        spans.push_back({"memory", std::nullopt, std::nullopt, memory_beyond_last_level * below_kb, std::nullopt});
    }
    return spans;
}

bool counts_for(const LevelSpan& span, std::uint64_t block_kb)
{
    // A span without a highest block, as memory has, is open upwards.
    return block_kb >= span.lowest_block_kb && (!span.highest_block_kb || block_kb <= *span.highest_block_kb);
}

std::optional<std::uint64_t> smallest_counted_block_kb(const LevelSpan& span)
{
    // Tries only powers of two, the sizes vantrel's sweeps use. A span from 97 to 1024 Kb gives
    // 128, while one from 65 to 96 Kb holds no such size and gives nothing.
    std::uint64_t block_kb = 1;
    while (block_kb < span.lowest_block_kb) {
        block_kb *= 2;
    }
    return counts_for(span, block_kb) ? std::optional(block_kb) : std::nullopt;
}

std::uint64_t megabytes_per_array_reaching(std::uint64_t block_kb)
{
    return megabytes_holding(block_kb);
}
