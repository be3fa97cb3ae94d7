// Reading vantrel-report's command line: options anywhere, values after '='
// or in the next word, and the usage errors it refuses.
#include <gtest/gtest.h>

#include "common/failures.h"
#include "report/options.h"
#include "report_run.h"

namespace {

// Puts the program's name before the words, in the place where a command line carries it, so the
// tests list only what follows it.
ReportOptionReading read(const std::vector<const char*>& words)
{
    std::vector<std::string> all{"vantrel-report"};
    all.insert(all.end(), words.begin(), words.end());
    return read_report_options(all);
}

TEST(ReadReportOptions, TakesOptionsAnywhereAndValuesEitherWay)
{
    // A lone "-" is an input, not an option, and after "--" even a word that starts with dashes is
    // one.
    const ReportOptionReading reading
        = read({"a.txt", "--csv", "-", "--svg", "chart.svg", "--tolerance=5.5", "--repeats=3", "--", "--b.txt"});
    // Stops the test here if the reading failed, since the options checked below would then mean
    // nothing.
    ASSERT_EQ(message_of(reading.failure), "");
    const ReportOptions& options = reading.options;
    EXPECT_TRUE(options.csv);
    EXPECT_EQ(options.svg_path, "chart.svg");
    EXPECT_EQ(options.tolerance_percent, 5.5);
    EXPECT_TRUE(options.repeats);
    EXPECT_EQ(options.repeats_per_series, 3u);
    // Inputs keep the order of the command line, which matters because --repeats=3 groups them by
    // their places.
    EXPECT_EQ(options.inputs, (std::vector<std::string>{"a.txt", "-", "--b.txt"}));

    // An SVG on standard output is accepted here because --csv is absent; the two together are
    // refused in the table below.
    const ReportOptions plain = read({"--svg=-", "--tolerance", "20", "--repeats", "a", "b", "c"}).options;
    EXPECT_EQ(plain.svg_path, "-");
    EXPECT_EQ(plain.tolerance_percent, 20);
    EXPECT_TRUE(plain.repeats);
    // Zero stands for a bare --repeats without a count, which is why --repeats=0 is refused when a
    // user writes it.
    EXPECT_EQ(plain.repeats_per_series, 0u) << "every input is a repeat";
    EXPECT_EQ(plain.inputs.size(), 3u) << "--repeats takes no next word";

    const ReportOptions defaults = read({"a"}).options;
    EXPECT_FALSE(defaults.csv || defaults.repeats || defaults.svg_path);
    EXPECT_EQ(defaults.tolerance_percent, default_tolerance_percent);
}

TEST(ReadReportOptions, HelpAndVersionNeedNoInput)
{
    // No input is named here, which without --help or --version would be a usage error.
    EXPECT_TRUE(read({"-h"}).options.help);
    EXPECT_TRUE(read({"a", "--help"}).options.help);
    EXPECT_TRUE(read({"--version"}).options.version);
    EXPECT_EQ(message_of(read({"--help"}).failure), "");
}

TEST(ReadReportOptions, RefusesWhatCannotBeMeant)
{
    struct Case {
        std::vector<const char*> words;
        const char* error;
    };
    // The expected texts are compared whole, so a change of wording in the reader has to be made
    // here too. A percentage must be a plain number strictly between 0 and 100: both ends, a
    // percent sign, a leading blank, hexadecimal and NaN are refused. The number of inputs must
    // fit the count: 2 inputs cannot be grouped by 3.
    const Case cases[] = {
        {{}, "no input: give saved outputs of vantrel, or - for standard input"},
        {{"--csv"}, "no input: give saved outputs of vantrel, or - for standard input"},
        {{"-x", "a"}, "unrecognized option '-x'"},
        {{"--csvv", "a"}, "unrecognized option '--csvv'"},
        {{"a", "--svg"}, "option '--svg' requires an argument"},
        {{"--svg=", "a"}, "option '--svg' needs a file name"},
        {{"a", "--tolerance"}, "option '--tolerance' requires an argument"},
        {{"--tolerance=0", "a"}, "invalid --tolerance '0': give a percentage above 0 and below 100"},
        {{"--tolerance=100", "a"}, "invalid --tolerance '100': give a percentage above 0 and below 100"},
        {{"--tolerance", "5%", "a"}, "invalid --tolerance '5%': give a percentage above 0 and below 100"},
        {{"--tolerance", "nan", "a"}, "invalid --tolerance 'nan': give a percentage above 0 and below 100"},
        {{"--tolerance", " 5", "a"}, "invalid --tolerance ' 5': give a percentage above 0 and below 100"},
        {{"--tolerance", "0x5", "a"}, "invalid --tolerance '0x5': give a percentage above 0 and below 100"},
        // Words are quoted with their control bytes escaped.
        {{"--tolerance=\r5", "a"}, "invalid --tolerance '\\0155': give a percentage above 0 and below 100"},
        {{"--repeats=\x1b", "a"}, "invalid --repeats '\\033': give a count of 1 or more"},
        {{"--\x1b[2J\n", "a"}, "unrecognized option '--\\033[2J\\n'"},
        {{"--repeats=0", "a"}, "invalid --repeats '0': give a count of 1 or more"},
        {{"--repeats=two", "a"}, "invalid --repeats 'two': give a count of 1 or more"},
        {{"--repeats=-2", "a"}, "invalid --repeats '-2': give a count of 1 or more"},
        {{"--repeats=3", "a", "b"}, "--repeats=3 groups the inputs by 3, but 2 were given"},
        {{"--repeats=2", "a"}, "--repeats=2 groups the inputs by 2, but 1 was given"},
        {{"--csv", "--svg", "-", "a"}, "--csv and --svg - would both write to standard output"},
    };
    for (const Case& one : cases) {
        const ReportOptionReading reading = read(one.words);
        // The failure is dereferenced next, so a case that is wrongly accepted ends the test here,
        // and the cases after it do not run.
        ASSERT_TRUE(reading.failure) << one.error;
        EXPECT_EQ(reading.failure->message, one.error);
        EXPECT_EQ(reading.failure->exit_status, usage_error_status);
    }
}

// Runs the report program itself rather than read alone, so it also checks that the refusal
// reaches the error output under the program's name and that the exit status is 2. Only the start
// of the message is compared; the rest may change freely.
TEST(ReadReportOptions, RefusesRepeatsWithTheFleet)
{
    const ProgramRun run = run_report({"--fleet", "--repeats", fixture("long-1.txt")});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_TRUE(run.err.starts_with("vantrel-report: --fleet groups the inputs by their machine files' hosts"))
        << run.err;
}

} // namespace
