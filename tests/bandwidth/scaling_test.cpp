// The scaling run's thread counts and working sets on this machine's shape
// and on one with SMT siblings, its saturation point and the spread between
// threads.
#include <optional>

#include <gtest/gtest.h>

#include "bandwidth/scaling.h"

namespace {

// CPUs `cpus`, each its own core under one last-level cache, or with
// `smt` the second half the siblings of the first.
Topology machine_of(std::uint32_t cpus, bool smt)
{
    Topology topology;
    for (std::uint32_t cpu = 0; cpu < cpus; ++cpu) {
        CpuPlace place;
        place.cpu = cpu;
        place.core = smt ? cpu % (cpus / 2) : cpu;
        place.sibling = smt ? cpu / (cpus / 2) : 0;
        topology.cpus.push_back(place);
    }
    return topology;
}

std::vector<std::uint32_t> first(std::uint32_t count)
{
    std::vector<std::uint32_t> cpus(count);
    for (std::uint32_t cpu = 0; cpu < count; ++cpu) {
        cpus[cpu] = cpu;
    }
    return cpus;
}

// One core's caches as the system gives them here: 48 Kb L1d, 32 Kb L1i,
// 1 Mb L2 of its own, 32 Mb L3 for fifteen.
const std::vector<CpuCache> these_caches{
    {1, "Data", 48, 1}, {1, "Instruction", 32, 1}, {2, "Unified", 1024, 1}, {3, "Unified", 32768, 15}};

TEST(Scaling, CountsDoubleToTheLast)
{
    EXPECT_EQ(scaling_counts(0), std::vector<std::uint32_t>{});
    EXPECT_EQ(scaling_counts(1), std::vector<std::uint32_t>{1});
    EXPECT_EQ(scaling_counts(2), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(scaling_counts(15), (std::vector<std::uint32_t>{1, 2, 4, 8, 15}));
    EXPECT_EQ(scaling_counts(16), (std::vector<std::uint32_t>{1, 2, 4, 8, 16}));
    // Fifteen cores with two threads each: every core once, then all.
    EXPECT_EQ(scaling_counts(30, 15), (std::vector<std::uint32_t>{1, 2, 4, 8, 15, 16, 30}));
    EXPECT_EQ(scaling_counts(32, 16), (std::vector<std::uint32_t>{1, 2, 4, 8, 16, 32}));
    EXPECT_EQ(scaling_counts(15, 15), (std::vector<std::uint32_t>{1, 2, 4, 8, 15}));
}

TEST(Scaling, EachLevelsWorkingSetSpillsFromTheLevelBelowAndFitsItsShare)
{
    const std::vector<CacheShare> shares = cache_shares(these_caches, machine_of(15, false), first(15));
    ASSERT_EQ(shares.size(), 3U);
    EXPECT_EQ(shares[0].threads_sharing, 1U);
    EXPECT_EQ(shares[1].threads_sharing, 1U);
    EXPECT_EQ(shares[2].threads_sharing, 15U);

    // Midway between shares: 24 Kb in 48; 536 between 48 and 1024; the
    // last level's 32 Mb gives each of 15 threads 2184 Kb, so 1604.
    const std::vector<ScalingLevel> levels = cache_levels(shares);
    ASSERT_EQ(levels.size(), 3U);
    const std::pair<const char*, std::uint64_t> expected[] = {{"L1", 24}, {"L2", 536}, {"L3", 1604}};
    for (std::size_t at = 0; at < levels.size(); ++at) {
        EXPECT_EQ(levels[at].name, expected[at].first);
        EXPECT_EQ(levels[at].working_set_kb, expected[at].second);
    }

    // Two threads on one core's SMT siblings share its L1 and L2; a last
    // level whose share per thread is below the L2 is left out.
    std::vector<CpuCache> shared = these_caches;
    shared[0].shared_by_cpus = 2;
    shared[2].shared_by_cpus = 2;
    shared[3].size_kb = 2048;
    const std::vector<CacheShare> smt = cache_shares(shared, machine_of(8, true), first(8));
    ASSERT_EQ(smt.size(), 3U);
    EXPECT_EQ(smt[0].threads_sharing, 2U);
    EXPECT_EQ(smt[1].threads_sharing, 2U);
    EXPECT_EQ(smt[2].threads_sharing, 8U);
    const std::vector<ScalingLevel> smt_levels = cache_levels(smt);
    ASSERT_EQ(smt_levels.size(), 2U);
    EXPECT_EQ(smt_levels[0].working_set_kb, 12U);
    EXPECT_EQ(smt_levels[1].working_set_kb, 268U);
    // Four threads on four cores: no sibling shares.
    EXPECT_EQ(cache_shares(shared, machine_of(8, true), first(4))[0].threads_sharing, 1U);
}

TEST(Scaling, MemoryWorkingSetsHoldFourTimesTheCachesTogetherAndOneEach)
{
    const struct {
        const char* what;
        std::uint64_t caches_kb, last_level_kb;
        std::uint32_t threads;
        std::optional<std::uint64_t> room_kb;
        std::uint64_t working_set_kb;
    } cases[] = {
        {"one thread, one cache", 32768, 32768, 1, std::nullopt, 131072},
        // The cache the system says 15 CPUs share may be several: each
        // thread spills one of them alone.
        {"15 threads, one cache said", 32768, 32768, 15, std::nullopt, 131072},
        // 128 threads of two 128 Mb blocks would pass 16 Gb: 64 Mb each.
        {"128 threads, 8 caches", 8 * 32768, 32768, 128, std::nullopt, 65536},
        // Half of 2 Gb over 15 threads of two blocks: 34952 Kb, up to 35 Mb.
        {"the room bounds each thread's own", 32768, 32768, 15, 2097152, 35840},
        // The room never takes the threads below four times the caches
        // together: 8738.2 Kb rounded up to 9 Mb.
        {"a tight room", 32768, 32768, 15, 102400, 9216},
        // 224 threads of two blocks share out 16 Gb: 37449 Kb each, up to
        // 37 Mb, rather than 420 Mb each.
        {"a large machine", 2 * 107520, 107520, 224, std::nullopt, 37888},
        {"no caches", 0, 0, 4, std::nullopt, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t each = memory_working_set_kb(c.caches_kb, c.last_level_kb, c.threads, 2, c.room_kb);
        EXPECT_EQ(each, c.working_set_kb);
        EXPECT_GE(c.threads * each, 4 * c.caches_kb);
    }

    EXPECT_EQ(block_kb_for(1604, "read"), 1604U);
    EXPECT_EQ(block_kb_for(1604, "copy"), 802U);
    EXPECT_EQ(block_kb_for(9216, "copy-nontemporal"), 4608U);
    EXPECT_EQ(block_kb_for(1, "copy"), 1U);
}

TEST(Scaling, SaturationAndSpread)
{
    const struct {
        std::vector<double> aggregates;
        std::optional<std::size_t> saturated;
    } cases[] = {
        {{10, 19, 30, 31, 30.5}, 2}, // 30 is within 5 % of 31
        {{10, 19, 29, 31, 30.5}, 3}, {{40, 30}, 0}, {{5}, 0}, {{}, std::nullopt},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(saturation_index(each.aggregates), each.saturated) << each.aggregates.size();
    }

    const ThreadSpread spread = thread_spread({12, 10, 11});
    EXPECT_EQ(spread.slowest, 10);
    EXPECT_EQ(spread.fastest, 12);
    EXPECT_DOUBLE_EQ(spread.spread_percent, 100.0 * 2 / 11);
    EXPECT_EQ(thread_spread({7}).spread_percent, 0);
    EXPECT_EQ(thread_spread({}).fastest, 0);
}

} // namespace
