// Plateaus of synthetic sweeps whose levels and steps are known, and the
// block sizes marked as step-downs.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "format/rate_text.h"
#include "report/model/plateau.h"

namespace {

// Rates for block sizes 1, 2, 4, ... Kb.
std::vector<SweepPoint> sweep(const std::vector<double>& rates_mb_per_s)
{
    std::vector<SweepPoint> points;
    std::uint32_t block_kb = 1;
    for (const double rate : rates_mb_per_s) {
        points.push_back({block_kb, rate, std::nullopt});
        block_kb <<= 1;
    }
    return points;
}

// "FIRST..LAST xCOUNT MEDIAN", and "v" after one that steps down.
std::vector<std::string> described(const std::vector<Plateau>& plateaus)
{
    std::vector<std::string> texts;
    for (const Plateau& plateau : plateaus) {
        texts.push_back(std::to_string(plateau.first_block_kb) + ".." + std::to_string(plateau.last_block_kb) + " x"
                        + std::to_string(plateau.block_count) + " " + rate_text(plateau.median_mb_per_s)
                        + (plateau.steps_down_after ? " v" : ""));
    }
    return texts;
}

struct Case {
    const char* what;
    std::vector<double> rates_mb_per_s;
    double tolerance_percent;
    std::vector<std::string> plateaus;
    std::vector<std::uint32_t> step_down_blocks;
};

TEST(FindPlateaus, FindsTheLevelsOfSyntheticSweeps)
{
    const double inf = INFINITY;
    const double nan = NAN;
    const Case cases[] = {
        {"three cache levels and main memory, a transition at 16384 KiB",
         {30100, 29950, 30000, 30210, 29880, 30050, 20100, 19900, 20050, 19980, 12100, 11950, 12010, 11900, 8000, 6010,
          5990},
         10,
         {"1..32 x6 30025.00 v", "64..512 x4 20015.00 v", "1024..8192 x4 11980.00 v", "32768..65536 x2 6000.00"},
         {32, 512, 8192}},
        {"a flat sweep is one plateau", {40100, 39900, 40000, 40200, 39800}, 10, {"1..16 x5 40000.00"}, {}},
        {"a stray timing does not split a level",
         {30000, 30100, 24000, 29900, 30050, 15000, 15100},
         10,
         {"1..16 x4 30025.00 v", "32..64 x2 15050.00"},
         {16}},
        {"Inf and NaN are left out",
         {inf, 30000, nan, 30100, 15000, 15050},
         10,
         {"2..8 x2 30050.00 v", "16..32 x2 15025.00"},
         {8}},
        {"a dip the sweep climbs back from is no step down, nor a level",
         {30000, 30100, 24000, 24100, 30050, 29900, 15000, 15100},
         10,
         {"1..32 x4 30025.00 v", "64..128 x2 15050.00"},
         {32}},
        // A dip at 16 Kb inside a 48 Kb L1d, back at 32 Kb: the level ends after 32 Kb.
        {"a dip that comes back is no step; the fall after it is, after the block that came back",
         {30000, 30100, 29900, 30050, 20000, 29800, 15000, 15100},
         10,
         {"1..8 x4 30025.00 v", "64..128 x2 15050.00"},
         {32}},
        {"one block size below a level and the next back in it is no step",
         {30000, 30100, 29900, 30050, 20000, 29800},
         10,
         {"1..8 x4 30025.00"},
         {}},
        {"a rise is no step down", {10000, 10100, 30000, 30100}, 10, {"1..2 x2 10050.00", "4..8 x2 30050.00"}, {}},
        {"a lone last block below a level is a step down",
         {30000, 30100, 29900, 12000},
         10,
         {"1..4 x3 30000.00 v"},
         {4}},
        {"a 5% step is inside a 10% band", {30000, 30000, 28500, 28500}, 10, {"1..8 x4 29250.00"}, {}},
        {"and outside a 2% band", {30000, 30000, 28500, 28500}, 2, {"1..2 x2 30000.00 v", "4..8 x2 28500.00"}, {2}},
        // 90 is 10% below 100 exactly: within the band, so 1..8 is one level.
        {"a rate exactly at the tolerance is within it", {100, 100, 90, 90}, 10, {"1..8 x4 95.00"}, {}},
        // A real run's reads from 8 to 512 Kb (L1d 48 Kb, L2 1024 Kb): the
        // fall at 16 Kb climbs back over five block sizes, so L1d and L2 are
        // one level and the only step is where L2 ends.
        {"a fall that climbs back over many block sizes is no step",
         {49800, 49600, 49700, 46600, 38700, 42600, 44500, 45900, 46600, 47300, 30000, 30100, 29900, 30050, 20000,
          19900, 20100},
         10,
         {"1..512 x9 46600.00 v", "1024..8192 x4 30025.00 v", "16384..65536 x3 20000.00"},
         {512, 8192}},
        // A fall at 64 Kb that lasts two block sizes, back at 256 Kb and
        // in the band again at 1024 Kb, before the real fall at 2048 Kb.
        {"a fall that comes back between two levels is no step",
         {46000, 46200, 45900, 46100, 46050, 46000, 37700, 38000, 44000, 40500, 45500, 30000, 30100, 29900},
         10,
         {"1..1024 x9 46000.00 v", "2048..8192 x3 30000.00"},
         {1024}},
        {"a step at every block size leaves no plateau", {800, 400, 200, 100}, 10, {}, {}},
        {"nothing to find", {}, 10, {}, {}},
    };
    for (const Case& one : cases) {
        const std::vector<Plateau> plateaus = find_plateaus(sweep(one.rates_mb_per_s), one.tolerance_percent);
        EXPECT_EQ(described(plateaus), one.plateaus) << one.what;
        EXPECT_EQ(step_down_blocks(plateaus), one.step_down_blocks) << one.what;
    }
}

// Rates for block sizes 1, 2, 4, ... Kb, each known to within `percent`.
std::vector<SweepPoint> bounded_sweep(const std::vector<double>& rates_mb_per_s, double percent)
{
    std::vector<SweepPoint> points = sweep(rates_mb_per_s);
    for (SweepPoint& point : points) {
        point.bounds = RateBounds{point.rate_mb_per_s * (1 - percent / 100), point.rate_mb_per_s * (1 + percent / 100)};
    }
    return points;
}

TEST(FindPlateaus, AStepFallsFromOnePlateauToTheNext)
{
    // L3 to memory: 19% between 8 and 16 Kb, 46% from plateau to plateau.
    const std::vector<Plateau> plateaus
        = find_plateaus(sweep({24900, 25000, 24950, 24926, 20200, 13500, 13400, 13450}), 10);
    ASSERT_EQ(described(plateaus), (std::vector<std::string>{"1..8 x4 24938.00 v", "32..128 x3 13450.00"}));
    EXPECT_EQ(plateaus[0].step_to_kb, 16u);
    EXPECT_EQ(plateaus[0].below_first_block_kb, std::optional<std::uint32_t>(32));
    EXPECT_EQ(plateaus[0].below_last_block_kb, 128u);
    EXPECT_EQ(plateaus[0].below_median_mb_per_s, 13450);
    // Without a plateau after it, the fall is to the median of what follows.
    const std::vector<Plateau> last = find_plateaus(sweep({24900, 25000, 24950, 20200, 13500}), 10);
    ASSERT_EQ(described(last), std::vector<std::string>{"1..4 x3 24950.00 v"});
    EXPECT_EQ(last[0].below_first_block_kb, std::nullopt);
    EXPECT_EQ(last[0].below_median_mb_per_s, 16850);
}

TEST(FindPlateaus, StepsOnlyWhereTheBoundsPart)
{
    // A 10% fall, beyond a 5% band: real when each rate is known to 1%, the
    // clock alone when each is known to 12% (a run of 8 or 9 units).
    const std::vector<double> rates{30000, 30000, 30000, 27000, 27000, 27000};
    EXPECT_EQ(described(find_plateaus(bounded_sweep(rates, 1), 5)),
              (std::vector<std::string>{"1..4 x3 30000.00 v", "8..32 x3 27000.00"}));
    EXPECT_EQ(described(find_plateaus(bounded_sweep(rates, 12), 5)), std::vector<std::string>{"1..32 x6 28500.00"});
    // Bounds that part do not make a step of a fall inside the band.
    EXPECT_EQ(described(find_plateaus(bounded_sweep({30000, 30000, 29000, 29000}, 1), 5)),
              std::vector<std::string>{"1..8 x4 29500.00"});
    // Where no bounds are known, the band alone decides.
    EXPECT_EQ(step_down_blocks(find_plateaus(sweep(rates), 5)), std::vector<std::uint32_t>{4});
}

TEST(FindPlateaus, ALevelReallyBelowHoldsTheFallThroughANoisyBlockSize)
{
    // 16 Kb, timed in a few units, could lie in either level: its bounds
    // reach both. The level from 8 Kb on is really below all the same.
    std::vector<SweepPoint> points = bounded_sweep({30000, 30000, 30000, 15000, 20000, 15000, 15000}, 1);
    points[4].bounds = RateBounds{14000, 30000};
    const std::vector<Plateau> plateaus = find_plateaus(points, 10);
    EXPECT_EQ(described(plateaus), (std::vector<std::string>{"1..4 x3 30000.00 v", "8..64 x4 15000.00"}));
    EXPECT_EQ(plateaus[0].step_to_kb, 8u);
    EXPECT_EQ(plateaus[0].step_to_mb_per_s, 15000);
}

TEST(FindPlateaus, ClockNoiseAloneGivesNoStep)
{
    // One level timed at 1024 Mb per line, three lines in 4 units (23296.00
    // Mb/s) and three in 5 (18636.80): a fall of 20%, but each rate lies
    // between the rates of one unit more and one unit less, and those meet.
    std::vector<SweepPoint> points;
    std::uint32_t block_kb = 1;
    for (const double units : {4, 4, 4, 5, 5, 5}) {
        points.push_back({block_kb, 1024 * 91 / units, RateBounds{1024 * 91 / (units + 1), 1024 * 91 / (units - 1)}});
        block_kb <<= 1;
    }
    EXPECT_EQ(described(find_plateaus(points, 10)), std::vector<std::string>{"1..32 x6 20966.40"});
    for (SweepPoint& point : points) {
        point.bounds.reset();
    }
    EXPECT_EQ(step_down_blocks(find_plateaus(points, 10)), std::vector<std::uint32_t>{4})
        << "the band alone takes the noise for a step";
}

} // namespace
