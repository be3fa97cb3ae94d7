// vantrel-report run as a child process: what reaches standard output and
// standard error, and the exit status, for good inputs and bad ones, and the
// files the chart may and may not replace.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "common/sanitizers.h"
#include "format/version.h"
#include "report_run.h"

namespace {

struct Case {
    std::vector<std::string> arguments; // after the program's name
    std::string input_path; // its standard input
    int exit_status;
    std::string out_begins; // empty: nothing on standard output
    std::string err; // the whole of standard error
};

// Standard input from `input_path`, and standard output into a file, as a
// user's redirections give them.
void check_run(const Case& one)
{
    const ScratchDirectory directory;
    RunSetup redirected;
    redirected.input = Input::file;
    redirected.input_path = one.input_path;
    redirected.output = Sink::file;
    redirected.output_path = directory.path + "/out";
    const ProgramRun run = run_report(one.arguments, redirected);
    std::string what = "(no arguments)";
    if (!one.arguments.empty()) {
        what = one.arguments.front() + (one.arguments.size() > 1 ? " " + one.arguments[1] : "");
    }
    EXPECT_EQ(run.exit_status, one.exit_status) << what << "\n" << run.err;
    if (one.out_begins.empty()) {
        EXPECT_EQ(run.out, "") << what;
    } else {
        EXPECT_EQ(run.out.substr(0, one.out_begins.size()), one.out_begins) << what;
    }
    EXPECT_EQ(run.err, one.err) << what;
}

TEST(Program, ExitStatusAndMessages)
{
    const std::string a = fixture("machine-a.txt");
    const std::string b = fixture("machine-b.txt");
    const std::string try_help = "Try 'vantrel-report --help' for more information.\n";
    const Case cases[] = {
        {{a, b}, "/dev/null", 0, "[1] " + a + " (4Gb per pass)\n[2] " + b + " (16Gb per pass)\n\nbenchmark", ""},
        {{"-"}, a, 0, "[1] (standard input) (4Gb per pass)\n", ""},
        {{"--csv", a},
         "/dev/null",
         0,
         "input,benchmark,operation,block_kb,rate_mb_per_s,clock_units,rate_low,rate_high,cpu_model,cpu,noise\n" + a
             + ",FIXsweep,",
         ""},
        {{"--help"}, "/dev/null", 0, "Usage: vantrel-report [OPTION]... FILE...\n", ""},
        {{"--version"}, "/dev/null", 0, std::string("vantrel-report ") + vantrel_version + "\n", ""},
        // Usage errors: 2, and nothing read.
        {{},
         "/dev/null",
         2,
         "",
         "vantrel-report: no input: give saved outputs of vantrel, or - for standard input\n" + try_help},
        {{"--bogus", a}, "/dev/null", 2, "", "vantrel-report: unrecognized option '--bogus'\n" + try_help},
        {{"--repeats=2", a, b, a},
         "/dev/null",
         2,
         "",
         "vantrel-report: --repeats=2 groups the inputs by 2, but 3 were given\n" + try_help},
        // Input errors: 1, every failing input named, and no report at all.
        {{a, fixture("truncated.txt"), fixture("foreign.txt")},
         "/dev/null",
         1,
         "",
         "vantrel-report: " + fixture("truncated.txt")
             + ":7: truncated line \"INTEGER | WRITING    512 Kb blo\" (an interrupted run?); remove it to use the "
               "rest\n"
               "vantrel-report: "
             + fixture("foreign.txt")
             + ":1: not vantrel output: \"               total        used        free  "
               "    shared  bu...\"\n"},
        {{fixture("usage.txt")},
         "/dev/null",
         1,
         "",
         "vantrel-report: " + fixture("usage.txt") + ": no result line: not vantrel output\n"},
        {{"-"}, "/dev/null", 1, "", "vantrel-report: (standard input): empty input: not vantrel output\n"},
        {{fixture("no-such-file.txt")},
         "/dev/null",
         1,
         "",
         "vantrel-report: cannot open " + fixture("no-such-file.txt") + ": No such file or directory\n"},
        {{fixture("")}, "/dev/null", 1, "", "vantrel-report: cannot read " + fixture("") + ": Is a directory\n"},
        {{"--svg", "/nonexistent-directory/chart.svg", a},
         "/dev/null",
         1,
         "[1] ",
         "vantrel-report: cannot write /nonexistent-directory/chart.svg: cannot create a file in its directory: No "
         "such file or directory\n"},
        {{"--svg", "/dev/full", a},
         "/dev/null",
         1,
         "[1] ",
         "vantrel-report: cannot write /dev/full: No space left on device\n"},
    };
    for (const Case& one : cases) {
        check_run(one);
    }
}

TEST(Program, ReportsAFullOutputDeviceAsAFailure)
{
    RunSetup full;
    full.output = Sink::file;
    full.output_path = "/dev/full";
    const ProgramRun run = run_report({fixture("machine-a.txt")}, full);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "vantrel-report: cannot write the output: No space left on device\n");
}

TEST(Program, WritesTheChartToStandardOutputInsteadOfTheTable)
{
    const ProgramRun run = run_report({"--svg", "-", fixture("machine-a.txt")});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out.substr(0, 5), "<?xml");
    EXPECT_EQ(run.out.find("benchmark"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

// What a user saved is never lost: an interrupted run is used, the chart
// is never written over an input or the table, an endless line is refused
// at once, and names reach the terminal escaped.
TEST(Program, KeepsWhatTheUserSaved)
{
    const ScratchDirectory scratch;
    const std::string& directory = scratch.path;
    const std::string saved = read_file(fixture("machine-a.txt"));
    const std::string run = directory + "/run.txt";
    const std::string link = directory + "/link.txt";
    const std::string escaped = directory + "/\x1b[31mred\nrun.txt";
    const std::string huge = directory + "/huge.txt";
    write_file(run, saved);
    write_file(escaped, saved);
    ASSERT_EQ(::link(run.c_str(), link.c_str()), 0);
    std::filesystem::create_directory(directory + "/sub");
    write_file(huge, "4Gb per pass mode\n" + std::string(std::size_t{1} << 20, 'x'));

    const std::string interrupted = fixture("interrupted.txt");
    const std::string stopped = ": vantrel was interrupted during FIXsweep reading 128 KiB; 18 complete result lines "
                                "are used\n";
    const std::string overwrite = "; the chart would overwrite it\n";
    const Case cases[] = {
        {{interrupted},
         "/dev/null",
         0,
         "[1] " + interrupted + " (1Gb per pass)\n",
         "vantrel-report: " + interrupted + stopped},
        {{run, "-"}, interrupted, 0, "[1] " + run, "vantrel-report: (standard input)" + stopped},
        // The chart's file is an input, by any of its names.
        {{"--svg", run, run}, "/dev/null", 2, "", "vantrel-report: --svg " + run + " is the input " + run + overwrite},
        {{"--svg", directory + "/sub/../run.txt", fixture("machine-b.txt"), run},
         "/dev/null",
         2,
         "",
         "vantrel-report: --svg " + directory + "/sub/../run.txt is the input " + run + overwrite},
        {{"--svg", link, run},
         "/dev/null",
         2,
         "",
         "vantrel-report: --svg " + link + " is the input " + run + overwrite},
        {{"--svg", run, "-"},
         run,
         2,
         "",
         "vantrel-report: --svg " + run + " is the input (standard input)" + overwrite},
        // The chart's file is the standard output the table or CSV goes to.
        {{"--svg", "/dev/stdout", run},
         "/dev/null",
         2,
         "",
         "vantrel-report: --svg /dev/stdout is the standard output, where the table goes; give --svg - to write the "
         "chart instead\n"},
        {{"--csv", "--svg=/dev/stdout", run},
         "/dev/null",
         2,
         "",
         "vantrel-report: --svg /dev/stdout is the standard output, where the CSV goes; give the chart a file of its "
         "own\n"},
        // No line of vantrel's is that long: refused without reading it all.
        {{"/dev/zero"},
         "/dev/null",
         1,
         "",
         "vantrel-report: /dev/zero:1: not vantrel output: a line longer than 4096 bytes\n"},
        {{huge},
         "/dev/null",
         1,
         "",
         "vantrel-report: " + huge + ":2: not vantrel output: a line longer than 4096 bytes\n"},
        {{fixture("huge-rate.txt")},
         "/dev/null",
         1,
         "",
         "vantrel-report: " + fixture("huge-rate.txt")
             + ":6: not vantrel output: \"INTEGER   Scale:     999999999999999999999999999999999999999...\"\n"},
        // Control bytes of a name reach neither the terminal nor the table.
        {{escaped}, "/dev/null", 0, "[1] " + directory + "/\\033[31mred\\nrun.txt (4Gb per pass)\n", ""},
        {{directory + "/\x1b]0;title\x07"},
         "/dev/null",
         1,
         "",
         "vantrel-report: cannot open " + directory + "/\\033]0;title\\007: No such file or directory\n"},
        {{"--svg", directory + "/gone\n/chart.svg", run},
         "/dev/null",
         1,
         "[1] ",
         "vantrel-report: cannot write " + directory
             + "/gone\\n/chart.svg: cannot create a file in its directory: No such file or directory\n"},
        {{"--\x1b[2J", run},
         "/dev/null",
         2,
         "",
         "vantrel-report: unrecognized option '--\\033[2J'\nTry 'vantrel-report --help' for more information.\n"},
    };
    for (const Case& one : cases) {
        check_run(one);
        EXPECT_EQ(read_file(run), saved) << one.arguments.front();
    }
    std::filesystem::remove_all(directory);
}

mode_t permissions(const std::string& path)
{
    struct stat file { };
    EXPECT_EQ(stat(path.c_str(), &file), 0) << path;
    return file.st_mode & 0777;
}

std::size_t entries(const std::string& directory)
{
    const std::filesystem::directory_iterator listing(directory);
    return static_cast<std::size_t>(std::distance(begin(listing), end(listing)));
}

// The chart reaches its file whole or not at all. A file-size limit makes
// writing it fail part way, as a full disk would, even when run as root.
TEST(Program, ReplacesAChartOnlyWithAWholeOne)
{
    const ScratchDirectory scratch;
    const std::string& directory = scratch.path;
    const std::string chart = directory + "/chart.svg";
    const std::string input = fixture("machine-a.txt");
    const auto report = [&](RunSetup setup, const std::string& chart_name) {
        setup.output = Sink::file;
        setup.output_path = "/dev/null";
        return run_report({"--svg", chart_name, input}, setup);
    };
    RunSetup one_kilobyte;
    one_kilobyte.file_size_bytes = 1024; // far less than the chart
    RunSetup private_files;
    private_files.file_mode_mask = 077;
    RunSetup group_readable;
    group_readable.file_mode_mask = 027;

    // The chart it replaces is one of its own, drawn from another input.
    ASSERT_EQ(run_report({"--svg", chart, fixture("machine-b.txt")}).exit_status, 0);
    const std::string old_chart = read_file(chart);
    ASSERT_EQ(chmod(chart.c_str(), 0604), 0);
    const ProgramRun cut = report(one_kilobyte, chart);
    EXPECT_EQ(cut.exit_status, 1);
    EXPECT_EQ(cut.err, "vantrel-report: cannot write " + chart + ": File too large; " + chart + " is left as it was\n");
    EXPECT_EQ(read_file(chart), old_chart);
    EXPECT_EQ(entries(directory), 1u) << "the temporary file is removed";

    // Written whole, it keeps the old file's permissions.
    const ProgramRun replaced = report(private_files, chart);
    EXPECT_EQ(replaced.exit_status, 0) << replaced.err;
    EXPECT_EQ(read_file(chart).substr(0, 5), "<?xml");
    EXPECT_EQ(permissions(chart), 0604u);

    // A new chart gets the permissions of any new file, not mkstemp's 0600.
    const std::string fresh = directory + "/fresh.svg";
    EXPECT_EQ(report(group_readable, fresh).exit_status, 0);
    EXPECT_EQ(permissions(fresh), 0640u);

    // Through a symbolic link the file it names is replaced; the link stays.
    const std::string link = directory + "/link.svg";
    write_file(chart, old_chart);
    std::filesystem::create_symlink("chart.svg", link);
    EXPECT_EQ(report({}, link).exit_status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(read_file(chart), old_chart);
    EXPECT_EQ(read_file(chart).substr(0, 5), "<?xml");
    EXPECT_EQ(entries(directory), 3u);
    std::filesystem::remove_all(directory);
}

// The chart never replaces a file vantrel-report did not write: a saved run
// named where the chart's name was left out, an input's machine file,
// anything but one of its own charts unless forced.
TEST(Clobber, TheChartReplacesOnlyItsOwnChartsUnlessForced)
{
    const ScratchDirectory scratch;
    const std::string& dir = scratch.path;
    // The table goes elsewhere, so that only the inputs and charts are here.
    const ScratchDirectory table;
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
        write_file(notes, "my notes\n");
        std::filesystem::remove(chart);
        ASSERT_EQ(run_report({"--svg", chart, fixture("short-1.txt")}).exit_status, 0);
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
        EXPECT_TRUE(after != before) << "the chart is left as it was";
        before = after;
    }
}

TEST(Program, OutOfMemoryIsAMessageNotAnAbort)
{
    if (address_sanitizer_built() || !emulator_words().empty()) {
        GTEST_SKIP() << "the limit must be the program's own address space, natively";
    }
    // Thirty runs whose machine files each carry a 900 KB host line: their
    // fleet CSV writes each host once a row, 216 MB, past a 150 MB limit.
    const ScratchDirectory directory;
    const std::string run = read_file(fixture("long-1.txt"));
    const std::string machine = read_file(fixture("long-1.machine"));
    std::vector<std::string> arguments{"--fleet", "--csv"};
    for (int host = 0; host < 30; ++host) {
        const std::string name = directory.path + "/h" + std::to_string(host);
        write_file(name + ".txt", run);
        write_file(name + ".machine", "host: " + std::string(900000, 'x') + std::to_string(host) + "\n" + machine);
        arguments.push_back(name + ".txt");
    }
    RunSetup limited;
    limited.address_space_megabytes = 150;
    const ProgramRun csv = run_report(arguments, limited);
    EXPECT_EQ(csv.exit_status, 1) << csv.err;
    EXPECT_EQ(csv.err, "vantrel-report: out of memory: the inputs need more memory than this process may use\n");
    // The table shortens each host: it fits.
    arguments.erase(arguments.begin() + 1);
    const ProgramRun table = run_report(arguments, limited);
    EXPECT_EQ(table.exit_status, 0) << table.err;
    EXPECT_LT(table.out.size(), 100000U);
}

} // namespace
