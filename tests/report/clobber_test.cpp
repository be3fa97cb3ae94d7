// vantrel-report never replaces a file it did not write: a saved run named
// where the chart's name was left out, an input's machine file, anything
// but one of its own charts unless forced.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "report_run.h"

namespace {

// Runs the built vantrel-report with --svg aimed at different kinds of existing file and checks
// the exit status, the messages and the bytes on disk. The first test takes one scratch directory
// through a table of cases, restoring the notes and the chart before each and comparing the files
// there with a snapshot afterwards. The second writes a chart three times to one path, so that
// each later run meets the file the run before it left.
TEST(Clobber, TheChartReplacesOnlyItsOwnChartsUnlessForced)
{
    const ScratchDirectory scratch;
    const std::string& dir = scratch.path;
    // The table goes elsewhere, so that only the inputs and charts are here.
    const ScratchDirectory table;
    for (const char* name : {"long-1", "long-2", "long-3"}) {
        for (const char* suffix : {".txt", ".machine"}) {
            // Copies, because the cases aim --svg at these very files and a refusal that did not
            // hold would otherwise overwrite the shared fixtures.
            write_file(dir + "/" + name + suffix, read_file(fixture(std::string(name) + suffix)));
        }
    }
    const std::string run = dir + "/long-1.txt";
    const std::string machine = dir + "/long-1.machine";
    const std::string chart = dir + "/chart.svg";
    const std::string notes = dir + "/notes.txt";
    const std::string not_a_chart = " exists and is not a chart of vantrel-report (was the chart's name left out?); "
                                    "give the chart a new FILE, or add --force to replace it\n";
    const std::string overwrite = "; the chart would overwrite it\n";
    // --force lifts the refusal of a file that is not a chart, but not that of an input's machine
    // file: the forced long-2.machine case still ends with 2. An empty `replaced` matches no path
    // in the directory, so each file there must keep its bytes.
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string input; // standard input's file, if not /dev/null
        int exit_status;
        std::string err;
        std::string replaced; // the file that gets the chart, if any
    } cases[] = {
        {"the chart's name left out",
         {"--svg", dir + "/long-1.txt", dir + "/long-2.txt", dir + "/long-3.txt"},
         "",
         2,
         "vantrel-report: --svg " + run + not_a_chart,
         ""},
        {"a saved run piped in and named as the chart",
         {"--svg", dir + "/long-1.txt", "-"},
         dir + "/long-2.txt",
         2,
         "vantrel-report: --svg " + run + not_a_chart,
         ""},
        {"an input's machine file",
         {"--svg", dir + "/long-1.machine", dir + "/long-1.txt"},
         "",
         2,
         "vantrel-report: --svg " + machine + " is the machine file of the input " + run + overwrite,
         ""},
        {"an input's machine file, forced",
         {"--force", "--svg", dir + "/long-2.machine", dir + "/long-1.txt", dir + "/long-2.txt"},
         "",
         2,
         "vantrel-report: --svg " + dir + "/long-2.machine is the machine file of the input " + dir + "/long-2.txt"
             + overwrite,
         ""},
        {"a file of the user's",
         {"--svg", dir + "/notes.txt", dir + "/long-2.txt"},
         "",
         2,
         "vantrel-report: --svg " + notes + not_a_chart,
         ""},
        {"a file of the user's, forced",
         {"--svg", dir + "/notes.txt", "--force", dir + "/long-2.txt"},
         "",
         0,
         "",
         notes},
        {"a chart of its own", {"--svg", dir + "/chart.svg", dir + "/long-2.txt"}, "", 0, "", chart},
        {"a device", {"--svg", "/dev/null", dir + "/long-2.txt"}, "", 0, "", ""},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.what);
        // The forced case turns the notes into a chart, so they are written afresh for the cases
        // after it.
        write_file(notes, "my notes\n");
        std::filesystem::remove(chart);
        // Drawn from short-1, while the cases that succeed draw long-2, so that a replaced chart
        // can be told from this one by its bytes.
        ASSERT_EQ(run_report({"--svg", chart, fixture("short-1.txt")}).exit_status, 0);
        // Taken after the set-up and before the run under test, so a difference found later comes
        // from that run.
        std::map<std::string, std::string> before;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            before[entry.path().string()] = read_file(entry.path().string());
        }

        RunSetup setup;
        if (!one.input.empty()) {
            setup.input = Input::file;
            setup.input_path = one.input;
        }
        setup.output = Sink::file;
        setup.output_path = table.path + "/table";
        const ProgramRun report = run_report(one.arguments, setup);
        EXPECT_EQ(report.exit_status, one.exit_status);
        EXPECT_EQ(report.err, one.err);
        for (const auto& [path, text] : before) {
            if (path == one.replaced) {
                EXPECT_NE(read_file(path), text) << path;
                EXPECT_TRUE(read_file(path).starts_with("<?xml")) << path;
            } else {
                EXPECT_EQ(read_file(path), text) << path << " is changed";
            }
        }
    }
}

// A fleet's chart is one of its own too: a second --svg run, of the fleet
// or not, replaces it without --force.
TEST(Clobber, TheChartReplacesAFleetChartOfItsOwn)
{
    const ScratchDirectory scratch;
    const std::string chart = scratch.path + "/chart.svg";
    // The order matters: a fleet chart is replaced by another fleet chart, and that one by a plain
    // chart. The inputs change each time, so a file left alone shows up as equal to the text
    // before.
    const std::vector<std::vector<std::string>> runs{
        {"--fleet", "--svg", chart, fixture("short-1.txt"), fixture("short-2.txt")},
        {"--fleet", "--svg", chart, fixture("short-1.txt"), fixture("short-2.txt"), fixture("short-3.txt")},
        {"--svg", chart, fixture("short-1.txt")},
    };
    std::string before;
    for (const std::vector<std::string>& arguments : runs) {
        SCOPED_TRACE(arguments.front());
        const ProgramRun report = run_report(arguments);
        EXPECT_EQ(report.exit_status, 0);
        EXPECT_EQ(report.err, "");
        const std::string after = read_file(chart);
        EXPECT_TRUE(after.starts_with("<?xml")) << after.substr(0, 100);
        // On the first round `before` is still empty, so this compares two charts from the second
        // round on.
        EXPECT_TRUE(after != before) << "the chart is left as it was";
        before = after;
    }
}

} // namespace
