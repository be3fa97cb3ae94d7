// The chart read back by a real XML parser (xmllint) and drawn by a real
// renderer (rsvg-convert). Both tools must be installed: a missing one
// fails the test, as CI installs them.
#include <gtest/gtest.h>

#include <filesystem>

#include "report/read/machine_beside.h"
#include "report/read/parse.h"
#include "report/view/svg.h"
#include "report/view/xml_text.h"
#include "report_run.h"

namespace {

// The chart in a directory of its own; the test removes it with remove_chart.
std::string saved_chart(const std::vector<SavedRun>& runs, const std::vector<Series>& series,
                        const std::vector<std::optional<MachineFacts>>& machines = {})
{
    const std::string path = make_temporary_directory() + "/chart.svg";
    write_file(path, svg_chart(build_comparison(runs, series, machines, series.size() < runs.size(), 10)));
    return path;
}

void remove_chart(const std::string& path)
{
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

// Well-formed by xmllint, with nothing on standard error.
void expect_well_formed(const std::string& path)
{
    const ProgramRun run = run_child({"xmllint", "--noout", path});
    ASSERT_NE(run.exit_status, 127) << "xmllint is missing: install libxml2-utils";
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

// The value of an XPath expression over the chart, as xmllint prints it.
std::string xpath(const std::string& path, const std::string& expression)
{
    const ProgramRun run = run_child({"xmllint", "--xpath", expression, path});
    EXPECT_EQ(run.exit_status, 0) << expression << "\n" << run.err;
    std::string value = run.out;
    if (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

std::string count_of(const std::string& path, const std::string& kind)
{
    return xpath(path, "count(//*[@class='" + kind + "'])");
}

TEST(SvgChart, DrawsEachSweepWithACurvePerInputAndTheKernelsAsBars)
{
    std::vector<SavedRun> runs{parsed_fixture("machine-a.txt"), parsed_fixture("machine-b.txt")};
    runs[1].name = "b&<\xFF.txt"; // a file name need not be valid UTF-8
    const std::string path = saved_chart(runs, make_series(2, 1));
    expect_well_formed(path);

    EXPECT_EQ(xpath(path, "count(//*[@class='sweep'])"), "4");
    EXPECT_EQ(count_of(path, "curve"), "8") << "four sweeps, two inputs";
    EXPECT_EQ(count_of(path, "point"), "27") << "11 finite rates of the first input, 16 of the second";
    EXPECT_EQ(count_of(path, "bar"), "13") << "10 FIXflow, 3 finite REALflow of the first input";
    EXPECT_EQ(count_of(path, "non-finite"), "3") << "one Inf, two NaN";
    EXPECT_EQ(count_of(path, "spread"), "0") << "no repeats";
    EXPECT_EQ(count_of(path, "legend"), "2");
    // The byte that is not UTF-8 is shown as the table shows it.
    EXPECT_EQ(xpath(path, "string((//*[@class='legend'])[2]/*[local-name()='text'])"),
              "[2] b&<\\377.txt (16Gb per pass)");
    EXPECT_EQ(xpath(path, "count(//*[@class='axis-title'][.='block size (KiB, base-2 scale)'])"), "4");
    EXPECT_EQ(xpath(path, "count(//*[@class='axis-title'][.='rate (MiB/s)'])"), "5");
    remove_chart(path);
}

TEST(SvgChart, MarksTheBlockSizesWhereASweepStepsDown)
{
    const std::string path = saved_chart({parsed_fixture("steps.txt")}, make_series(1, 1));
    expect_well_formed(path);
    EXPECT_EQ(xpath(path, "count(//*[@id='FIXsweep-writing']/*[@class='step-down'])"), "3");
    EXPECT_EQ(xpath(path, "count(//*[@id='FIXsweep-reading']/*[@class='step-down'])"), "0");
    for (const char* label : {"32 KiB", "512 KiB", "8192 KiB"}) {
        EXPECT_EQ(xpath(path, std::string("count(//*[@class='step-label'][.='") + label + "'])"), "1") << label;
    }
    remove_chart(path);
}

TEST(SvgChart, DrawsRepeatsByTheirMedianWithTheirSpread)
{
    const std::vector<SavedRun> runs{parsed_fixture("machine-a.txt"), parsed_fixture("machine-a.txt"),
                                     parsed_fixture("machine-b.txt"), parsed_fixture("machine-b.txt")};
    const std::string path = saved_chart(runs, make_series(4, 2));
    expect_well_formed(path);
    EXPECT_EQ(count_of(path, "curve"), "8");
    EXPECT_EQ(count_of(path, "spread"), "40") << "one for each finite median: 11 + 8 and 16 + 5";
    // Where the two bands overlap at a block size, each shows its own: an
    // outline in its series' colour and a fill pattern of its own, pale or
    // hatched, that the chart defines.
    EXPECT_EQ(xpath(path, "count(//*[@class='sweep']/*[@class='spread'][@stroke='#0072B2'][@fill='url(#spread-0)'])"),
              "11");
    EXPECT_EQ(xpath(path, "count(//*[@class='sweep']/*[@class='spread'][@stroke='#D55E00'][@fill='url(#spread-1)'])"),
              "16");
    EXPECT_EQ(xpath(path, "count(//*[local-name()='pattern'][@id='spread-0']/*[local-name()='path'])"), "0");
    EXPECT_EQ(
        xpath(path, "count(//*[local-name()='pattern'][@id='spread-1']/*[local-name()='path'][@stroke='#D55E00'])"),
        "1");
    remove_chart(path);
}

// A saved run of the lines of `text` that start with one of `prefixes`,
// after vantrel's header.
SavedRun fixture_lines(const std::string& name, const std::vector<std::string>& prefixes)
{
    std::string text = "Vantrel (DOS) v1.21 - write and read rates of one core\n\n16Gb per pass mode\n\n";
    for (const std::string& line : lines_of(read_file(fixture(name)))) {
        for (const std::string& prefix : prefixes) {
            if (line.rfind(prefix, 0) == 0) {
                text += line + "\n";
            }
        }
    }
    std::istringstream input(text);
    Result<SavedRun> outcome = parse_run(input, name);
    EXPECT_TRUE(outcome.value) << outcome.failure.message;
    return outcome.value.value_or(SavedRun{});
}

TEST(SvgChart, NamesInTheKernelPanelOnlyTheBenchmarksThatRan)
{
    struct Case {
        std::vector<std::string> prefixes;
        std::string title;
    };
    const Case cases[] = {
        {{"INTEGER   ", "FL-POINT  "}, "Kernels (FIXflow integer, REALflow floating-point)"},
        {{"INTEGER   "}, "Kernels (FIXflow integer)"},
        {{"FL-POINT  "}, "Kernels (REALflow floating-point)"},
    };
    for (const Case& one : cases) {
        const std::string path = saved_chart({fixture_lines("chart-epyc.txt", one.prefixes)}, make_series(1, 1));
        EXPECT_EQ(xpath(path, "string(//*[@class='kernels']/*[@class='panel-title'])"), one.title);
        remove_chart(path);
    }
}

// PNG width and height, from the IHDR chunk that follows the signature.
std::pair<unsigned, unsigned> png_size(const std::string& png)
{
    const auto word = [&](std::size_t at) {
        unsigned value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            value = value << 8 | static_cast<unsigned char>(png[at + i]);
        }
        return value;
    };
    return {word(16), word(20)};
}

// The chart's first font (its title is bold), as the machine has it.
const char* const chart_font_files[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};

std::filesystem::path installed_font_directory()
{
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry("/usr/share/fonts", error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename() == chart_font_files[0]) {
            return entry->path().parent_path();
        }
    }
    return {};
}

// A font setup of the renderer's own in `directory`: copies of the chart's
// fonts, and a configuration that names only them and a cache beside them.
// The machine's setup is shared and changes while packages are installed (a
// font file replaced or removed after the renderer chose it, a cache
// rebuilt), and the renderer then warns about fonts, not about the chart.
// The copies draw the same picture as the machine's fonts. Returns the
// configuration's path, or "" with a failure recorded.
std::string private_font_config(const std::string& directory)
{
    const std::filesystem::path installed = installed_font_directory();
    if (installed.empty()) {
        ADD_FAILURE() << "no " << chart_font_files[0] << " under /usr/share/fonts: install fonts-dejavu-core";
        return "";
    }
    const std::string fonts = directory + "/fonts";
    std::filesystem::create_directory(fonts);
    for (const char* file : chart_font_files) {
        std::error_code error;
        std::filesystem::copy_file(installed / file, fonts + "/" + file, error);
        if (error) {
            ADD_FAILURE() << "cannot copy " << (installed / file) << ": " << error.message();
            return "";
        }
    }
    const std::string config = directory + "/fonts.conf";
    write_file(config,
               "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
               "<fontconfig>\n  <dir>"
                   + xml_text(fonts) + "</dir>\n  <cachedir>" + xml_text(directory + "/font-cache")
                   + "</cachedir>\n</fontconfig>\n");
    return config;
}

TEST(SvgChart, RendersToPng)
{
    const std::vector<SavedRun> runs{parsed_fixture("machine-a.txt"), parsed_fixture("machine-b.txt"),
                                     parsed_fixture("steps.txt")};
    for (const std::size_t repeats : {std::size_t{1}, std::size_t{3}}) {
        const std::string path = saved_chart(runs, make_series(runs.size(), repeats));
        const std::string png_path = path + ".png";
        const std::string font_config = private_font_config(std::filesystem::path(path).parent_path());
        ASSERT_NE(font_config, "");
        // env starts the renderer with the setup, and exits 127 when it is missing.
        const ProgramRun run = run_child(
            {"env", "FONTCONFIG_FILE=" + font_config, "rsvg-convert", "--format=png", "--output=" + png_path, path});
        ASSERT_NE(run.exit_status, 127) << "rsvg-convert is missing: install librsvg2-bin";
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string png = read_file(png_path);
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
        const std::string width = xpath(path, "string(/*/@width)");
        const std::string height = xpath(path, "string(/*/@height)");
        EXPECT_EQ(png_size(png),
                  std::make_pair(static_cast<unsigned>(std::stoul(width)), static_cast<unsigned>(std::stoul(height))));
        remove_chart(path);
    }
}

MachineFacts fixture_machine(const std::string& name)
{
    const MachineReading reading = read_machine_file(read_file(fixture(name)));
    EXPECT_TRUE(reading.warnings.empty()) << name;
    return reading.machine;
}

// The stroke of each mark of one kind in a panel, in the order drawn.
std::string strokes(const std::string& path, const std::string& panel, const std::string& kind)
{
    std::string all;
    const int count = std::stoi(xpath(path, "count(//*[@id='" + panel + "']/*[@class='" + kind + "'])"));
    for (int index = 1; index <= count; ++index) {
        all += (all.empty() ? "" : " ")
            + xpath(path,
                    "string((//*[@id='" + panel + "']/*[@class='" + kind + "'])[" + std::to_string(index)
                        + "]/@stroke)");
    }
    return all;
}

TEST(SvgChart, MarksEachMachinesCacheSizesBesideTheMeasuredSteps)
{
    // The fixture machine has caches of 32, 512 and 32768 Kb; steps.txt
    // writes blocks of 1 to 65536 Kb and reads only up to 16 Kb.
    const MachineFacts machine = fixture_machine("chart-epyc.machine");
    const std::string path = saved_chart({parsed_fixture("steps.txt")}, make_series(1, 1), {machine});
    expect_well_formed(path);
    EXPECT_EQ(xpath(path, "count(//*[@id='FIXsweep-writing']/*[@class='cache-mark'])"), "3");
    EXPECT_EQ(xpath(path, "count(//*[@id='FIXsweep-writing']/*[@class='step-down'])"), "3");
    for (const char* label : {"L1d 32 KiB", "L2 512 KiB", "L3 32768 KiB"}) {
        EXPECT_EQ(
            xpath(path, std::string("count(//*[@id='FIXsweep-writing']/*[@class='cache-label'][.='") + label + "'])"),
            "1")
            << label;
    }
    EXPECT_EQ(strokes(path, "FIXsweep-writing", "cache-mark"), "#555555 #555555 #555555")
        << "grey, apart from the series' steps";
    EXPECT_EQ(xpath(path, "count(//*[@id='FIXsweep-reading']/*[@class='cache-mark'])"), "0")
        << "every cache is larger than the largest block read";
    EXPECT_EQ(xpath(path, "string(//*[@class='machine'])"),
              "machine: AMD EPYC, cpu 5; L1d 32 KiB, L2 512 KiB, L3 32768 KiB; 2026-12-22T07:55:13Z");
    remove_chart(path);

    // Sizes are grey, but where two series' machines differ, a size only
    // one of them has is in its series' colour.
    MachineFacts other = machine;
    other.caches[1].size_kb = 1024;
    struct Case {
        const char* what;
        MachineFacts second;
        std::string strokes;
    };
    const Case cases[] = {
        {"one machine", machine, "#555555 #555555 #555555"},
        {"two machines", other, "#555555 #0072B2 #D55E00 #555555"},
    };
    for (const Case& one : cases) {
        const std::string two = saved_chart({parsed_fixture("steps.txt"), parsed_fixture("steps.txt")},
                                            make_series(2, 1), {machine, one.second});
        expect_well_formed(two);
        EXPECT_EQ(strokes(two, "FIXsweep-writing", "cache-mark"), one.strokes) << one.what;
        EXPECT_EQ(xpath(two, "count(//*[@class='machine'])"), "2") << one.what;
        remove_chart(two);
    }
}

TEST(SvgChart, NamesEachInputsBuildWhenItsMachineFileGivesIt)
{
    const MachineFacts with_strict = fixture_machine("long-1.machine");
    const MachineFacts epyc = fixture_machine("chart-epyc.machine");
    MachineFacts unknown = epyc;
    unknown.compiler.clear();
    unknown.build_flags.clear();
    const std::string strict_build = "GNU 12.2.0; -O3 -DNDEBUG -ffp-contract=off -falign-loops=64 -fno-strict-aliasing";
    const std::string epyc_build = "GNU 12.2.0; -O3 -DNDEBUG -ffp-contract=off -falign-loops=64";
    struct Case {
        const char* what;
        std::size_t repeats;
        std::vector<std::optional<MachineFacts>> machines;
        std::vector<std::string> builds; // the caption's build lines, in order
    };
    const Case cases[] = {
        {"two inputs", 1, {with_strict, epyc}, {"build: " + strict_build, "build: " + epyc_build}},
        {"repeats of one build", 2, {epyc, epyc}, {"build: " + epyc_build}},
        {"repeats of two builds",
         2,
         {with_strict, epyc},
         {"build of a.txt: " + strict_build, "build of b.txt: " + epyc_build}},
        {"one build unknown", 1, {unknown, epyc}, {"build: " + epyc_build}},
        {"no machine files", 1, {std::nullopt, std::nullopt}, {}},
    };
    for (const Case& one : cases) {
        std::vector<SavedRun> runs{parsed_fixture("steps.txt"), parsed_fixture("steps.txt")};
        runs[0].name = "a.txt";
        runs[1].name = "b.txt";
        const std::string path = saved_chart(runs, make_series(2, one.repeats), one.machines);
        ASSERT_EQ(xpath(path, "count(//*[@class='build'])"), std::to_string(one.builds.size())) << one.what;
        for (std::size_t index = 0; index < one.builds.size(); ++index) {
            EXPECT_EQ(xpath(path, "string((//*[@class='build'])[" + std::to_string(index + 1) + "])"),
                      one.builds[index])
                << one.what;
        }
        remove_chart(path);
    }
    // The compiler alone, or the flags alone, as far as the file goes.
    MachineFacts compiler_only = epyc;
    compiler_only.build_flags.clear();
    const std::string path = saved_chart({parsed_fixture("steps.txt")}, make_series(1, 1), {compiler_only});
    EXPECT_EQ(xpath(path, "string(//*[@class='build'])"), "build: GNU 12.2.0");
    remove_chart(path);
}

TEST(SvgChart, DrawsEveryTimedRateWithItsErrorBar)
{
    // A real run at 16Gb per pass: every line's clock units can be told
    // from its rate, so every point and every bar has its interval.
    const std::string path
        = saved_chart({parsed_fixture("chart-epyc.txt")}, make_series(1, 1), {fixture_machine("chart-epyc.machine")});
    expect_well_formed(path);
    EXPECT_EQ(count_of(path, "point"), "68") << "four sweeps of 1 to 65536 KiB";
    EXPECT_EQ(count_of(path, "bar"), "10");
    EXPECT_EQ(count_of(path, "error-bar"), "78");
    EXPECT_EQ(xpath(path, "count(//*[@class='sweep']/*[@class='error-bar'])"), "68");
    remove_chart(path);

    // Lines whose units cannot be told (rates that no whole count gives)
    // have no bar: the rate alone is drawn.
    const std::string untimed = saved_chart({parsed_fixture("steps.txt")}, make_series(1, 1));
    EXPECT_EQ(count_of(untimed, "error-bar"), "0");
    remove_chart(untimed);
}

TEST(SvgChart, ReadsTheMachineFileBesideEachInput)
{
    const ProgramRun run = run_report({"--svg=-", fixture("chart-epyc.txt")});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const ScratchDirectory scratch;
    const std::string path = scratch.path + "/chart.svg";
    write_file(path, run.out);
    expect_well_formed(path);
    EXPECT_EQ(count_of(path, "cache-mark"), "12") << "three caches in each of four sweeps";
    EXPECT_EQ(xpath(path, "string(//*[@class='machine'])"),
              "machine: AMD EPYC, cpu 5; L1d 32 KiB, L2 512 KiB, L3 32768 KiB; 2026-12-22T07:55:13Z");
}

} // namespace
