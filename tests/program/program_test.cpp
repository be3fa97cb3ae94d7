// The built program end to end: exact texts, line layouts, run order, exit
// statuses and messages. Runs are kept short with -g 0 and small -m.
#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/rates.h"
#include "program/run_program.h"

namespace {

// Expected at the start of standard output in each whole-output comparison below, help and
// refusals included. The second newline makes the empty line before whatever follows.
const std::string banner = "Vantrel (DOS) v1.21 - write and read rates of one core\n\n";

// Follows the banner directly: a run with -h prints no "per pass mode" line, even when -i stands
// before it.
const std::string usage = "Usage: vantrel [-ifeph] -g [value] -m [value]\n"
                          "i -- runs FIXsweep (integer cache & memory benchmark)\n"
                          "f -- runs REALsweep (floating-point cache & memory benchmark)\n"
                          "e -- runs FIXflow (several integer memory benchmarks)\n"
                          "p -- runs REALflow (several floating-point memory benchmarks)\n"
                          "g [value] -- specifies # of gigabytes per pass (default is 4)\n"
                          "m [value] -- specifies # of megabytes per memory array (default is 16)\n"
                          "h -- displays this help\n"
                          "\n"
                          "Note: 1 megabyte = 1048576 bytes\n"
                          "      1 gigabyte = 1073741824 bytes\n";

// Goes to standard output after the pass header, not to standard error, yet the run still exits
// with 1.
const std::string no_benchmark = "Please choose at least one benchmark to run!\nFor brief help, run with -h\n";

// One megabyte gives 11 block sizes, 1 to 1024 Kb by doubling, all written before any is read: 22
// lines. The raw string opens right after its parenthesis and ends in a single newline, so the
// next benchmark's text can be appended with no gap.
const std::string fix_sweep_m1 = R"(INTEGER | WRITING      1 Kb block: # Mb/s
INTEGER | WRITING      2 Kb block: # Mb/s
INTEGER | WRITING      4 Kb block: # Mb/s
INTEGER | WRITING      8 Kb block: # Mb/s
INTEGER | WRITING     16 Kb block: # Mb/s
INTEGER | WRITING     32 Kb block: # Mb/s
INTEGER | WRITING     64 Kb block: # Mb/s
INTEGER | WRITING    128 Kb block: # Mb/s
INTEGER | WRITING    256 Kb block: # Mb/s
INTEGER | WRITING    512 Kb block: # Mb/s
INTEGER | WRITING   1024 Kb block: # Mb/s
INTEGER | READING      1 Kb block: # Mb/s
INTEGER | READING      2 Kb block: # Mb/s
INTEGER | READING      4 Kb block: # Mb/s
INTEGER | READING      8 Kb block: # Mb/s
INTEGER | READING     16 Kb block: # Mb/s
INTEGER | READING     32 Kb block: # Mb/s
INTEGER | READING     64 Kb block: # Mb/s
INTEGER | READING    128 Kb block: # Mb/s
INTEGER | READING    256 Kb block: # Mb/s
INTEGER | READING    512 Kb block: # Mb/s
INTEGER | READING   1024 Kb block: # Mb/s
)";

const std::string real_sweep_m1 = R"(FL-POINT | WRITING      1 Kb block: # Mb/s
FL-POINT | WRITING      2 Kb block: # Mb/s
FL-POINT | WRITING      4 Kb block: # Mb/s
FL-POINT | WRITING      8 Kb block: # Mb/s
FL-POINT | WRITING     16 Kb block: # Mb/s
FL-POINT | WRITING     32 Kb block: # Mb/s
FL-POINT | WRITING     64 Kb block: # Mb/s
FL-POINT | WRITING    128 Kb block: # Mb/s
FL-POINT | WRITING    256 Kb block: # Mb/s
FL-POINT | WRITING    512 Kb block: # Mb/s
FL-POINT | WRITING   1024 Kb block: # Mb/s
FL-POINT | READING      1 Kb block: # Mb/s
FL-POINT | READING      2 Kb block: # Mb/s
FL-POINT | READING      4 Kb block: # Mb/s
FL-POINT | READING      8 Kb block: # Mb/s
FL-POINT | READING     16 Kb block: # Mb/s
FL-POINT | READING     32 Kb block: # Mb/s
FL-POINT | READING     64 Kb block: # Mb/s
FL-POINT | READING    128 Kb block: # Mb/s
FL-POINT | READING    256 Kb block: # Mb/s
FL-POINT | READING    512 Kb block: # Mb/s
FL-POINT | READING   1024 Kb block: # Mb/s
)";

// The rate column starts at the same place on each line: "Copy:" with 6 spaces and "AVERAGE:" with
// 3 both take 11 characters. The text ends with an empty line, which the sweep texts do not have.
const std::string fix_flow = R"(INTEGER   Copy:      # Mb/s
INTEGER   Scale:     # Mb/s
INTEGER   Add:       # Mb/s
INTEGER   Triad:     # Mb/s
---
INTEGER   AVERAGE:   # Mb/s

)";

// "FL-POINT" and two spaces are as wide as "INTEGER" and three, so both flow tables share their
// columns.
const std::string real_flow = R"(FL-POINT  Copy:      # Mb/s
FL-POINT  Scale:     # Mb/s
FL-POINT  Add:       # Mb/s
FL-POINT  Triad:     # Mb/s
---
FL-POINT  AVERAGE:   # Mb/s

)";

// Takes text, not a number, because the header shows the value as the program read it, even one it
// then refuses: "abc" gives 0, and "-1" stays -1.
std::string pass_size(const char* gigabytes)
{
    return std::string(gigabytes) + "Gb per pass mode\n\n";
}

std::string command_line(const std::vector<std::string>& arguments)
{
    // Brackets around each argument keep its boundaries visible in a failure: {"-m", "0"} gives
    // "vantrel [-m] [0]", while {"-m0"} gives "vantrel [-m0]".
    std::string line = "vantrel";
    for (const std::string& argument : arguments)
        line += " [" + argument + "]";
    return line;
}

// One command line with its complete expected result. Both streams are compared whole, so an extra
// line in either one fails the case.
struct ProgramCase {
    std::vector<std::string> arguments;
    std::string out; // rates shown as #
    int exit_status;
    std::string err;
};

void expect_run(const ProgramCase& c)
{
    SCOPED_TRACE(command_line(c.arguments));
    const ProgramRun run = run_program(c.arguments);
    // A death by signal is recorded apart from the exit status, so it is ruled out by its own
    // check.
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, c.exit_status);
    // Rates differ from run to run, so only the text around them is compared. The diagnostics on
    // the next line hold no rates and are compared as they are.
    EXPECT_EQ(rates_hidden(run.out), c.out);
    EXPECT_EQ(run.err, c.err);
}

TEST(Program, PrintsTheFixedTextsAndRunsInTheFixedOrder)
{
    // The rows fix how options are read: -h wins wherever it stands, a bad option is reported but
    // does not stop the run, the last -g counts, and "--" or a plain word such as "x" ends the
    // options, so a later -f is not run. Repeated letters run a benchmark once, and "-pfei" still
    // runs in the order i, f, e, p. Rows that reach a benchmark use -g 0 or -m 0 to stay short.
    const ProgramCase cases[] = {
        {{}, banner + pass_size("4") + no_benchmark, 1, ""},
        {{"-h"}, banner + usage, 0, ""},
        {{"-i", "-h"}, banner + usage, 0, ""},
        {{"-h", "-i"}, banner + usage, 0, ""},
        {{"-x", "-h"}, banner + usage, 0, "vantrel: invalid option -- 'x'\n"},
        {{"-g"}, banner + pass_size("4") + no_benchmark, 1, "vantrel: option requires an argument -- 'g'\n"},
        {{"--", "-i"}, banner + pass_size("4") + no_benchmark, 1, ""},
        {{"-m", "0", "-x", "-i"}, banner + pass_size("4"), 0, "vantrel: invalid option -- 'x'\n"},
        {{"-g", "abc", "-m0", "-i"}, banner + pass_size("0"), 0, ""},
        {{"-g", "8", "-g", "2", "-m", "0", "-i"}, banner + pass_size("2"), 0, ""},
        {{"-m1", "-g0", "-i"}, banner + pass_size("0") + fix_sweep_m1, 0, ""},
        {{"-m1", "-g0", "-i", "-i"}, banner + pass_size("0") + fix_sweep_m1, 0, ""},
        {{"-m1", "-g0", "-i", "x", "-f"}, banner + pass_size("0") + fix_sweep_m1, 0, ""},
        {{"-m1", "-g0", "-f"}, banner + pass_size("0") + real_sweep_m1, 0, ""},
        {{"-m1", "-g0", "-fi"}, banner + pass_size("0") + fix_sweep_m1 + real_sweep_m1, 0, ""},
        {{"-m1", "-g0", "-e"}, banner + pass_size("0") + fix_flow, 0, ""},
        {{"-m1", "-g0", "-p"}, banner + pass_size("0") + real_flow, 0, ""},
        {{"-m1", "-g0", "-pe"}, banner + pass_size("0") + fix_flow + real_flow, 0, ""},
        {{"-m1", "-g0", "-pfei"}, banner + pass_size("0") + fix_sweep_m1 + real_sweep_m1 + fix_flow + real_flow, 0, ""},
    };
    for (const ProgramCase& c : cases) {
        expect_run(c);
    }
}

TEST(Program, SweepsStopAtTheLargestBlockInTheWorkingBlock)
{
    // 10 megabytes: the largest power of two not above 10240 Kb is 8192.
    const ProgramRun run = run_program({"-i", "-m", "10", "-g", "0"});
    EXPECT_EQ(run.exit_status, 0);
    const std::string out = rates_hidden(run.out);
    // The searched text spans a line break: the 8192 Kb write line must be followed at once by the
    // first read line, which leaves no room for a further write block, such as a partial one of
    // 10240 Kb.
    EXPECT_NE(out.find("INTEGER | WRITING   8192 Kb block: # Mb/s\nINTEGER | READING      1 Kb block: "),
              std::string::npos);
    EXPECT_NE(out.find("INTEGER | READING   8192 Kb block: # Mb/s\n"), std::string::npos);
    EXPECT_EQ(out.find("16384 Kb"), std::string::npos);
}

// Each flow benchmark needs three arrays, here 3 x 1025 = 3075 megabytes. Where a limit leaves
// less room, the run is refused and this test fails at its exit status.
TEST(Program, KernelsPrintEveryLineWhenTheArraysOutgrowThePass)
{
    // 1025 megabytes per array and 1 gigabyte per pass: no repetition at all,
    // yet every line is printed, rated from the nominal megabytes moved.
    const ProgramRun run = run_program({"-ep", "-g", "1", "-m", "1025"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(rates_hidden(run.out), banner + pass_size("1") + fix_flow + real_flow);
    // Looks at the raw output, because rates_hidden turns NaN into # as well. A positive nominal
    // amount over a time of zero would give Inf, not NaN.
    EXPECT_EQ(run.out.find("NaN"), std::string::npos) << run.out;
}

TEST(Program, EmptyTimedRunsGiveNaNOrZero)
{
    // With g = 0 nothing moves: NaN within one clock unit, 0.00 across one.
    const ProgramRun run = run_program({"-ifep", "-m", "1", "-g", "0"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // Without this check, output that stopped before any rate would pass the search below, which
    // only looks for rates that should not be there.
    EXPECT_NE(run.out.find("FL-POINT  AVERAGE:"), std::string::npos) << run.out; // it ran to its end
    // Removes each permitted rate together with its unit, so a "Mb/s" that remains belongs to some
    // other value.
    std::string rates = std::regex_replace(run.out, std::regex("(NaN|0\\.00) Mb/s"), "");
    EXPECT_EQ(rates.find("Mb/s"), std::string::npos) << run.out;
}

TEST(Program, RefusesValuesABenchmarkCannotTakeBeforeAnythingRuns)
{
    const struct {
        std::vector<std::string> arguments;
        // Kept apart from the arguments because the two can differ: it is 4 when no -g is given,
        // and 2147483647 for a -g of twenty nines.
        std::string pass_size;
        std::string err;
    } cases[] = {
        {{"-i", "-m", "4096"},
         "4",
         "vantrel: -m 4096 is outside the range of FIXsweep: 0 to 4095 megabytes per array\n"},
        {{"-f", "-g", "4096"},
         "4096",
         "vantrel: -g 4096 is outside the range of REALsweep: 0 to 4095 gigabytes per pass\n"},
        {{"-g", "-1", "-i"}, "-1", "vantrel: -g -1 is outside the range of FIXsweep: 0 to 4095 gigabytes per pass\n"},
        {{"-i", "-m", "-5"}, "4", "vantrel: -m -5 is outside the range of FIXsweep: 0 to 4095 megabytes per array\n"},
        {{"-i", "-g", "99999999999999999999"},
         "2147483647",
         "vantrel: -g 99999999999999999999 (read as 2147483647) is outside the range of FIXsweep: 0 to 4095 "
         "gigabytes per pass\n"},
        {{"-e", "-m", "0"}, "4", "vantrel: -m 0 is outside the range of FIXflow: 1 to 4095 megabytes per array\n"},
        {{"-p", "-g", "1398102"},
         "1398102",
         "vantrel: -g 1398102 is outside the range of REALflow: 0 to 1398101 gigabytes per pass\n"},
        // A later value replaces an earlier one, and the range of every
        // chosen benchmark holds before the first one starts.
        {{"-m", "1", "-m", "4096", "-i"},
         "4",
         "vantrel: -m 4096 is outside the range of FIXsweep: 0 to 4095 megabytes per array\n"},
        {{"-g", "0", "-m", "0", "-ie"},
         "0",
         "vantrel: -m 0 is outside the range of FIXflow: 1 to 4095 megabytes per array\n"},
        {{"-x", "-e", "-m", "0"},
         "4",
         "vantrel: invalid option -- 'x'\nvantrel: -m 0 is outside the range of FIXflow: 1 to 4095 megabytes per "
         "array\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(command_line(c.arguments));
        const ProgramRun run = run_program(c.arguments);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_status, 1);
        // The refusal comes after the pass header but before the first label, so standard output
        // ends exactly there.
        EXPECT_EQ(run.out, banner + pass_size(c.pass_size.c_str())); // no result line at all
        EXPECT_EQ(run.err, c.err);
    }
}

// Crosses four benchmarks with ten bad values, 40 runs in all. The values are bad for each
// benchmark: -m -1 is used rather than -m 0, which the two sweeps accept.
TEST(Program, EveryBenchmarkRefusesEveryKindOfBadValue)
{
    const struct {
        const char* letter;
        const char* benchmark;
        const char* megabytes_range;
        const char* gigabytes_range;
        // One above the top of gigabytes_range, as text because it serves both as the argument and
        // as the value in the message: 4095 gives 4096, and 1398101 gives 1398102.
        const char* too_many_gigabytes;
    } benchmarks[] = {
        {"-i", "FIXsweep", "0 to 4095", "0 to 4095", "4096"},
        {"-f", "REALsweep", "0 to 4095", "0 to 4095", "4096"},
        {"-e", "FIXflow", "1 to 4095", "0 to 1398101", "1398102"},
        {"-p", "REALflow", "1 to 4095", "0 to 1398101", "1398102"},
    };
    for (const auto& b : benchmarks) {
        // Built anew for each benchmark, since one row takes its value from b.
        const struct {
            std::vector<std::string> arguments; // after the benchmark's letter
            // The argument as typed, followed by "(read as ...)" only when it was cut to the range
            // of a 32-bit int. When an option is repeated, the last value is shown: "-m 1 -m 5000"
            // gives 5000.
            std::string value; // as the message shows it
            // Selects both the option named in the message and the range and unit that go with it.
            bool megabytes;
            // The default lets the rows without a diagnostic leave this member out.
            std::string diagnostic = {}; // of the option reading, before the refusal
        } values[] = {
            {{"-m", "4096"}, "4096", true},
            {{"-m", "-1"}, "-1", true},
            {{"-m", "99999999999999999999999"}, "99999999999999999999999 (read as 2147483647)", true},
            {{"-m", "-99999999999999999999999"}, "-99999999999999999999999 (read as -2147483648)", true},
            {{"-m", "1", "-m", "5000"}, "5000", true},
            {{"-g", b.too_many_gigabytes}, b.too_many_gigabytes, false},
            {{"-g", "-1"}, "-1", false},
            {{"-g", "1", "-g", "-7"}, "-7", false},
            {{"-g99999999999"}, "99999999999 (read as 2147483647)", false},
            {{"-x", "-g", "-5", "-m"},
             "-5",
             false,
             "vantrel: invalid option -- 'x'\nvantrel: option requires an argument -- 'm'\n"},
        };
        for (const auto& v : values) {
            // The letter has to come first. The last row ends in a bare -m, which would take a
            // letter placed after it as its value, and the missing-argument message would not
            // appear.
            std::vector<std::string> arguments{b.letter};
            arguments.insert(arguments.end(), v.arguments.begin(), v.arguments.end());
            SCOPED_TRACE(command_line(arguments));
            const ProgramRun run = run_program(arguments);
            const std::string option = v.megabytes ? "-m " : "-g ";
            const std::string range = v.megabytes ? std::string(b.megabytes_range) + " megabytes per array"
                                                  : std::string(b.gigabytes_range) + " gigabytes per pass";
            EXPECT_EQ(run.signal, 0);
            EXPECT_EQ(run.exit_status, 1);
            // Option diagnostics come first because the options are all read before any range is
            // checked. For -e with -m -1 the line is "vantrel: -m -1 is outside the range of
            // FIXflow: 1 to 4095 megabytes per array".
            EXPECT_EQ(run.err,
                      v.diagnostic + "vantrel: " + option + v.value + " is outside the range of " + b.benchmark + ": "
                          + range + "\n");
            EXPECT_EQ(run.out.find("Mb/s"), std::string::npos) << run.out;
        }
    }
}

// Each command would otherwise exit with 0. Short output can stay in the buffer until the exit, so
// a failed write may show only there and must still change the status.
TEST(Program, OutputThatCannotBeWrittenIsAFailure)
{
    const struct {
        std::vector<std::string> arguments;
        Sink output;
        std::string output_path; // of Sink::file
        // When a signal ended the run this is -1 and the signal is in the next member; otherwise
        // that one is 0.
        int exit_status;
        int signal;
        std::string err;
    } cases[] = {
        {{"-m1", "-g0", "-i"},
         Sink::file,
         "/dev/full",
         1,
         0,
         "vantrel: cannot write the output: No space left on device\n"},
        {{"-h"}, Sink::closed, "", 1, 0, "vantrel: cannot write the output: Bad file descriptor\n"},
        // A reader that has gone ends the program quietly, as with any tool.
        {{"-m1", "-g0", "-i"}, Sink::abandoned_pipe, "", -1, SIGPIPE, ""},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.err);
        RunSetup setup;
        setup.output = one.output;
        setup.output_path = one.output_path;
        // The output itself is not compared, because its destination is what fails here; the
        // status, the signal and the message carry the result.
        const ProgramRun run = run_program(one.arguments, setup);
        EXPECT_EQ(run.exit_status, one.exit_status);
        EXPECT_EQ(run.signal, one.signal);
        EXPECT_EQ(run.err, one.err);
    }
}

} // namespace
