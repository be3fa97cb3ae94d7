// The chart's layout: which block sizes get a tick label, where mark labels
// go, and, read back from the drawn chart, that no label overlaps another.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "report/model/comparison.h"
#include "report/read/machine_beside.h"
#include "report/read/parse.h"
#include "report/view/svg.h"
#include "report/view/svg_axes.h"
#include "report/view/svg_labels.h"
#include "report/view/svg_levels.h"
#include "report_run.h"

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
    for (const auto& [block_kb, text] : std::vector<std::pair<double, std::string>>{{32, "32 Kb"},
                                                                                    {32, "L1d 32 Kb"},
                                                                                    {48, "L1d 48 Kb"},
                                                                                    {1024, "1024 Kb"},
                                                                                    {1024, "L2 1024 Kb"},
                                                                                    {2048, "L2 2048 Kb"},
                                                                                    {16384, "16384 Kb"},
                                                                                    {61440, "L3 61440 Kb"},
                                                                                    {32, "32 Kb"}}) {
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
    EXPECT_EQ(rows_taken(spots), 3) << "two labels at 32 Kb and one at 48 Kb need three rows";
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

// One element of the drawn chart, as the chart writes it: one per line.
struct Element {
    std::string name; // "text", "circle", "path", ...
    std::map<std::string, std::string> attributes;
    std::string text; // a text element's content
    std::string panel; // the id of the sweep panel it is drawn in, or ""
};

std::vector<Element> elements_of(const std::string& svg)
{
    static const std::regex attribute(R"re(([\w:-]+)="([^"]*)")re");
    std::vector<Element> elements;
    std::string panel;
    for (const std::string& line : lines_of(svg)) {
        if (line.rfind("</g>", 0) == 0) {
            panel.clear();
            continue;
        }
        if (line.size() < 2 || line[0] != '<' || line[1] == '?' || line[1] == '!' || line[1] == '/') {
            continue;
        }
        Element element;
        const std::size_t tag_end = line.find('>');
        const std::string tag = line.substr(1, tag_end - 1);
        element.name = tag.substr(0, tag.find_first_of(" /"));
        for (std::sregex_iterator it(tag.begin(), tag.end(), attribute), end; it != end; ++it) {
            element.attributes[(*it)[1]] = (*it)[2];
        }
        const std::size_t close = line.find("</", tag_end);
        if (close != std::string::npos) {
            element.text = line.substr(tag_end + 1, close - tag_end - 1);
        }
        if (element.name == "g" && element.attributes["class"] == "sweep") {
            panel = element.attributes["id"];
        }
        element.panel = panel;
        elements.push_back(element);
    }
    return elements;
}

double number(const Element& element, const std::string& name)
{
    return std::stod(element.attributes.at(name));
}

struct Box {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// Where a text's glyphs lie: at most 0.64 em a character (DejaVu Sans
// digits, K and b are narrower), 0.76 em above the baseline and 0.24 below.
// Measured apart from the chart's own estimate, which must be the larger.
Box text_box(const Element& text)
{
    const double size = number(text, "font-size");
    const double width = 0.64 * size * static_cast<double>(text.text.size());
    const double x = number(text, "x");
    const std::string anchor = text.attributes.count("text-anchor") ? text.attributes.at("text-anchor") : "start";
    const double left = anchor == "middle" ? x - width / 2 : anchor == "end" ? x - width : x;
    const double y = number(text, "y");
    if (text.attributes.count("transform")) {
        // rotate(-90 x y), the rate axis's title: the text runs upwards.
        EXPECT_EQ(text.attributes.at("transform").rfind("rotate(-90 ", 0), 0u);
        return {x - 0.76 * size, y - (left + width - x), x + 0.24 * size, y + (x - left)};
    }
    return {left, y - 0.76 * size, left + width, y + 0.24 * size};
}

// Closer than 2 pixels side by side: words that touch read as one.
bool boxes_meet(const Box& one, const Box& other)
{
    return one.left < other.right + 2 && other.left < one.right + 2 && one.top < other.bottom && other.top < one.bottom;
}

bool inside(const Box& box, double x, double y)
{
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

// The points of a path of M and L commands every half pixel along it.
std::vector<std::pair<double, double>> traced(const std::string& d)
{
    std::vector<std::pair<double, double>> points;
    std::istringstream commands(d);
    char command = 0;
    double x = 0;
    double y = 0;
    while (commands >> command >> x >> y) {
        if (command == 'L' && !points.empty()) {
            const auto [from_x, from_y] = points.back();
            const int steps = static_cast<int>(std::hypot(x - from_x, y - from_y) * 2) + 1;
            for (int step = 1; step < steps; ++step) {
                const double fraction = static_cast<double>(step) / steps;
                points.emplace_back(from_x + (x - from_x) * fraction, from_y + (y - from_y) * fraction);
            }
        }
        points.emplace_back(x, y);
    }
    return points;
}

struct Segment {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
};

// The straight pieces of a path of M and L commands.
std::vector<Segment> segments(const std::string& d)
{
    std::vector<Segment> pieces;
    std::istringstream commands(d);
    char command = 0;
    double x = 0;
    double y = 0;
    double from_x = 0;
    double from_y = 0;
    while (commands >> command >> x >> y) {
        if (command == 'L') {
            pieces.push_back({from_x, from_y, x, y});
        }
        from_x = x;
        from_y = y;
    }
    return pieces;
}

// Every vertical line drawn: marks, ticks, rules and the whiskers of error
// bars. The faint grid is left out: labels are written over it on a halo.
std::vector<Segment> vertical_lines(const std::vector<Element>& elements)
{
    std::vector<Segment> lines;
    for (const Element& element : elements) {
        const std::string kind = element.attributes.count("class") ? element.attributes.at("class") : "";
        if (element.name == "line" && kind != "grid" && number(element, "x1") == number(element, "x2")) {
            lines.push_back(
                {number(element, "x1"), number(element, "y1"), number(element, "x2"), number(element, "y2")});
        }
        if (element.name == "path" && kind == "error-bar") {
            for (const Segment& piece : segments(element.attributes.at("d"))) {
                if (piece.x1 == piece.x2) {
                    lines.push_back(piece);
                }
            }
        }
    }
    return lines;
}

bool crosses(const Segment& line, const Box& box)
{
    return line.x1 > box.left && line.x1 < box.right && std::min(line.y1, line.y2) < box.bottom
        && std::max(line.y1, line.y2) > box.top;
}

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
    for (const Case& one : {Case{dip, {}}, Case{fall, {"128 Kb"}}}) {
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
