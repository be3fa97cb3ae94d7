// Which block sizes of the chart's axis get a tick label.
#include <gtest/gtest.h>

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
        const std::string what = std::to_string(one.last_block_kb) + " Kb over " + std::to_string(one.axis_width);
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

} // namespace
