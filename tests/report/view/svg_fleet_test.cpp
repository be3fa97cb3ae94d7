// The fleet's chart: a strip per level rate, the slow host named where it
// is slow.
#include <gtest/gtest.h>

#include "report_run.h"

namespace {

TEST(SvgFleetChart, DrawsAStripPerLevelRateAndNamesTheSlowHost)
{
    std::vector<std::string> arguments = {"--fleet", "--svg", "-"};
    const std::vector<std::string> files = fixture_runs_in("fleet");
    arguments.insert(arguments.end(), files.begin(), files.end());
    const ProgramRun run = run_report(arguments);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::string& svg = run.out;
    EXPECT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 100);
    std::size_t strips = 0;
    for (std::size_t at = svg.find("<g class=\"strip\""); at != std::string::npos;
         at = svg.find("<g class=\"strip\"", at + 1)) {
        ++strips;
    }
    EXPECT_EQ(strips, 8U);
    std::size_t names = 0;
    for (std::size_t at = svg.find("class=\"slow-name\""); at != std::string::npos;
         at = svg.find("class=\"slow-name\"", at + 1)) {
        ++names;
        EXPECT_EQ(svg.substr(svg.find('>', at) + 1, 8), "node0003");
    }
    EXPECT_EQ(names, 2U); // at L2 read and L2 write
    EXPECT_NE(svg.find("id=\"FIXsweep-L2-reading\""), std::string::npos);
    // Every dot names its host and rate on hover: 5 hosts in 8 strips, and
    // the slow host drawn again on top where it is slow.
    std::size_t dots = 0;
    for (std::size_t at = svg.find("<circle"); at != std::string::npos; at = svg.find("<circle", at + 1)) {
        ++dots;
        const std::size_t end = svg.find("</circle>", at);
        ASSERT_NE(end, std::string::npos) << svg.substr(at, 100);
        const std::string dot = svg.substr(at, end - at);
        EXPECT_NE(dot.find("><title>node000"), std::string::npos) << dot;
    }
    EXPECT_EQ(dots, 5U * 8U + 2U);
}

} // namespace
