// The chart's layout: which block sizes get a tick label, where mark labels
// go, and, read back from the drawn chart, that no label overlaps another.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "report_run.h"
#include "report/comparison.h"
#include "report/machine.h"
#include "report/parse.h"
#include "report/svg.h"
#include "report/svg_axes.h"
#include "report/svg_labels.h"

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
    // At the right edge the label turns left; wider than the plot it is
    // clamped to the left edge in a row of its own.
    EXPECT_DOUBLE_EQ(place_mark_labels({{490, 30}}, 0, 500, 3)[0].left, 457);
    const std::vector<LabelSpot> clamped = place_mark_labels({{10, 30}, {20, 600}}, 0, 500, 3);
    EXPECT_EQ(clamped[1].row, 1);
    EXPECT_DOUBLE_EQ(clamped[1].left, 0);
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
    std::istringstream lines(svg);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("</g>", 0) == 0) {
            panel.clear();
            continue;
        }
        if (line.size() < 2 || line[0] != '<' || line[1] == '?' || line[1] == '/') {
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
    };
    for (const Case& one : cases) {
        const std::vector<Series> series = make_series(one.runs.size(), one.repeats);
        const std::vector<Element> elements
            = elements_of(svg_chart(build_comparison(one.runs, series, one.machines, one.repeats > 1, 10)));
        ASSERT_EQ(elements.front().name, "svg");
        const Box page{0, 0, number(elements.front(), "width"), number(elements.front(), "height")};
        std::map<std::string, std::vector<Element>> panels;
        for (const Element& element : elements) {
            if (element.name == "text") {
                const Box box = text_box(element);
                EXPECT_TRUE(inside(page, box.left, box.top) && inside(page, box.right, box.bottom))
                    << one.what << ": \"" << element.text << "\" cut at the chart's edge";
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
                if (kind == "step-label" || kind == "cache-label") {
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

// An error bar's whisker and caps: "M x low L x high", then each cap.
struct ErrorBar {
    double x = 0;
    double low_y = 0;
    double high_y = 0;
    int caps = 0;
};

ErrorBar error_bar(const Element& path)
{
    std::istringstream commands(path.attributes.at("d"));
    ErrorBar bar;
    char move = 0;
    char line = 0;
    double x = 0;
    commands >> move >> bar.x >> bar.low_y >> line >> x >> bar.high_y;
    for (double ignored = 0; commands >> move >> ignored >> ignored >> line >> ignored >> ignored;) {
        ++bar.caps;
    }
    return bar;
}

TEST(ChartGeometry, EachErrorBarSpansItsPointAndIsLeftOpenWhereItLeavesThePlot)
{
    // Every block size lasted 4 units but the last, 2: that rate could have
    // been twice as high, which is off the plot, so its bar runs to the top
    // with no cap.
    std::vector<unsigned> units(17, 4);
    units.back() = 2;
    const std::vector<Element> elements
        = elements_of(svg_chart(build_comparison({stepped_run("short.txt", units)}, make_series(1, 1), {}, false, 10)));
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
    ASSERT_EQ(points.size(), 17u);
    std::size_t bars = 0;
    for (const Element& element : elements) {
        if (!element.attributes.count("class") || element.attributes.at("class") != "error-bar") {
            continue;
        }
        const ErrorBar bar = error_bar(element);
        const auto point = std::find_if(points.begin(), points.end(),
                                        [&](const auto& one) { return std::abs(one.first - bar.x) < 0.05; });
        ASSERT_NE(point, points.end()) << "a bar at " << bar.x << " without its point";
        const bool last = point == points.end() - 1;
        EXPECT_GE(bar.low_y, point->second) << bar.x;
        EXPECT_LE(bar.high_y, point->second) << bar.x;
        EXPECT_LT(bar.high_y, bar.low_y) << bar.x;
        EXPECT_EQ(bar.caps, last ? 1 : 2) << bar.x;
        EXPECT_GE(bar.high_y, frame_top) << bar.x;
        ++bars;
    }
    EXPECT_EQ(bars, 17u);
}

} // namespace
