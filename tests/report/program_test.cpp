// vantrel-report run as a child process: what reaches standard output and
// standard error, and the exit status, for good inputs and bad ones.
#include <gtest/gtest.h>

#include "command_run.h"

namespace {

// Runs the report program as a child process and compares its exit status and both output streams
// with expected text. The first test is driven by a table: a loop turns each row into a command
// line, runs it and checks the status, the beginning of standard output and the whole of standard
// error, so a reworded message has to be changed here too. Two more tests stand apart because one
// needs a shell to redirect the output and the other has to show that something is absent from it.
struct Case {
    std::vector<std::string> arguments; // after the program's name
    std::string input_path; // its standard input
    int exit_status;
    std::string out_begins; // empty: nothing on standard output
    std::string err; // the whole of standard error
};

TEST(Program, ExitStatusAndMessages)
{
    // The program prints paths as it was given them, so the same strings serve as arguments and as
    // parts of the expected text.
    const std::string a = fixture("machine-a.txt");
    const std::string b = fixture("machine-b.txt");
    // The rows that expect status 2 end with this hint, and those that expect status 1 do not.
    const std::string try_help = "Try 'vantrel-report --help' for more information.\n";
    const Case cases[] = {
        {{a, b}, "/dev/null", 0, "[1] " + a + " (4Gb per pass)\n[2] " + b + " (16Gb per pass)\n\nbenchmark", ""},
        {{"-"}, a, 0, "[1] (standard input) (4Gb per pass)\n", ""},
        {{"--csv", a}, "/dev/null", 0, "input,benchmark,operation,block_kb,rate_mb_per_s,clock_units,rate_low,rate_high\n" + a + ",FIXsweep,", ""},
        {{"--help"}, "/dev/null", 0, "Usage: vantrel-report [OPTION]... FILE...\n", ""},
        {{"--version"}, "/dev/null", 0, "vantrel-report " VANTREL_VERSION "\n", ""},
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
         "vantrel-report: cannot write /nonexistent-directory/chart.svg: No such file or directory\n"},
        {{"--svg", "/dev/full", a},
         "/dev/null",
         1,
         "[1] ",
         "vantrel-report: cannot write /dev/full: No space left on device\n"},
    };
    for (const Case& one : cases) {
        // The program's own path comes first, as in any argument vector, and the row's arguments
        // follow it.
        std::vector<std::string> arguments{REPORT_PROGRAM};
        arguments.insert(arguments.end(), one.arguments.begin(), one.arguments.end());
        const CommandRun run = run_command(arguments, one.input_path);
        // front() on an empty vector is undefined, so the row without arguments gets a label of
        // its own.
        const std::string what = one.arguments.empty() ? "(no arguments)" : one.arguments.front();
        EXPECT_EQ(run.exit_status, one.exit_status) << what << "\n" << run.err;
        // Without this branch an empty out_begins would compare an empty beginning and pass
        // whatever was printed.
        if (one.out_begins.empty()) {
            EXPECT_EQ(run.out, "") << what;
        } else {
            // substr stops at the end of a shorter output, so too little output fails the
            // comparison and does not throw.
            EXPECT_EQ(run.out.substr(0, one.out_begins.size()), one.out_begins) << what;
        }
        EXPECT_EQ(run.err, one.err) << what;
    }
}

TEST(Program, ReportsAFullOutputDeviceAsAFailure)
{
    // The shell does the redirection. The fixture's path arrives as "$0", the first operand after
    // the command text, so the shell expands it in quotes and does not parse it as code.
    const CommandRun run
        = run_command({"sh", "-c", std::string(REPORT_PROGRAM) + " \"$0\" > /dev/full", fixture("machine-a.txt")});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "vantrel-report: cannot write the output: No space left on device\n");
}

TEST(Program, WritesTheChartToStandardOutputInsteadOfTheTable)
{
    const CommandRun run = run_command({REPORT_PROGRAM, "--svg", "-", fixture("machine-a.txt")});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out.substr(0, 5), "<?xml");
    // The word heads the table, as the first row of the cases above expects, so its absence shows
    // that no table was mixed into the SVG.
    EXPECT_EQ(run.out.find("benchmark"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

} // namespace
