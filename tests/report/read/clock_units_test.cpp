// The clock units and rate bounds recovered from saved rate texts, against
// figures worked out by hand from megabytes × 91 / units.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "format/facts.h"
#include "report/read/clock_units.h"

namespace {

// Checks the arithmetic that leads from a printed rate back to the clock units behind it, and from
// those to error bounds and advice. The megabytes a line moved and its rate text together give a
// unit count and the rates one unit either side; percentages, averages and the advised pass size
// are then worked out from such counts and bounds. Tables of hand-worked figures drive most tests,
// with an empty optional wherever no answer may be given, and the last test also checks an
// inequality over a grid of inputs. The constant is the upper bound of a rate whose time could be
// next to nothing.
constexpr double inf = INFINITY;

TEST(MegabytesMoved, FollowsEachLineFromThePassSize)
{
    struct Case {
        RowKey key;
        std::int64_t gigabytes_per_pass;
        std::optional<std::uint32_t> megabytes;
    };
    // A sweep moves its pass size once, copy and scale twice, add and triad three times: 4 Gb
    // gives 4096, 8192 and 12288 megabytes. The largest sweep that fits is 4194303 × 1024 =
    // 4294966272, as one more gigabyte makes exactly 2^32. For add the limit comes sooner: 1398102
    // × 3072 = 4294969344 is already past it.
    const Case cases[] = {
        {{Benchmark::fix_sweep, Operation::writing, 1}, 4, 4096},
        {{Benchmark::real_sweep, Operation::reading, 16384}, 32, 32768},
        {{Benchmark::fix_flow, Operation::copy, 0}, 4, 8192},
        {{Benchmark::real_flow, Operation::scale, 0}, 1, 2048},
        {{Benchmark::fix_flow, Operation::add, 0}, 4, 12288},
        {{Benchmark::real_flow, Operation::triad, 0}, 2, 6144},
        {{Benchmark::fix_flow, Operation::average, 0}, 4, std::nullopt}, // no timed run of its own
        {{Benchmark::fix_sweep, Operation::writing, 1}, 0, 0},
        {{Benchmark::fix_sweep, Operation::writing, 1}, 4194303, 4294966272u},
        {{Benchmark::fix_sweep, Operation::writing, 1}, 4194304, std::nullopt}, // past 32 bits
        {{Benchmark::fix_flow, Operation::add, 0}, 1398102, std::nullopt},
        {{Benchmark::fix_sweep, Operation::writing, 1}, -1, std::nullopt},
    };
    for (const Case& one : cases) {
        EXPECT_EQ(megabytes_moved(one.key, one.gigabytes_per_pass), one.megabytes)
            << operation_name(one.key.operation) << " at -g " << one.gigabytes_per_pass;
    }
}

TEST(ReadClockUnits, RecoversTheUnitsAndTheRatesOneUnitEitherSide)
{
    struct Case {
        std::uint32_t megabytes;
        const char* text;
        std::optional<std::uint32_t> units;
        double low_mb_per_s; // 4096 × 91 / (units + 1), ...
        double high_mb_per_s; // ... and / (units - 1)
    };
    // For 4096 megabytes one unit stands for 4096 × 91 = 372736 Mb/s. Fifteen units give
    // 24849.0667, printed as 24849.07, with 372736 / 16 = 23296 below and 372736 / 14 = 26624
    // above. At one unit the upper bound would divide by zero units and is infinite.
    const Case cases[] = {
        {4096, "372736.00", 1, 186368, inf},
        {4096, "74547.20", 5, 4096.0 * 91 / 6, 93184},
        {4096, "37273.60", 10, 4096.0 * 91 / 11, 4096.0 * 91 / 9},
        {4096, "24849.07", 15, 23296, 26624},
        {8192, "106496.00", 7, 93184, 8192.0 * 91 / 6},
        {12288, "4472.83", 250, 12288.0 * 91 / 251, 12288.0 * 91 / 249},
        {4096, "Inf", 0, 372736, inf}, // under one unit: at least the rate of one
    };
    for (const Case& one : cases) {
        const std::optional<ClockReading> reading = read_clock_units(one.megabytes, one.text);
        // The checks below dereference the reading, so a refused text has to end the test here.
        ASSERT_TRUE(reading) << one.text;
        EXPECT_EQ(reading->elapsed_units, one.units) << one.text;
        // This comparison allows a few units in the last place and takes two infinities as equal,
        // which the one-unit and Inf rows need.
        EXPECT_DOUBLE_EQ(reading->bounds.low_mb_per_s, one.low_mb_per_s) << one.text;
        EXPECT_DOUBLE_EQ(reading->bounds.high_mb_per_s, one.high_mb_per_s) << one.text;
    }
}

TEST(ReadClockUnits, RefusesTextsNoSingleCountPrints)
{
    struct Case {
        std::uint32_t megabytes;
        const char* text;
        const char* why;
    };
    // A text is accepted only if exactly one count prints it. 30427.43 lies between 372736 / 13 =
    // 28672.00 and 372736 / 12 = 31061.33, so no count does. 0.93 from 1024 megabytes fits every
    // count from about 99700 to 100700, so the count cannot be told.
    const Case cases[] = {
        {4096, "74547.21", "one hundredth off every count's text"},
        {4096, "30427.43", "between two counts"},
        {4096, "62122.66", "the count of 6 units prints 62122.67"},
        {1024, "0.93", "a thousand counts print it"},
        {4096, "0.00", "every count past 74547200 prints it"},
        {4096, "NaN", "tells nothing"},
        {0, "0.00", "every count prints it"},
        {0, "NaN", "no time at all"},
    };
    for (const Case& one : cases) {
        EXPECT_FALSE(read_clock_units(one.megabytes, one.text)) << one.text << ": " << one.why;
    }
}

TEST(UncertaintyPercent, IsTheWiderSideOfTheBounds)
{
    const ClockReading fifteen = *read_clock_units(4096, "24849.07");
    // The two sides differ: the upper bound is 1/14 above the rate, about 7.14 %, and the lower
    // one 1/16 below it, 6.25 %. The larger is the answer.
    EXPECT_NEAR(*uncertainty_percent(24849.07, fifteen.bounds), 100.0 / 14, 0.001); // 26624 over 24849.07
    const ClockReading one_unit = *read_clock_units(4096, "372736.00");
    EXPECT_EQ(*uncertainty_percent(372736, one_unit.bounds), inf);
    // A share of an infinite rate or of zero has no meaning, so neither gives a percentage.
    EXPECT_FALSE(uncertainty_percent(inf, {372736, inf}));
    EXPECT_FALSE(uncertainty_percent(0, {0, 0}));
}

TEST(AverageBounds, AveragesTheKernelsLowsAndHighs)
{
    // Lows and highs are averaged apart: (90 + 100 + 190 + 200) / 4 = 145 and (110 + 120 + 230 +
    // 240) / 4 = 175.
    const RateBounds average
        = *average_bounds({RateBounds{90, 110}, RateBounds{100, 120}, RateBounds{190, 230}, RateBounds{200, 240}});
    EXPECT_DOUBLE_EQ(average.low_mb_per_s, 145);
    EXPECT_DOUBLE_EQ(average.high_mb_per_s, 175);
    // All four kernels are needed. An average over fewer would not bound the printed one, so an
    // empty entry or a short list gives nothing.
    EXPECT_FALSE(average_bounds({RateBounds{90, 110}, std::nullopt, RateBounds{190, 230}, RateBounds{200, 240}}));
    EXPECT_FALSE(average_bounds({RateBounds{90, 110}, RateBounds{100, 120}, RateBounds{190, 230}}));
}

TEST(GigabytesForFineUnits, ScalesTheShortestTimeTheClockAllowsToOneHundredUnitsWithTheRecordersMargin)
{
    struct Case {
        std::int64_t gigabytes_per_pass;
        std::uint32_t elapsed_units;
        std::int64_t margin_percent;
        std::optional<std::int64_t> needed;
    };
    // The advice rests on one unit less than was read, the shortest time the count allows. For 100
    // units at 4 Gb that is 99 × g / 4 ≥ 100, so g has to be 5 although the run already read 100.
    const Case cases[] = {
        {4, 15, 100, 29}, // over 14 units: 14 × 29 / 4 = 101.5 units; at 28, 98
        {4, 15, 115, 33}, // 15% faster: 14 × 33 / 4 / 1.15 = 100.4 units; at 32, 97
        {4, 15, 200, 58}, // twice as fast: 14 × 58 / 4 / 2 = 101.5
        {1, 2, 100, 100}, // over 1 unit; 50, the 2 units scaled, gave runs of 95 to 99
        {1, 2, 115, 115},          {4, 100, 100, 5},
        {1, 99, 115, 2},           {32, 1, 115, std::nullopt}, // one unit may have lasted next to none
        {4, 0, 115, std::nullopt}, // an Inf line: no count to scale
    };
    for (const Case& one : cases) {
        EXPECT_EQ(gigabytes_for_fine_units(one.gigabytes_per_pass, one.elapsed_units, one.margin_percent), one.needed)
            << one.elapsed_units << " units at -g " << one.gigabytes_per_pass << ", " << one.margin_percent << "%";
    }
    // Against the worst case: a line read as n units lasted more than n - 1,
    // so at the advised g, running margin times as fast, it lasts over
    // (n - 1) × g' / g / margin ≥ 100 units, and at g' - 1 that could fall short.
    for (const std::int64_t margin : {sweep_rate_margin_percent, kernel_rate_margin_percent}) {
        for (std::int64_t gigabytes = 1; gigabytes <= 64; ++gigabytes) {
            // The count starts at 2 because a single unit gives no advice, and the result is
            // dereferenced at once below.
            for (std::uint32_t units = 2; units < coarse_units; ++units) {
                const std::int64_t advised = *gigabytes_for_fine_units(gigabytes, units, margin);
                // The inequality is multiplied out to stay in integers, so no rounding can hide a
                // shortfall. For 15 units at 4 Gb and a margin of 100, advice of 29 gives 14 × 29
                // × 100 = 40600 against 100 × 4 × 100 = 40000.
                EXPECT_GE((units - 1) * advised * 100, coarse_units * gigabytes * margin)
                    << units << " at -g " << gigabytes;
                // This half shows that the advice is the least that suffices: with 28 in the same
                // example the left side is 39200, under 40000.
                EXPECT_LT((units - 1) * (advised - 1) * 100, coarse_units * gigabytes * margin)
                    << units << " at -g " << gigabytes;
            }
        }
    }
}

} // namespace
