// Tests of the latency and bandwidth panels: the logarithmic axis, and the
// chart read back by a real XML parser and drawn by a real renderer.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/files.h"
#include "report/read/machine_beside.h"
#include "report/view/svg.h"
#include "report/view/svg_companion.h"
#include "report_run.h"

namespace {

TEST(LogTicks, SpanTheFiguresByOneTwoAndFiveOfEachDecade)
{
    const struct {
        double lowest;
        double highest;
        std::vector<double> values;
    } cases[] = {
        {1.07, 9.2, {1, 2, 5, 10}},
        {1.0, 10.0, {1, 2, 5, 10}},
        {115000, 440000, {100000, 200000, 500000}},
        {0.3, 1.5, {0.2, 0.5, 1, 2}},
        {3, 3, {2, 5}},
    };
    for (const auto& one : cases) {
        const LogTicks ticks = log_ticks(one.lowest, one.highest);
        // This must stop the test on a mismatch, since the loop below indexes both vectors by the
        // expected size.
        ASSERT_EQ(ticks.values.size(), one.values.size()) << one.lowest << " .. " << one.highest;
        for (std::size_t index = 0; index < one.values.size(); ++index) {
            // The tolerance scales with the tick because the cases span decades: 0.0005 at 500000,
            // but 2e-10 at 0.2.
            EXPECT_NEAR(ticks.values[index], one.values[index], one.values[index] * 1e-9);
        }
        EXPECT_LE(ticks.bottom, one.lowest);
        EXPECT_GE(ticks.top, one.highest);
    }
}

// Runs and machines are filled in the same order, so each index pairs a run with the machine file
// beside its fixture. Each name has to be a fixture that reads as output of `program`, as the
// result is dereferenced at once. Each run is a series of its own.
CompanionComparison fixture_comparison(Companion program, const std::vector<std::string>& names)
{
    std::vector<CompanionRun> runs;
    std::vector<std::optional<MachineFacts>> machines;
    for (const std::string& name : names) {
        runs.push_back(*read_companion_run(program, read_file(fixture(name)), name).value);
        machines.push_back(read_machine_beside(fixture(name)).machine);
    }
    return build_companion_comparison(runs, make_series(runs.size(), 1), machines, false);
}

// Gives the result as text, so counts are compared with strings such as "4". The checks are EXPECT
// because ASSERT returns without a value and cannot stand in a function that returns one.
std::string xpath(const std::string& path, const std::string& expression)
{
    const ProgramRun run = run_child({"xmllint", "--xpath", expression, path});
    // 127 is the customary status for a command that was not found, which tells a missing tool
    // from an expression that failed.
    EXPECT_NE(run.exit_status, 127) << "xmllint is missing: install libxml2-utils";
    EXPECT_EQ(run.exit_status, 0) << expression << "\n" << run.err;
    // Drops just one newline, the one that ends the output; empty output passes through, as back()
    // needs a character.
    return run.out.empty() || run.out.back() != '\n' ? run.out : run.out.substr(0, run.out.size() - 1);
}

TEST(SvgCompanionChart, DrawsACurvePerSeriesAndKindTheCachesAndEachLevel)
{
    const ScratchDirectory directory;
    const std::string path = directory.path + "/chart.svg";
    const std::vector<CompanionComparison> companions{
        fixture_comparison(Companion::latency, {"latency-1.txt", "latency-2.txt"}),
        fixture_comparison(Companion::bandwidth, {"bandwidth-1.txt"})};
    const Comparison vantrel = build_comparison({parsed_fixture("gcc-1.txt")}, make_series(1, 1),
                                                {read_machine_beside(fixture("gcc-1.txt")).machine}, false, 10);
    write_file(path, svg_companion_chart(svg_chart(vantrel), companions));

    // Well-formedness comes first: each query below needs a document that parses.
    const ProgramRun parsed = run_child({"xmllint", "--noout", path});
    EXPECT_EQ(parsed.exit_status, 0) << parsed.err;
    EXPECT_EQ(xpath(path, "count(//*[@class='sweep'])"), "4") << "vantrel's chart stands above";
    EXPECT_EQ(xpath(path, "count(//*[@class='latency']//*[@class='curve'])"), "6") << "two runs, three page modes";
    EXPECT_EQ(xpath(path, "count(//*[@class='bandwidth']//*[@class='curve'])"), "3") << "read, write, copy";
    // L1d of 48 Kb and L2 of 1024 Kb lie on the axis of 1 to 1024 Kb; L3 does not.
    EXPECT_EQ(xpath(path, "count(//*[@class='latency']/*[local-name()='text'][@class='cache'])"), "2");
    EXPECT_EQ(xpath(path, "string(//*[@class='latency']/*[local-name()='text'][@class='cache'][1])"), "L1d 48 KiB");
    // Two levels of each page mode for each run, named once per run.
    EXPECT_EQ(xpath(path, "count(//*[@class='latency']/*[local-name()='line'][@class='level'])"), "12");
    EXPECT_EQ(xpath(path, "string(//*[@class='latency']/*[local-name()='text'][@class='level'][1])"),
              "[1] L1d 1.08 ns");

    // A file can be well-formed XML and still not draw, so a renderer has to accept it too.
    const ProgramRun drawn = run_child({"rsvg-convert", "-o", directory.path + "/chart.png", path});
    EXPECT_NE(drawn.exit_status, 127) << "rsvg-convert is missing";
    EXPECT_EQ(drawn.exit_status, 0) << drawn.err;
    EXPECT_GT(std::filesystem::file_size(directory.path + "/chart.png"), 0u);
}

} // namespace

namespace {

TEST(SvgCompanionChart, TheScalingPanelDrawsEachLevelAndOperationAgainstCoresAndRingsTheSaturation)
{
    CompanionRun run;
    run.program = Companion::scaling;
    run.name = "cores.txt";
    for (const std::uint32_t cores : {1u, 2u, 4u, 8u}) {
        // The pair deduces `kind` as a const char*, hence the std::string in the comparison below,
        // which compares the characters and not the pointers. Memory read gets 10000, 20000,
        // 40000, 40000 and L2 read 100000 to 800000.
        for (const auto& [kind, per_core] : {std::pair{"memory read", 10000.0}, std::pair{"L2 read", 100000.0}}) {
            CompanionPoint point;
            point.kind = kind;
            point.cores = cores;
            point.block_kb = 512;
            // Memory stops growing past four cores; L2 grows with every core.
            point.value = per_core * (kind == std::string("memory read") ? std::min(cores, 4u) : cores);
            set_band(point, point.value, point.value);
            run.points.push_back(point);
        }
    }
    // These figures have to agree with the points above, 4 × 10000 and 8 × 100000, or the ring
    // would miss its curve.
    run.saturations = {{"memory read", 4, 40000, 8, 40000}, {"L2 read", 8, 800000, 8, 800000}};
    const CompanionComparison comparison = build_companion_comparison({run}, make_series(1, 1), {std::nullopt}, false);
    const ScratchDirectory directory;
    const std::string path = directory.path + "/chart.svg";
    write_file(path, svg_companion_chart("", {comparison}));
    // The four core counts of one kind join into one curve, so eight points make two.
    EXPECT_EQ(xpath(path, "count(//*[@class='scaling']//*[@class='curve'])"), "2");
    EXPECT_EQ(xpath(path, "count(//*[local-name()='circle'][@class='saturation'])"), "2");
    EXPECT_EQ(xpath(path, "string(//*[local-name()='text'][@class='saturation'][1])"),
              "[1] memory read saturates at 4");
    // Each saturation is named on a row of its own, however close the rings.
    EXPECT_NE(xpath(path, "string(//*[local-name()='text'][@class='saturation'][1]/@y)"),
              xpath(path, "string(//*[local-name()='text'][@class='saturation'][2]/@y)"));
    // The ring sits on the memory curve's point at four cores, not on L2's.
    const std::string ring = xpath(path, "string(//*[local-name()='circle'][@class='saturation'][1]/@cx)") + ","
        + xpath(path, "string(//*[local-name()='circle'][@class='saturation'][1]/@cy)") + " ";
    // The ring's "x,y " is sought as text in the curve's point list, so both must write
    // coordinates alike. Its closing space keeps a y of 40 from matching 40.5.
    const std::string memory = xpath(path, "string(//*[@class='scaling']//*[@class='curve'][1]/@points)");
    const std::string l2 = xpath(path, "string(//*[@class='scaling']//*[@class='curve'][2]/@points)");
    EXPECT_NE(memory.find(ring), std::string::npos) << ring << " in " << memory;
    // Both curves share the x at four cores; the y tells them apart, 40000 against 400000.
    EXPECT_EQ(l2.find(ring), std::string::npos) << ring << " in " << l2;
}

} // namespace
