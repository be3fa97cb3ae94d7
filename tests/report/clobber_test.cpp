// vantrel-report never replaces a file it did not write: a saved run named
// where the chart's name was left out, an input's machine file, anything
// but one of its own charts unless forced.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "command_run.h"

namespace {

TEST(Clobber, TheChartReplacesOnlyItsOwnChartsUnlessForced)
{
    const std::string dir = make_temporary_directory();
    for (const char* name : {"long-1", "long-2", "long-3"}) {
        for (const char* suffix : {".txt", ".machine"}) {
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
    const struct {
        const char* what;
        std::string shell; // the words after the program's name, $1 the directory
        int exit_status;
        std::string err;
        std::string replaced; // the file that gets the chart, if any
    } cases[] = {
        {"the chart's name left out", "--svg \"$1/long-1.txt\" \"$1/long-2.txt\" \"$1/long-3.txt\"", 2,
         "vantrel-report: --svg " + run + not_a_chart, ""},
        {"a saved run piped in and named as the chart", "--svg \"$1/long-1.txt\" - < \"$1/long-2.txt\"", 2,
         "vantrel-report: --svg " + run + not_a_chart, ""},
        {"an input's machine file", "--svg \"$1/long-1.machine\" \"$1/long-1.txt\"", 2,
         "vantrel-report: --svg " + machine + " is the machine file of the input " + run + overwrite, ""},
        {"an input's machine file, forced", "--force --svg \"$1/long-2.machine\" \"$1/long-1.txt\" \"$1/long-2.txt\"",
         2,
         "vantrel-report: --svg " + dir + "/long-2.machine is the machine file of the input " + dir + "/long-2.txt"
             + overwrite,
         ""},
        {"a file of the user's", "--svg \"$1/notes.txt\" \"$1/long-2.txt\"", 2,
         "vantrel-report: --svg " + notes + not_a_chart, ""},
        {"a file of the user's, forced", "--svg \"$1/notes.txt\" --force \"$1/long-2.txt\"", 0, "", notes},
        {"a chart of its own", "--svg \"$1/chart.svg\" \"$1/long-2.txt\"", 0, "", chart},
        {"a device", "--svg /dev/null \"$1/long-2.txt\"", 0, "", ""},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.what);
        write_file(notes, "my notes\n");
        std::filesystem::remove(chart);
        ASSERT_EQ(run_command(report_command({"--svg", chart, fixture("short-1.txt")})).exit_status, 0);
        std::map<std::string, std::string> before;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            before[entry.path().string()] = read_file(entry.path().string());
        }

        const CommandRun report = run_command(
            {"sh", "-c", "exec " + report_shell_command() + " " + one.shell + " > \"$1.table\"", "sh", dir});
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
    std::filesystem::remove_all(dir);
    std::filesystem::remove(dir + ".table");
}

} // namespace
