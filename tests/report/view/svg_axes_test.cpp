// Which block sizes of the chart's axis get a tick label.
#include <gtest/gtest.h>

#include <cmath>

#include "report/view/svg_axes.h"
#include "report/view/svg_labels.h"

namespace {

TEST(LabelledTicks, LabelsWhatFitsAtLeastEverySecondAndTheEnds)
{
    struct Case {
        std::uint32_t last_block_kb;
        double axis_width;
    };
    // Sweeps of -m 1 to -m 4095 across a panel, a wide one and a cramped one.
    const Case cases[] = {{1024, 510},   {16384, 510},    {32768, 510}, {65536, 510}, {2097152, 510},
                          {65536, 1100}, {2097152, 1100}, {65536, 260}, {16384, 200}};
    for (const Case& one : cases) {
        const BlockAxis axis = block_axis(1, one.last_block_kb, 60, one.axis_width);
        std::vector<double> centres;
        std::vector<double> widths;
        double widest = 0;
        for (std::uint32_t block_kb = 1; block_kb <= one.last_block_kb; block_kb *= 2) {
            centres.push_back(block_x(axis, block_kb));
            widths.push_back(text_width(std::to_string(block_kb), 10));
            widest = std::max(widest, widths.back());
        }
        const std::vector<bool> kept = labelled_ticks(centres, widths, 4);
        const std::string what = std::to_string(one.last_block_kb) + " KiB over " + std::to_string(one.axis_width);
        ASSERT_EQ(kept.size(), centres.size());
        EXPECT_TRUE(kept.front()) << what;
        EXPECT_TRUE(kept.back()) << what;
        const double step = centres[1] - centres[0];
        std::size_t previous = 0;
        for (std::size_t index = 1; index < kept.size(); ++index) {
            if (!kept[index]) {
                // Every second one whenever two steps hold the widest label.
                if (2 * step >= widest + 4) {
                    EXPECT_TRUE(kept[index - 1] && kept[index + 1]) << what << ": two unlabelled at " << index;
                }
                // A label left out would have collided with a neighbour.
                continue;
            }
            EXPECT_GE(centres[index] - widths[index] / 2, centres[previous] + widths[previous] / 2 + 4)
                << what << ": labels " << previous << " and " << index << " overlap";
            previous = index;
        }
    }
}

TEST(LabelledTicks, KeepsEveryLabelWhenAllFitAndTheLastOnAnAxisTooNarrow)
{
    EXPECT_EQ(labelled_ticks({10, 40, 70}, {12, 12, 12}, 4), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(labelled_ticks({10, 14, 18}, {30, 30, 30}, 4), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(labelled_ticks({10}, {30}, 4), std::vector<bool>{true});
}

// Four to ten round ticks from 0 up past the highest rate, with enough
// decimals to tell them apart; 0 to 1 when there is nothing to show.
TEST(RateTicks, AreRoundStepsFromZeroPastTheHighestRate)
{
    struct Case {
        double highest_mb_per_s;
        double step_mb_per_s;
        double top_mb_per_s;
        int decimals;
    };
    const Case cases[] = {
        {48094.97, 10000, 50000, 0}, // 9618.99 a fifth: the next round step up
        {23665.78, 5000, 25000, 0},
        {10000, 2000, 10000, 0}, // a top on a tick stays there
        {7.3, 2, 8, 0},
        {0.42, 0.1, 0.5, 1},
        {0.042, 0.01, 0.05, 2},
        {0, 1, 1, 0},
        {-5, 1, 1, 0},
        {INFINITY, 1, 1, 0},
        {NAN, 1, 1, 0},
    };
    for (const Case& one : cases) {
        const RateTicks ticks = rate_ticks(one.highest_mb_per_s);
        EXPECT_DOUBLE_EQ(ticks.step_mb_per_s, one.step_mb_per_s) << one.highest_mb_per_s;
        EXPECT_DOUBLE_EQ(ticks.top_mb_per_s, one.top_mb_per_s) << one.highest_mb_per_s;
        EXPECT_EQ(ticks.decimals, one.decimals) << one.highest_mb_per_s;
        const double count = ticks.top_mb_per_s / ticks.step_mb_per_s;
        EXPECT_TRUE(one.step_mb_per_s == 1 && one.top_mb_per_s == 1 ? count == 1 : count >= 4 && count <= 10)
            << one.highest_mb_per_s;
    }
}

// Each doubling of the block size is one equal step across the width; one
// block size alone stands in the middle.
TEST(BlockAxis, PlacesEachDoublingOneEqualStep)
{
    const BlockAxis axis = block_axis(1, 1024, 100, 500);
    EXPECT_DOUBLE_EQ(block_x(axis, 1), 100);
    EXPECT_DOUBLE_EQ(block_x(axis, 32), 350);
    EXPECT_DOUBLE_EQ(block_x(axis, 1024), 600);
    EXPECT_GT(block_x(axis, 48), block_x(axis, 32)) << "a cache of 48 KiB lies between 32 and 64";
    EXPECT_LT(block_x(axis, 48), block_x(axis, 64));
    EXPECT_DOUBLE_EQ(block_x(block_axis(64, 64, 100, 500), 64), 350);
}

} // namespace
