// The sweep panels read back from the drawn chart: no label overlaps another
// or a curve, the levels' rates span their block sizes, only a fall that
// persists is marked, and each error bar spans its point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "report/model/comparison.h"
#include "report/read/machine_beside.h"
#include "report/read/parse.h"
#include "report/view/svg.h"
#include "report/view/svg_labels.h"
#include "report_run.h"
#include "svg_geometry.h"

namespace {

// A sweep as vantrel writes it: FIXsweep writing of 1 to 65536 Kb at 64Gb
// per pass, each block size's rate from its number of clock units.
SavedRun stepped_run(const std::string& name, const std::vector<unsigned>& units)
{
    std::string text = "Vantrel (DOS) v1.21 - write and read rates of one core\n\n64Gb per pass mode\n\n";
    std::uint32_t block_kb = 1;
    for (const unsigned elapsed_units : units) {
        char line[80];
        std::snprintf(line, sizeof line, "INTEGER | WRITING %6u Kb block: %s Mb/s\n", block_kb,
                      rate_text(65536.0 * 91 / elapsed_units).c_str());
        text += line;
        block_kb *= 2;
    }
    return parsed(name, text);
}

MachineFacts fixture_machine(const std::string& name)
{
    return read_machine_file(read_file(fixture(name))).machine;
}

// The largest block size of a sweep panel ("FIXsweep-writing") in any run.
std::uint32_t last_block_kb(const std::vector<SavedRun>& runs, const std::string& panel)
{
    std::uint32_t last = 0;
    for (const SavedRun& run : runs) {
        for (const auto& [key, rate] : run.rates_mb_per_s) {
            if (std::string(benchmark_name(key.benchmark)) + "-" + operation_name(key.operation) == panel) {
                last = std::max(last, key.block_kb);
            }
        }
    }
    return last;
}

TEST(ChartGeometry, NoLabelTouchesAnotherOrACurveAndTicksAreLabelledAtLeastEverySecondSize)
{
    // A step every second block size, in two inputs offset by one: sixteen
    // mark labels over one axis, beside the fixtures' real sweeps.
    const SavedRun even = stepped_run(
        "even.txt", {150, 150, 200, 200, 270, 270, 360, 360, 480, 480, 640, 640, 850, 850, 1130, 1130, 1500});
    const SavedRun odd = stepped_run(
        "odd.txt", {150, 150, 150, 200, 200, 270, 270, 360, 360, 480, 480, 640, 640, 850, 850, 1130, 1130});
    SavedRun long_named = odd; // wider than the panels: the chart widens
    long_named.name = "runs/" + std::string(200, 'o') + ".txt";
    // Two machines whose caches add six more labels among the steps.
    const MachineFacts small
        = read_machine_file("l1d cache: 32 Kb, shared by 1 cpu\nl2 cache: 512 Kb, shared by 1 cpu\n"
                            "l3 cache: 32768 Kb, shared by 15 cpus\n")
              .machine;
    const MachineFacts large
        = read_machine_file("l1d cache: 48 Kb, shared by 1 cpu\nl2 cache: 2048 Kb, shared by 1 cpu\n"
                            "l3 cache: 16384 Kb, shared by 8 cpus\n")
              .machine;
    struct Case {
        const char* what;
        std::vector<SavedRun> runs;
        std::size_t repeats;
        std::vector<std::optional<MachineFacts>> machines;
    };
    const Case cases[] = {
        {"one run with steps", {parsed_fixture("steps.txt")}, 1, {}},
        {"three machines",
         {parsed_fixture("machine-a.txt"), parsed_fixture("machine-b.txt"), parsed_fixture("steps.txt")},
         1,
         {small, large, small}},
        {"crowded steps, a long name",
         {even, long_named, parsed_fixture("steps.txt")},
         1,
         {small, large, std::nullopt}},
        {"crowded repeats", {even, odd, even, odd}, 2, {small, small, large, large}},
        // Three long runs and three of one clock unit or few: L3 32768 Kb
        // beside the step after 8192 Kb, and bars open to the top.
        {"long and short repeats",
         {parsed_fixture("long-1.txt"), parsed_fixture("long-2.txt"), parsed_fixture("long-3.txt"),
          parsed_fixture("short-1.txt"), parsed_fixture("short-2.txt"), parsed_fixture("short-3.txt")},
         3,
         {fixture_machine("long-1.machine"), fixture_machine("long-2.machine"), fixture_machine("long-3.machine"),
          fixture_machine("short-1.machine"), fixture_machine("short-2.machine"), fixture_machine("short-3.machine")}},
    };
    for (const Case& one : cases) {
        const std::vector<Series> series = make_series(one.runs.size(), one.repeats);
        const std::vector<Element> elements
            = elements_of(svg_chart(build_comparison(one.runs, series, one.machines, one.repeats > 1, 10)));
        ASSERT_EQ(elements.front().name, "svg");
        const Box page{0, 0, number(elements.front(), "width"), number(elements.front(), "height")};
        const std::vector<Segment> lines = vertical_lines(elements);
        std::map<std::string, std::vector<Element>> panels;
        for (const Element& element : elements) {
            if (element.name == "text") {
                const Box box = text_box(element);
                EXPECT_TRUE(inside(page, box.left, box.top) && inside(page, box.right, box.bottom))
                    << one.what << ": \"" << element.text << "\" cut at the chart's edge";
                for (const Segment& line : lines) {
                    EXPECT_FALSE(crosses(line, box))
                        << one.what << ": \"" << element.text << "\" crossed by the line at " << line.x1 << " from "
                        << line.y1 << " to " << line.y2;
                }
            }
            if (!element.panel.empty()) {
                panels[element.panel].push_back(element);
            }
        }
        ASSERT_FALSE(panels.empty()) << one.what;
        std::size_t marks_seen = 0;
        for (const auto& [panel, drawn] : panels) {
            const std::string what = std::string(one.what) + ", " + panel;
            std::vector<Box> labels;
            std::vector<Box> mark_labels;
            std::vector<std::uint32_t> labelled_blocks;
            std::vector<std::pair<double, double>> curve_points;
            for (const Element& element : drawn) {
                const std::string kind = element.attributes.count("class") ? element.attributes.at("class") : "";
                if (element.name == "text") {
                    labels.push_back(text_box(element));
                }
                if (kind == "block-label") {
                    labelled_blocks.push_back(static_cast<std::uint32_t>(std::stoul(element.text)));
                }
                if (kind == "step-label" || kind == "cache-label" || kind == "level-label") {
                    mark_labels.push_back(text_box(element));
                }
                if (kind == "curve" || kind == "error-bar") {
                    const auto points = traced(element.attributes.at("d"));
                    curve_points.insert(curve_points.end(), points.begin(), points.end());
                }
                if (kind == "point") {
                    curve_points.emplace_back(number(element, "cx"), number(element, "cy"));
                }
            }
            marks_seen += mark_labels.size();
            for (std::size_t index = 0; index < labels.size(); ++index) {
                for (std::size_t other = 0; other < index; ++other) {
                    EXPECT_FALSE(boxes_meet(labels[index], labels[other]))
                        << what << ": texts " << other << " and " << index;
                }
            }
            for (const Box& label : mark_labels) {
                for (const auto& [x, y] : curve_points) {
                    EXPECT_FALSE(inside(label, x, y)) << what << ": a label over the curve at " << x << ", " << y;
                }
            }
            // The first and the last block size, and never two in a row left out.
            ASSERT_GE(labelled_blocks.size(), 2u) << what;
            EXPECT_EQ(labelled_blocks.front(), 1u) << what;
            EXPECT_EQ(labelled_blocks.back(), last_block_kb(one.runs, panel)) << what;
            for (std::size_t index = 1; index < labelled_blocks.size(); ++index) {
                EXPECT_LE(labelled_blocks[index], 4 * labelled_blocks[index - 1]) << what;
            }
        }
        EXPECT_GT(marks_seen, 0u) << one.what;
    }
}

TEST(ChartGeometry, DrawsEachLevelsRateAcrossTheBlockSizesItCountsAndNamesIt)
{
    // Three long runs reach memory; three short ones stop inside the L3.
    std::vector<SavedRun> runs;
    std::vector<std::optional<MachineFacts>> machines;
    for (const char* name : {"long-1", "long-2", "long-3", "short-1", "short-2", "short-3"}) {
        runs.push_back(parsed_fixture(std::string(name) + ".txt"));
        machines.emplace_back(fixture_machine(std::string(name) + ".machine"));
    }
    const Comparison comparison = build_comparison(runs, make_series(6, 3), machines, true, 10);
    const std::vector<Element> elements = elements_of(svg_chart(comparison));
    const char* const colours[] = {"#0072B2", "#D55E00"};
    const std::string panel = "FIXsweep-reading";
    std::size_t segments_seen = 0;
    for (std::size_t index = 0; index < 2; ++index) {
        // The series' points by block size, and its segments and names.
        std::map<std::uint32_t, std::pair<double, double>> points;
        const std::vector<std::size_t> rows = row_indices(comparison, true, Benchmark::fix_sweep, Operation::reading);
        std::vector<Segment> drawn;
        std::vector<std::string> names;
        std::size_t point = 0;
        for (const Element& element : elements) {
            const std::string kind = element.attributes.count("class") ? element.attributes.at("class") : "";
            if (element.panel != panel) {
                continue;
            }
            if (kind == "point" && element.attributes.at("fill") == colours[index]) {
                while (comparison.series[index].rates[rows[point]].summary.finite_count == 0) {
                    ++point;
                }
                points[comparison.rows[rows[point++]].block_kb] = {number(element, "cx"), number(element, "cy")};
            }
            if (kind == "level-rate" && element.attributes.at("stroke") == colours[index]) {
                drawn.push_back(segments(element.attributes.at("d")).at(0));
            }
            if (kind == "level-label" && element.attributes.at("fill") == colours[index]) {
                names.push_back(element.text);
            }
        }
        std::vector<std::string> expected_names;
        std::size_t at = 0;
        for (const LevelSummary& level : comparison.series[index].levels) {
            for (const SweepAtLevel& sweep : level.sweeps) {
                if (sweep.benchmark != Benchmark::fix_sweep || sweep.operation != Operation::reading || !sweep.rate) {
                    continue;
                }
                expected_names.push_back(level.span.name);
                ASSERT_LT(at, drawn.size()) << level.span.name;
                const Segment& segment = drawn[at++];
                const std::string what = colours[index] + (" " + level.span.name);
                // Level, across its first and last counted block sizes and
                // not as far as the block sizes beside them.
                EXPECT_EQ(segment.y1, segment.y2) << what;
                const double first_x = points.at(sweep.blocks_kb.front()).first;
                const double last_x = points.at(sweep.blocks_kb.back()).first;
                EXPECT_LE(segment.x1, first_x) << what; // equal where the frame cuts it
                EXPECT_GE(segment.x2, last_x) << what;
                const double step = points.at(2).first - points.at(1).first;
                EXPECT_GT(segment.x1, first_x - step / 2) << what;
                EXPECT_LT(segment.x2, last_x + step / 2) << what;
                // The median of the medians lies among the points' heights.
                double highest = 1e9;
                double lowest = -1e9;
                for (const std::uint32_t block_kb : sweep.blocks_kb) {
                    highest = std::min(highest, points.at(block_kb).second);
                    lowest = std::max(lowest, points.at(block_kb).second);
                }
                EXPECT_GE(segment.y1, highest - 0.05) << what;
                EXPECT_LE(segment.y1, lowest + 0.05) << what;
                ++segments_seen;
            }
        }
        EXPECT_EQ(drawn.size(), at) << colours[index];
        std::sort(names.begin(), names.end());
        std::sort(expected_names.begin(), expected_names.end());
        EXPECT_EQ(names, expected_names) << colours[index] << ": every level named once";
    }
    EXPECT_EQ(segments_seen, 7u) << "L1d, L2, L3 and memory of the long runs; no memory in the short ones";

    // Without machine files there are no levels to draw.
    const std::vector<Element> bare = elements_of(svg_chart(build_comparison(runs, make_series(6, 3), {}, true, 10)));
    EXPECT_TRUE(std::none_of(bare.begin(), bare.end(), [](const Element& element) {
        return element.attributes.count("class") && element.attributes.at("class") == "level-rate";
    }));
}

TEST(ChartGeometry, MarksOnlyAFallThatPersists)
{
    // A dip at 16 Kb that comes back is noise; a fall at 256 Kb that holds
    // for the rest of the sweep is a step after 128 Kb.
    std::vector<unsigned> dip(17, 150);
    dip[4] = 300;
    std::vector<unsigned> fall(17, 150);
    std::fill(fall.begin() + 8, fall.end(), 300);
    struct Case {
        std::vector<unsigned> units;
        std::vector<std::string> steps;
    };
    for (const Case& one : {Case{dip, {}}, Case{fall, {"128 KiB"}}}) {
        std::vector<std::string> steps;
        for (const Element& element : elements_of(
                 svg_chart(build_comparison({stepped_run("one.txt", one.units)}, make_series(1, 1), {}, false, 10)))) {
            if (element.attributes.count("class") && element.attributes.at("class") == "step-label") {
                steps.push_back(element.text);
            }
        }
        EXPECT_EQ(steps, one.steps);
    }
}

TEST(ChartGeometry, EachErrorBarSpansItsPointAndRunsOpenToTheFrameWhereItLeavesThePlot)
{
    // Every block size lasted 4 units but one: at 2 units its rate could
    // have been twice as high, off the plot; at 1 unit it has no upper bound
    // at all. Either bar runs to the frame's top and ends in an arrowhead.
    struct Case {
        std::size_t coarse_at;
        unsigned coarse_units;
    };
    for (const Case& one : {Case{16, 2}, Case{4, 1}}) {
        std::vector<unsigned> units(17, 4);
        units[one.coarse_at] = one.coarse_units;
        const std::vector<Element> elements = elements_of(
            svg_chart(build_comparison({stepped_run("short.txt", units)}, make_series(1, 1), {}, false, 10)));
        const std::string what = std::to_string(one.coarse_units) + " units at " + std::to_string(one.coarse_at);
        std::vector<std::pair<double, double>> points;
        double frame_top = 0;
        for (const Element& element : elements) {
            const std::string kind = element.attributes.count("class") ? element.attributes.at("class") : "";
            if (kind == "point") {
                points.emplace_back(number(element, "cx"), number(element, "cy"));
            }
            if (kind == "frame" && element.panel == "FIXsweep-writing") {
                frame_top = number(element, "y");
            }
        }
        ASSERT_EQ(points.size(), 17u) << what;
        std::size_t bars = 0;
        for (const Element& element : elements) {
            if (!element.attributes.count("class") || element.attributes.at("class") != "error-bar") {
                continue;
            }
            // The whisker from low to high, the low cap, then the high cap or
            // the arrowhead's two strokes meeting at the whisker's top.
            const std::vector<Segment> pieces = segments(element.attributes.at("d"));
            ASSERT_GE(pieces.size(), 3u) << what;
            const Segment& whisker = pieces[0];
            const auto point = std::find_if(points.begin(), points.end(),
                                            [&](const auto& dot) { return std::abs(dot.first - whisker.x1) < 0.05; });
            ASSERT_NE(point, points.end()) << what << ": a bar at " << whisker.x1 << " without its point";
            const bool coarse = point - points.begin() == static_cast<std::ptrdiff_t>(one.coarse_at);
            EXPECT_GE(whisker.y1, point->second) << what;
            EXPECT_LE(whisker.y2, point->second) << what;
            EXPECT_LT(whisker.y2, whisker.y1) << what;
            EXPECT_GE(whisker.y2, frame_top) << what;
            EXPECT_EQ(pieces[1].y1, whisker.y1) << what << ": the low cap";
            if (!coarse) {
                ASSERT_EQ(pieces.size(), 3u) << what;
                EXPECT_EQ(pieces[2].y1, whisker.y2) << what << ": the high cap";
                EXPECT_EQ(pieces[2].y2, whisker.y2) << what;
            } else {
                EXPECT_EQ(whisker.y2, frame_top) << what << ": open to the frame";
                ASSERT_EQ(pieces.size(), 4u) << what;
                for (const Segment& stroke : {pieces[2], pieces[3]}) {
                    EXPECT_GT(std::max(stroke.y1, stroke.y2), frame_top) << what << ": the arrowhead points up";
                    EXPECT_EQ(std::min(stroke.y1, stroke.y2), frame_top) << what;
                }
                EXPECT_EQ(pieces[2].x2, whisker.x1) << what;
                EXPECT_LT(pieces[2].x1, whisker.x1) << what;
                EXPECT_GT(pieces[3].x2, whisker.x1) << what;
            }
            ++bars;
        }
        EXPECT_EQ(bars, 17u) << what;
    }
}

} // namespace
