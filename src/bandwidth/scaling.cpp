// The scaling run's counts and working sets, its saturation point and the
// spread between threads. Pure.
#include "bandwidth/scaling.h"

#include <algorithm>
#include <map>

#include "measure/rounds.h"
#include "support/text.h"

namespace {

// Sizes a run on many cores from the caches and topology, then condenses the rates it measured.
// Going in, each cache is divided among the chosen threads sharing it, the shares become working
// sets per level, and a working set becomes the block of one operation; main memory gets its own
// sizing. Coming out, the rates yield a saturation point and a spread between threads.
constexpr std::uint64_t kb_per_megabyte = 1024;

// The most chosen threads in one group, each thread's group given by `key`.
template <typename Key>
std::uint32_t most_in_one(const Topology& topology, const std::vector<std::uint32_t>& chosen, Key key)
{
    std::map<std::uint32_t, std::uint32_t> counts;
    // Starting at 1 keeps the result usable as a divisor even when no chosen CPU appears in the
    // topology.
    std::uint32_t most = 1;
    for (const CpuPlace& place : topology.cpus) {
        if (std::find(chosen.begin(), chosen.end(), place.cpu) != chosen.end()) {
            // A new key starts at zero, and the running maximum saves a second pass: keys 0, 0, 1
            // give 2.
            most = std::max(most, ++counts[key(place)]);
        }
    }
    return most;
}

std::uint32_t siblings_per_core(const Topology& topology)
{
    std::uint32_t most = 1;
    for (const CpuPlace& place : topology.cpus) {
        // Sibling numbers are taken as counting from zero, so a highest number of 1 means two per
        // core.
        most = std::max(most, place.sibling + 1);
    }
    return most;
}

} // namespace

std::vector<std::uint32_t> scaling_counts(std::uint32_t most, std::uint32_t cores)
{
    std::vector<std::uint32_t> counts;
    // The test is strict so that `most` is not added twice: 8 gives 1, 2, 4 here and 8 below. Zero
    // gives an empty list.
    for (std::uint32_t count = 1; count < most; count *= 2) {
        counts.push_back(count);
    }
    if (most > 0) {
        counts.push_back(most);
    }
    if (cores > 0 && cores < most && std::find(counts.begin(), counts.end(), cores) == counts.end()) {
        // Inserting at the upper bound keeps the counts rising: 12 CPUs on 6 cores give 1, 2, 4,
        // 6, 8, 12.
        counts.insert(std::upper_bound(counts.begin(), counts.end(), cores), cores);
    }
    return counts;
}

std::vector<CacheShare> cache_shares(const std::vector<CpuCache>& caches, const Topology& topology,
                                     const std::vector<std::uint32_t>& chosen)
{
    std::map<std::uint32_t, CpuCache> by_level;
    for (const CpuCache& cache : caches) {
        if (cache.type != "Instruction" && cache.size_kb != 0) {
            // emplace keeps the first cache seen at a level and ignores later ones; the map's
            // order puts the lowest level first.
            by_level.emplace(cache.level, cache);
        }
    }
    std::vector<CacheShare> shares;
    const auto threads = static_cast<std::uint32_t>(std::max<std::size_t>(chosen.size(), 1));
    for (const auto& [level, cache] : by_level) {
        CacheShare share{level, cache.size_kb, 1};
        // Tested before the sibling rule, so the highest level present goes by cache domain even
        // when it is private to a core.
        if (level == by_level.rbegin()->first) {
            share.threads_sharing
                = most_in_one(topology, chosen, [](const CpuPlace& place) { return place.cache_domain; });
        } else if (cache.shared_by_cpus <= siblings_per_core(topology)) {
            share.threads_sharing = most_in_one(topology, chosen, [](const CpuPlace& place) { return place.core; });
        } else {
            // No grouping is consulted here, so the chosen threads are assumed to sit together: a
            // cache shared by 4 CPUs counts 3 sharers for 3 threads.
            share.threads_sharing = std::min(cache.shared_by_cpus, threads);
        }
        shares.push_back(share);
    }
    return shares;
}

std::vector<ScalingLevel> cache_levels(const std::vector<CacheShare>& shares)
{
    std::vector<ScalingLevel> levels;
    std::uint64_t below_kb = 0;
    for (const CacheShare& share : shares) {
        const std::uint64_t share_kb = share.size_kb / std::max<std::uint32_t>(share.threads_sharing, 1);
        // With shares of 48, 2048 and 2048 KB, the sets are 24 and 1048 KB and the third level is
        // dropped; below_kb moves only when a level is kept.
        if (share_kb > below_kb) {
            levels.push_back({format("L%u", share.level), (below_kb + share_kb) / 2});
            below_kb = share_kb;
        }
    }
    return levels;
}

std::uint64_t memory_working_set_kb(std::uint64_t caches_kb, std::uint64_t last_level_kb, std::uint32_t threads,
                                    std::uint64_t blocks_per_thread, std::optional<std::uint64_t> room_kb)
{
    threads = std::max<std::uint32_t>(threads, 1);
    const std::uint64_t shared_out_kb = (memory_multiple_of_caches * caches_kb + threads - 1) / threads;
    const std::uint64_t blocks = std::max<std::uint64_t>(blocks_per_thread, 1);
    const std::uint64_t most_kb = std::min(most_own_working_sets_kb, room_kb ? *room_kb / 2 : most_own_working_sets_kb);
    // For 8 threads with two blocks each, a 32768 KB last level and 1048576 KB of room, most_kb is
    // 524288 and own_kb is min(131072, 32768) = 32768.
    const std::uint64_t own_kb = std::min(memory_multiple_of_caches * last_level_kb, most_kb / threads / blocks);
    const std::uint64_t per_thread_kb = std::max(shared_out_kb, own_kb);
    const std::uint64_t megabytes = (per_thread_kb + kb_per_megabyte - 1) / kb_per_megabyte;
    // At least one megabyte, even when the cache sizes are given as zero.
    return std::max<std::uint64_t>(megabytes, 1) * kb_per_megabyte;
}

std::uint64_t block_kb_for(std::uint64_t working_set_kb, std::string_view operation)
{
    const std::uint64_t blocks = operation.starts_with("copy") ? 2 : 1;
    // A copy's 1048 KB become two blocks of 524; a set of 1 KB would halve to 0, hence the
    // minimum.
    return std::max<std::uint64_t>(working_set_kb / blocks, 1);
}

std::optional<std::size_t> saturation_index(const std::vector<double>& aggregates)
{
    if (aggregates.empty()) {
        return std::nullopt;
    }
    const double largest = *std::max_element(aggregates.begin(), aggregates.end());
    for (std::size_t at = 0; at < aggregates.size(); ++at) {
        // Takes the first rate near the peak, not the peak itself: 50, 96, 100 give index 1, since
        // 96 reaches 95.
        if (aggregates[at] >= saturation_fraction * largest) {
            return at;
        }
    }
    return aggregates.size() - 1; // only a NaN fails every comparison
}

ThreadSpread thread_spread(std::vector<double> rates)
{
    ThreadSpread spread;
    // An empty list must leave here with zeros, as minmax_element would give end iterators that
    // cannot be dereferenced.
    if (rates.empty()) {
        return spread;
    }
    const auto [slowest, fastest] = std::minmax_element(rates.begin(), rates.end());
    spread.slowest = *slowest;
    spread.fastest = *fastest;
    spread.spread_percent = spread_percent(rates, median(rates));
    return spread;
}
