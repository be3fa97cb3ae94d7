// Where the labels of the chart's marks go: in rows above the plot, never
// over one another, no line rising across a label.
#include <gtest/gtest.h>

#include <cstddef>

#include "report/view/svg_axes.h"
#include "report/view/svg_labels.h"

namespace {

bool boxes_overlap(const LabelSpot& one, const LabelSpot& other)
{
    return one.row == other.row && one.left < other.left + other.width && other.left < one.left + one.width;
}

TEST(PlaceMarkLabels, NeverOverlapsAndStaysBesideItsLineInsideThePlot)
{
    // Step-downs and the cache sizes of two machines, crowded on a 510-pixel
    // axis of 1 to 65536 Kb: L1d 32 and 48 Kb, L2 1024 and 2048 Kb, the
    // steps at 32, 1024 and 16384 Kb, and an L3 near the right edge.
    const BlockAxis axis = block_axis(1, 65536, 60, 510);
    std::vector<MarkLabel> labels;
    for (const auto& [block_kb, text] : std::vector<std::pair<double, std::string>>{{32, "32 KiB"},
                                                                                    {32, "L1d 32 KiB"},
                                                                                    {48, "L1d 48 KiB"},
                                                                                    {1024, "1024 KiB"},
                                                                                    {1024, "L2 1024 KiB"},
                                                                                    {2048, "L2 2048 KiB"},
                                                                                    {16384, "16384 KiB"},
                                                                                    {61440, "L3 61440 KiB"},
                                                                                    {32, "32 KiB"}}) {
        labels.push_back({block_x(axis, block_kb), text_width(text, 10)});
    }
    const std::vector<LabelSpot> spots = place_mark_labels(labels, 60, 570, 3);
    ASSERT_EQ(spots.size(), labels.size());
    for (std::size_t index = 0; index < spots.size(); ++index) {
        const LabelSpot& spot = spots[index];
        EXPECT_GE(spot.left, 60) << index;
        EXPECT_LE(spot.left + spot.width, 570) << index;
        const bool right_of_line = std::abs(spot.left - (labels[index].mark_x + 3)) < 1e-9;
        const bool left_of_line = std::abs(spot.left + spot.width - (labels[index].mark_x - 3)) < 1e-9;
        EXPECT_TRUE(right_of_line || left_of_line) << index;
        for (std::size_t other = 0; other < index; ++other) {
            EXPECT_FALSE(boxes_overlap(spot, spots[other])) << index << " and " << other;
        }
    }
    EXPECT_EQ(rows_taken(spots), 3) << "two labels at 32 KiB and one at 48 KiB need three rows";
}

TEST(PlaceMarkLabels, TurnsToTheLeftOfItsLineRatherThanCrossAnother)
{
    // A label right of the line at 100 would cross the line at 118.
    const std::vector<LabelSpot> spots = place_mark_labels({{100, 30}, {118, 30}}, 0, 500, 3);
    EXPECT_EQ(spots[0].row, 0);
    EXPECT_DOUBLE_EQ(spots[0].left, 67);
    EXPECT_EQ(spots[1].row, 0);
    EXPECT_DOUBLE_EQ(spots[1].left, 121);
    EXPECT_TRUE(spots[0].line_reaches && spots[1].line_reaches);
    // At the right edge the label turns left; wider than the plot it is
    // clamped to the left edge in a row of its own.
    EXPECT_DOUBLE_EQ(place_mark_labels({{490, 30}}, 0, 500, 3)[0].left, 457);
    const std::vector<LabelSpot> clamped = place_mark_labels({{10, 30}, {20, 600}}, 0, 500, 3);
    EXPECT_EQ(clamped[1].row, 1);
    EXPECT_DOUBLE_EQ(clamped[1].left, 0);
}

TEST(PlaceMarkLabels, NoLineRisesAcrossALabelWhereMarksCrowd)
{
    // Lines closer than a label is wide, in a wide plot and against its
    // right edge: some lines must stop below the rows, and none that rises
    // into a label's row crosses that label.
    struct Case {
        double first_x;
        double spacing;
        std::size_t count;
        double right;
        bool some_stop; // lines too close for every one to rise
    };
    const Case cases[]
        = {{100, 18, 3, 500, false}, {100, 18, 8, 500, true}, {100, 32, 12, 500, true}, {400, 20, 6, 510, true}};
    for (const Case& one : cases) {
        std::vector<MarkLabel> labels;
        for (std::size_t index = 0; index < one.count; ++index) {
            labels.push_back({one.first_x + one.spacing * static_cast<double>(index), 48});
        }
        const std::vector<LabelSpot> spots = place_mark_labels(labels, 0, one.right, 3);
        const std::string what = std::to_string(one.count) + " lines " + std::to_string(one.spacing) + " apart";
        bool some_stop = false;
        for (std::size_t index = 0; index < spots.size(); ++index) {
            const LabelSpot& spot = spots[index];
            EXPECT_TRUE(spot.left >= 0 && spot.left + spot.width <= one.right) << what << ", " << index;
            EXPECT_TRUE(std::abs(spot.left - (labels[index].mark_x + 3)) < 1e-9
                        || std::abs(spot.left + spot.width - (labels[index].mark_x - 3)) < 1e-9)
                << what << ": label " << index << " away from its line";
            some_stop = some_stop || !spot.line_reaches;
            for (std::size_t line = 0; line < spots.size(); ++line) {
                const double x = labels[line].mark_x;
                if (line != index && spots[line].line_reaches && spots[line].row <= spot.row) {
                    EXPECT_FALSE(x > spot.left && x < spot.left + spot.width)
                        << what << ": label " << index << " crossed by line " << line;
                }
                if (line != index) {
                    EXPECT_FALSE(boxes_overlap(spot, spots[line])) << what << ": " << index << " and " << line;
                }
            }
        }
        EXPECT_EQ(some_stop, one.some_stop) << what;
        EXPECT_TRUE(crosses_a_label(spots, spots.front().left + 1, 3)) << what;
        EXPECT_FALSE(crosses_a_label(spots, one.right + 100, 3)) << what;
    }
}

} // namespace
