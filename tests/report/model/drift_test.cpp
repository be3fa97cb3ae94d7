// The drift allowance between groups recorded apart: measured from the runs'
// references when every run has one of one version, else the fixed one and
// why; and which reference reaches which row.
#include <cmath>

#include <gtest/gtest.h>

#include "report/model/drift.h"
#include "report/model/sittings.h"

namespace {

// A run's machine with a reference of these memory and L1d rates before
// and after it.
std::optional<MachineFacts> referenced(double memory_before, double memory_after, double l1d = 90000,
                                       std::string version = "1.21")
{
    MachineFacts machine;
    machine.reference = Reference{{l1d, memory_before}, {l1d, memory_after}, 24, 131072, std::move(version)};
    return machine;
}

using Group = std::vector<std::optional<MachineFacts>>;

TEST(Drift, MeasuredOnlyWhenEveryRunHasAComparableReference)
{
    const Group still{referenced(10000, 10000), referenced(10100, 10000)};
    struct Case {
        const char* what;
        Group first;
        Group other;
        std::string why_fixed; // empty: measured
    };
    Group no_machine = still;
    no_machine.back().reset();
    Group none = still;
    none.front()->reference.reset();
    none.front()->reference_none = "cannot find vantrel-bandwidth";
    const Case cases[] = {
        {"both groups referenced", still, still, ""},
        {"no references", Group{MachineFacts{}, MachineFacts{}}, Group{MachineFacts{}},
         "no reference in the machine files of 3 runs"},
        {"one run without its machine file", still, no_machine, "no reference in the machine files of 1 run"},
        {"one run whose reference is none", none, still, "no reference in the machine files of 1 run"},
        {"versions differ", still, Group{referenced(10000, 10000, 90000, "1.22")},
         "references taken by vantrel-bandwidth 1.21 and 1.22 are not compared"},
        {"a version not known", still, Group{referenced(10000, 10000, 90000, "unknown")},
         "the vantrel-bandwidth of the references of 1 run is of no known version"},
    };
    for (const Case& c : cases) {
        const DriftAllowance allowance = drift_allowance(c.first, c.other);
        EXPECT_EQ(allowance.measured, c.why_fixed.empty()) << c.what;
        EXPECT_EQ(allowance.why_fixed, c.why_fixed) << c.what;
    }
    Group other_blocks = still;
    other_blocks.front()->reference->memory_block_kb = 65536;
    EXPECT_EQ(drift_allowance(still, other_blocks).why_fixed, "the references read blocks of different sizes");
}

TEST(Drift, BandsWidenByTheMoveOfTheMediansAndTheReferencesOwnSpread)
{
    // Memory: medians 10000 (9900 10000 10000 10100) and 9000 (9000 9000
    // 9000 9450, one reference taken in a burst); the first's logs lie
    // log(1.01) and log(0.99) from the median and 0, 0 from it: the median
    // absolute deviation is the mean of 0 and log(1.01), and their robust
    // deviation 1.4826 times that. The later one's is 0, its burst deciding
    // nothing.
    const Group first{referenced(10000, 10100), referenced(9900, 10000)};
    const Group later{referenced(9000, 9000), referenced(9000, 9450)};
    const DriftAllowance allowance = drift_allowance(first, later);
    ASSERT_TRUE(allowance.measured);
    EXPECT_DOUBLE_EQ(allowance.memory.ratio, 0.9);
    // The drift's spread: the first median's standard error, 1.2533
    // deviations over the root of its four references; the later one's is 0.
    const double spread = 1.2533 * 1.4826 * std::log(1.01) / 2 / 2;
    EXPECT_NEAR(allowance.memory.spread, spread, 1e-12);
    EXPECT_NEAR(allowance.memory.widen_percent, (std::exp(-std::log(0.9) + spread) - 1) * 100, 1e-9);
    EXPECT_DOUBLE_EQ(allowance.l1d.ratio, 1);
    EXPECT_DOUBLE_EQ(allowance.l1d.widen_percent, 0);

    // The rows each reference reaches, with a 32768 Kb last-level cache.
    struct Row {
        RowKey key;
        std::optional<std::uint64_t> cache_kb;
        ReferenceReach reach;
    };
    const Row rows[] = {
        {{Benchmark::fix_sweep, Operation::reading, 16}, 32768, ReferenceReach::l1d},
        {{Benchmark::real_sweep, Operation::writing, 16384}, 32768, ReferenceReach::l1d}, // inside the l3
        {{Benchmark::fix_sweep, Operation::reading, 32768}, 32768, ReferenceReach::memory},
        {{Benchmark::fix_sweep, Operation::writing, 131072}, 32768, ReferenceReach::memory},
        {{Benchmark::fix_flow, Operation::copy, 0}, 32768, ReferenceReach::memory},
        {{Benchmark::fix_sweep, Operation::reading, 16}, std::nullopt, ReferenceReach::memory},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(reference_reach(row.key, row.cache_kb), row.reach) << row.key.block_kb;
        EXPECT_EQ(drift_widen_percent(allowance, row.key, row.cache_kb),
                  row.reach == ReferenceReach::l1d ? allowance.l1d.widen_percent : allowance.memory.widen_percent)
            << row.key.block_kb;
        // Without references: the fixed allowance, half on either side.
        EXPECT_EQ(drift_widen_percent(DriftAllowance{}, row.key, row.cache_kb), sitting_drift_percent / 2);
    }
}

} // namespace
