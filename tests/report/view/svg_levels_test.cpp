// The geometry the level names keep clear of.
#include <gtest/gtest.h>

#include "report/view/svg_levels.h"

namespace {

TEST(LevelLabels, AStrokeCrossesAnAreaWhereAnyOfItLiesInside)
{
    const Area area{10, 10, 20, 20};
    struct Case {
        Stroke stroke;
        bool crosses;
    };
    const Case cases[] = {
        {{0, 15, 30, 15}, true}, // straight through
        {{0, 0, 30, 30}, true}, // corner to corner
        {{15, 15, 40, 40}, true}, // from inside out
        {{0, 25, 30, 25}, false}, // below it
        {{25, 0, 25, 30}, false}, // beside it, upright
        {{0, 0, 0, 30}, false},   {{0, 8, 12, 30}, false}, // past the corner
        {{5, 14, 15, 24}, true}, // across the corner
    };
    for (const Case& one : cases) {
        EXPECT_EQ(crosses(one.stroke, area), one.crosses)
            << one.stroke.x1 << "," << one.stroke.y1 << " to " << one.stroke.x2 << "," << one.stroke.y2;
    }
}

} // namespace
