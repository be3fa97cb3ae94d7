// Naming the machine's cache levels and the block sizes counted for each.
// It takes sizes from the machine file only; it never guesses a level.
#include "report/model/levels.h"

#include <algorithm>
#include <cmath>

#include "format/facts.h"
#include "format/geometry.h"
#include "report/model/series.h"
#include "report/read/text.h"

// Turns a machine file's cache list into ranges of block sizes and boils a sweep's points down to
// one banded rate per range. level_spans builds the ranges, and both smallest_counted_block_kb and
// rate_at_level test membership through counts_for, so the limits are applied in one place. The
// remaining functions work out array sizes from a block size or a cache size. No state is kept
// between calls.
std::vector<LevelSpan> level_spans(const MachineFacts& machine)
{
    std::vector<Cache> caches;
    for (const Cache& cache : machine.caches) {
        const bool holds_data = cache.type != CacheType::instruction;
        const bool new_level
            = std::none_of(caches.begin(), caches.end(), [&](const Cache& kept) { return kept.level == cache.level; });
        if (holds_data && new_level && cache.size_kb != 0) {
            caches.push_back(cache);
        }
    }
    // The loop below carries each level's size into the next one's lower limit, so the caches must
    // be in ascending level order first.
    std::sort(caches.begin(), caches.end(),
              [](const Cache& one, const Cache& other) { return one.level < other.level; });
    std::vector<LevelSpan> spans;
    std::uint64_t below_kb = 0;
    for (const Cache& cache : caches) {
        const std::string name = concat({"L", std::to_string(cache.level), cache.type == CacheType::data ? "d" : ""});
        // The first level starts at 1 Kb because below_kb is still 0. With a 32 Kb L1d and a 1024
        // Kb L2, L2 counts 65 to 512 Kb.
        spans.push_back({name, cache.size_kb, cache.shared_by_cpus, 2 * below_kb + 1, cache.size_kb / 2});
        below_kb = cache.size_kb;
    }
    if (!spans.empty()) {
        // below_kb now holds the last level's size: after an 8192 Kb cache, memory starts at 32768
        // Kb.
        spans.push_back({"memory", std::nullopt, std::nullopt, memory_beyond_last_level * below_kb, std::nullopt});
    }
    return spans;
}

bool counts_for(const LevelSpan& span, std::uint64_t block_kb)
{
    return block_kb >= span.lowest_block_kb && (!span.highest_block_kb || block_kb <= *span.highest_block_kb);
}

std::optional<std::uint64_t> smallest_counted_block_kb(const LevelSpan& span)
{
    std::uint64_t block_kb = 1;
    while (block_kb < span.lowest_block_kb) {
        block_kb *= 2;
    }
    // Doubling can jump past a narrow span: for 97 to 120 Kb it stops at 128, which counts_for
    // refuses.
    return counts_for(span, block_kb) ? std::optional(block_kb) : std::nullopt;
}

CountedRate rate_at_level(const std::vector<SweepPoint>& points, const LevelSpan& span)
{
    CountedRate counted;
    std::vector<double> rates;
    std::vector<double> lows;
    std::vector<double> highs;
    for (const SweepPoint& point : points) {
        if (!counts_for(span, point.block_kb) || !std::isfinite(point.rate_mb_per_s)) {
            continue;
        }
        counted.blocks_kb.push_back(point.block_kb);
        const RateBounds bounds = point.bounds.value_or(RateBounds{point.rate_mb_per_s, point.rate_mb_per_s});
        rates.push_back(point.rate_mb_per_s);
        lows.push_back(bounds.low_mb_per_s);
        highs.push_back(bounds.high_mb_per_s);
    }
    if (!rates.empty()) {
        // median_of needs a non-empty list, hence the guard. The three medians are taken
        // separately, so the rate and its band can come from different points.
        counted.rate
            = BandedRate{median_of(std::move(rates)), {median_of(std::move(lows)), median_of(std::move(highs))}};
    }
    return counted;
}

std::uint64_t megabytes_per_array_reaching(std::uint64_t block_kb)
{
    return megabytes_holding(block_kb);
}

std::optional<std::uint64_t> last_level_cache_kb(const MachineFacts& machine)
{
    std::optional<std::uint64_t> size_kb;
    std::uint32_t highest_level = 0;
    for (const Cache& cache : machine.caches) {
        if (cache.level > highest_level || (cache.level == highest_level && cache.size_kb > *size_kb)) {
            highest_level = cache.level;
            size_kb = cache.size_kb;
        }
    }
    return size_kb;
}

std::uint64_t megabytes_per_array_beyond(std::uint64_t cache_kb)
{
    return flow_megabytes_outgrowing(cache_kb);
}
