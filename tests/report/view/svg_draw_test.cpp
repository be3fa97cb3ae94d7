// The mark that tells a chart of vantrel-report from any other file: only
// within the first bytes of a file, where every chart writes it.
#include <gtest/gtest.h>

#include <string>

#include "report/view/svg_draw.h"

namespace {

TEST(StartsAChart, FindsTheMarkerOnlyWithinTheFirstBytes)
{
    std::string chart;
    draw_document_head(chart, 100, 100, "a title");
    EXPECT_TRUE(starts_a_chart(chart));
    EXPECT_TRUE(starts_a_chart(chart.substr(0, chart.find(chart_marker) + chart_marker.size())))
        << "the head alone, as it is read";
    EXPECT_FALSE(starts_a_chart(chart.substr(0, chart.find(chart_marker) + chart_marker.size() - 1)))
        << "a marker cut short";
    const std::string late = std::string(chart_marker_bytes - chart_marker.size(), ' ') + std::string(chart_marker);
    EXPECT_TRUE(starts_a_chart(late)) << "ending on the last byte looked at";
    EXPECT_FALSE(starts_a_chart(" " + late)) << "one byte later";
    EXPECT_FALSE(starts_a_chart("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n"))
        << "another program's SVG";
    EXPECT_FALSE(starts_a_chart(""));
}

} // namespace
