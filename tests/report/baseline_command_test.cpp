// vantrel-report --fleet --baseline run as a child: the baseline of figures
// files written in one step, what it says, and every refusal leaving no file.
#include <filesystem>

#include <gtest/gtest.h>

#include "format/baseline_file.h"
#include "report_run.h"

namespace {

// Runs vantrel-report as a child on small surveys and checks its output, its status and the files
// it leaves. node makes one host's figures, and add writes them to a file and keeps the sample, so
// a test can pass the paths to the command and compare the baseline it writes with the one
// baseline_of_samples makes of the same samples. Counting the directory's files afterwards shows
// whether anything else was left behind.
FigureSample node(const std::string& host, double memory_read)
{
    // The hosts share one processor and one latency, so they form one group and differ in memory
    // read alone. The "503g" in that group's name fits 515000 Mb: 515000 / 1024 is 502.9.
    return {host,
            {"AMD EPYC 7763 64-Core Processor", {{1, CacheType::data, 32, std::nullopt}}, 128, 515000},
            {{CheckFigure::memory_read, memory_read}, {CheckFigure::memory_latency, 110}}};
}

struct Survey {
    ScratchDirectory directory;
    std::vector<std::string> paths;
    std::vector<FigureSample> samples;
};

void add(Survey& survey, const FigureSample& sample)
{
    // The number is taken before the path is pushed, so the files are n1-0, n2-1 and so on, and
    // two samples of one host would still get different names.
    survey.paths.push_back(survey.directory.path + "/" + sample.host + "-" + std::to_string(survey.paths.size()));
    write_file(survey.paths.back(), figures_file_text(sample));
    survey.samples.push_back(sample);
}

TEST(BaselineCommand, WritesTheBaselineOfTheSurvey)
{
    Survey survey;
    for (const auto& [host, rate] : std::vector<std::pair<std::string, double>>{{"n1", 20}, {"n2", 21}, {"n3", 12}}) {
        add(survey, node(host, rate));
    }
    const std::string baseline = survey.directory.path + "/baseline";
    std::vector<std::string> arguments{"--fleet", "--tolerance", "5", "--baseline", baseline};
    arguments.insert(arguments.end(), survey.paths.begin(), survey.paths.end());
    const ProgramRun run = run_report(arguments);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "amd-epyc-7763-64-core-processor-128cpus-503g: 2 figures of 3 hosts (AMD EPYC 7763 64-Core "
              "Processor, l1d 32 Kb, 128 cpus, 515000 Mb)\n");
    const Result<Baseline> read = read_baseline_file(read_file(baseline));
    ASSERT_TRUE(read.value) << read.failure.message;
    // The tolerance must be the 5 passed on the command line, or the two baselines would be made
    // by different rules. Equality also shows that the values survive being written and read back.
    EXPECT_EQ(*read.value, baseline_of_samples(survey.samples, 5).baseline);
    EXPECT_EQ(file_names(survey.directory.path).size(), survey.paths.size() + 1) << "no file but the baseline";

    // An existing baseline is kept unless --force is given.
    write_file(baseline, "mine\n");
    const ProgramRun kept = run_report(arguments);
    EXPECT_EQ(kept.exit_status, 2);
    EXPECT_EQ(kept.err, "vantrel-report: " + baseline + " exists; --force replaces it\n");
    EXPECT_EQ(read_file(baseline), "mine\n");
    EXPECT_EQ(file_names(survey.directory.path).size(), survey.paths.size() + 1) << "no pending file left";
    arguments.push_back("--force");
    EXPECT_EQ(run_report(arguments).exit_status, 0);
    // read.value was asserted above to hold a baseline, so a replaced file that cannot be read
    // makes this fail instead of matching as two empty values.
    EXPECT_EQ(read_baseline_file(read_file(baseline)).value, read.value);
}

TEST(BaselineCommand, RefusesWhatItCannotUse)
{
    Survey survey;
    add(survey, node("n1", 20));
    const std::string figures = survey.paths.front();
    const std::string baseline = survey.directory.path + "/baseline";
    const std::string not_figures = survey.directory.path + "/run.txt";
    write_file(not_figures, "Vantrel v1.21\n");
    const std::string try_help = "Try 'vantrel-report --help' for more information.\n";
    // Faults in the command line end with the help hint; faults in a file that was named, such as
    // a missing or foreign one, do not. Both kinds exit with 2.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--baseline", baseline, figures},
         "vantrel-report: --baseline goes with --fleet: vantrel-report --fleet --baseline FILE FIGURES...\n"
             + try_help},
        {{"--fleet", "--baseline", baseline},
         "vantrel-report: no figures files: give those `vantrel-record --check-figures` saved\n" + try_help},
        {{"--fleet", "--baseline"}, "vantrel-report: --baseline needs a FILE\n" + try_help},
        {{"--fleet", "--baseline", baseline, "--tolerance", "100", figures},
         "vantrel-report: invalid --tolerance '100': give a percentage above 0 and below 100\n" + try_help},
        {{"--fleet", "--baseline", baseline, "--csv", figures},
         "vantrel-report: --csv does not go with --baseline\n" + try_help},
        {{"--fleet", "--baseline", baseline, figures, not_figures},
         "vantrel-report: " + not_figures
             + ": line 1: not a figures file: its first line is not \"vantrel check figures 2\"\n"},
        {{"--fleet", "--baseline", baseline, survey.directory.path + "/none"},
         "vantrel-report: " + survey.directory.path + "/none: No such file or directory\n"},
        {{"--fleet", "--baseline", survey.directory.path + "/no/such/dir/baseline", figures},
         "vantrel-report: cannot write " + survey.directory.path
             + "/no/such/dir/baseline: No such file or directory\n"},
    };
    for (const auto& [arguments, err] : cases) {
        const ProgramRun run = run_report(arguments);
        EXPECT_EQ(run.exit_status, 2) << err;
        EXPECT_EQ(run.out, "") << err;
        EXPECT_EQ(run.err, err);
        // The two files are the survey's figures file and run.txt, so a baseline or a pending file
        // left by any case would make three.
        EXPECT_EQ(file_names(survey.directory.path).size(), 2U) << "nothing written: " << err;
    }
    // --help is answered even though --fleet and the figures files are absent, and --baseline
    // picks which usage is shown.
    const ProgramRun help = run_report({"--baseline=x", "--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_EQ(help.out.substr(0, 60), "Usage: vantrel-report --fleet --baseline FILE [OPTION]... FI");
}

} // namespace

namespace {

TEST(BaselineCommand, SaysWhenTheSpreadLeavesNoThreshold)
{
    Survey survey;
    for (const auto& [host, rate] : std::vector<std::pair<std::string, double>>{{"n1", 2}, {"n2", 20}, {"n3", 40}}) {
        add(survey, node(host, rate));
    }
    std::vector<std::string> arguments{"--fleet", "--baseline", survey.directory.path + "/baseline"};
    arguments.insert(arguments.end(), survey.paths.begin(), survey.paths.end());
    const ProgramRun run = run_report(arguments);
    // Leaving a figure out is a notice on standard error and not a failure. The threshold for
    // memory read would be 20 - 80.0604, which is below 0, a rate that no node could fall under.
    EXPECT_EQ(run.exit_status, 0);
    // Median 20, deviations {0, 18, 20}: MAD 18, the margin 80.0604 beyond it.
    EXPECT_EQ(run.err,
              "vantrel-report: amd-epyc-7763-64-core-processor-128cpus-503g: the hosts' spread (median 20 GB/s, "
              "the rule's margin 80.0604) leaves memory read no threshold above 0, so it is left out and no node is "
              "judged by it: survey more hosts, or each one quieter\n");
    EXPECT_EQ(run.out.substr(0, run.out.find(" (")),
              "amd-epyc-7763-64-core-processor-128cpus-503g: 1 figures of 3 hosts");
    const std::string written = read_file(survey.directory.path + "/baseline");
    EXPECT_EQ(written.find("memory read:"), std::string::npos) << written;
    // The latency is 110 on each host, so it has no spread and keeps its threshold, which is 20
    // percent above it: 110 * 1.2 = 132.
    EXPECT_NE(written.find("memory latency: 110 ns, threshold 132 ns, 3 hosts"), std::string::npos) << written;
}

// A survey's directory as the recipe leaves it: each node's recorded runs
// (an output and its machine file) beside its figures files.
TEST(BaselineCommand, TakesASurveysDirectoryPassingOverItsRecordedRuns)
{
    Survey survey;
    add(survey, node("n1", 20));
    add(survey, node("n2", 21));
    const std::string& dir = survey.directory.path;
    // RefusesWhatItCannotUse has a file with this same line refused. That one is called run.txt
    // and has no machine file beside it, while this one has a recorded run's name and its machine
    // file.
    write_file(dir + "/survey-n1-socket0-1.txt", "Vantrel v1.21\n");
    write_file(dir + "/survey-n1-socket0-1.machine", "host: n1\n");
    // The recorded runs are named ahead of the figures files, so the command has to get past them
    // before it meets a file it can use.
    std::vector<std::string> arguments{"--fleet", "--baseline", dir + "/baseline", dir + "/survey-n1-socket0-1.machine",
                                       dir + "/survey-n1-socket0-1.txt"};
    arguments.insert(arguments.end(), survey.paths.begin(), survey.paths.end());
    const ProgramRun run = run_report(arguments);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find(": 2 figures of 2 hosts ("), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\npassed over 2 files of recorded runs: a baseline is made of the check's own figures\n"),
              std::string::npos)
        << run.out;
    // No --tolerance was given, so the expected baseline is made with the default one.
    EXPECT_EQ(read_baseline_file(read_file(dir + "/baseline")).value,
              baseline_of_samples(survey.samples, default_baseline_tolerance_percent).baseline);

    // Recorded runs alone make no baseline; a file that is neither is refused.
    const ProgramRun runs_only = run_report({"--fleet", "--baseline", dir + "/other", dir + "/survey-n1-socket0-1.txt",
                                             dir + "/survey-n1-socket0-1.machine"});
    // Passing over files is fine while a figures file remains; with none left the command fails
    // instead of writing an empty baseline.
    EXPECT_EQ(runs_only.exit_status, 2);
    EXPECT_EQ(runs_only.err,
              "vantrel-report: none of the 2 files is a figures file: the survey recipe saves them as "
              "DIR/survey-NODE-K.figures, `vantrel-record --check-figures FILE` one\n");
    write_file(dir + "/notes.txt", "hello\n");
    const ProgramRun stray = run_report({"--fleet", "--baseline", dir + "/other", survey.paths[0], dir + "/notes.txt"});
    EXPECT_EQ(stray.exit_status, 2);
    EXPECT_NE(stray.err.find("notes.txt: line 1: not a figures file"), std::string::npos) << stray.err;
    // Both refused commands name this same file, so one check after them covers the two.
    EXPECT_FALSE(std::filesystem::exists(dir + "/other"));
}

} // namespace
