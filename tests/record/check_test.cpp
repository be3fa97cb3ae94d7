// vantrel-record --check and --check-figures run as a child against stand-ins
// for the measuring programs: verdicts, messages, JSON, the Prometheus file, and refusals before anything runs.
#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/files.h"
#include "format/baseline_file.h"
#include "record_run.h"

namespace {

// The stand-ins' lines make a node whose figures are the same on every
// machine's plan but for the blocks it picks; STAND_IN_SCALE slows it. The
// check reads the CPUs' times from a copy of a fixture's, which no other
// process changes: each run is quiet unless the stand-in makes it busy.
struct CheckRun {
    CheckRun() { write_file(proc.path + "/stat", read_file(RECORD_FIXTURES "/check-proc/stat")); }
    ScratchDirectory directory;
    ScratchDirectory proc;
    std::string log() const { return directory.path + "/stand-in.log"; }
    std::string baseline() const { return directory.path + "/baseline"; }
};

// `scale` slows every run alike, `scales` each run in turn; `stat_changes`
// is what each run does to the CPUs' times, in turn.
ProgramRun check(const CheckRun& run, std::vector<std::string> arguments, const std::string& scale = "1",
                 const std::string& fail = "", const std::string& scales = "", const std::string& stat_changes = "")
{
    if (!arguments.empty() && (arguments.front() == "--check" || arguments.front() == "--check-figures")) {
        arguments.insert(arguments.end(), {"--proc-dir", run.proc.path});
    }
    arguments.insert(arguments.end(), {"--bandwidth", STAND_IN_BANDWIDTH, "--latency", STAND_IN_LATENCY});
    RunSetup setup;
    setup.environment = {{"STAND_IN_SCALE", scale}, {"STAND_IN_LOG", run.log()}};
    if (!fail.empty()) {
        setup.environment.emplace_back("STAND_IN_FAIL", fail);
    }
    if (!scales.empty()) {
        setup.environment.emplace_back("STAND_IN_SCALES", scales);
    }
    if (!stat_changes.empty()) {
        setup.environment.emplace_back("STAND_IN_STAT", run.proc.path + "/stat");
        setup.environment.emplace_back("STAND_IN_STAT_CHANGES", stat_changes);
    }
    return run_child(command_for(recorder_path(), arguments), setup);
}

// A baseline made of one --check-figures run of the stand-ins, as a survey
// of one node makes it; the figures file is left beside it.
void make_baseline(const CheckRun& run)
{
    const std::string figures = run.directory.path + "/figures";
    const ProgramRun measured = check(run, {"--check-figures", figures});
    ASSERT_EQ(measured.exit_status, 0) << measured.err;
    ASSERT_EQ(measured.err.rfind("vantrel-record: saved the check's ", 0), 0U) << measured.err;
    const ProgramRun made = run_child(report_command({"--fleet", "--baseline", run.baseline(), figures}));
    ASSERT_EQ(made.exit_status, 0) << made.err;
    std::remove(run.log().c_str());
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> all;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        all.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return all;
}

TEST(Check, AHealthyNodeExitsZeroAndSaysSo)
{
    const CheckRun run;
    make_baseline(run);
    const ProgramRun healthy = check(run, {"--check", run.baseline()});
    EXPECT_EQ(healthy.exit_status, 0) << healthy.err;
    EXPECT_EQ(healthy.out, "");
    EXPECT_EQ(healthy.err.rfind("vantrel-record: healthy: ", 0), 0U) << healthy.err;
    EXPECT_EQ(lines(healthy.err).size(), 1U) << healthy.err;
    // The plan: one core's blocks, the latency at the memory block, every core.
    const std::vector<std::string> runs = lines(read_file(run.log()));
    ASSERT_EQ(runs.size(), 3U);
    EXPECT_EQ(runs[0].rfind("bandwidth --max-mb ", 0), 0U) << runs[0];
    EXPECT_EQ(runs[1].rfind("latency --block-kb ", 0), 0U) << runs[1];
    EXPECT_EQ(runs[2], "bandwidth --cores all --rounds 3");
    EXPECT_EQ(file_names(run.directory.path), (std::vector<std::string>{"baseline", "figures", "stand-in.log"}));
}

TEST(Check, ASlowNodeNamesEachFigureAndExitsOne)
{
    const CheckRun run;
    make_baseline(run);
    const std::string prometheus = run.directory.path + "/vantrel.prom";
    const ProgramRun slow = check(run, {"--check", run.baseline(), "--json", "--prometheus", prometheus}, "0.5");
    EXPECT_EQ(slow.exit_status, 1) << slow.err;
    const std::vector<std::string> messages = lines(slow.err);
    EXPECT_GE(messages.size(), 5U) << slow.err; // every figure the machine's plan has
    for (const std::string& message : messages) {
        EXPECT_EQ(message.rfind("vantrel-record: slow: ", 0), 0U) << message;
    }
    EXPECT_NE(slow.err.find("vantrel-record: slow: memory latency 100% above its baseline: 200.0 ns measured, "
                            "median 100.0 ns, threshold 120.0 ns\n"),
              std::string::npos)
        << slow.err;
    EXPECT_NE(slow.err.find("vantrel-record: slow: all-core memory write 50% below its baseline: 60.00 GB/s measured, "
                            "median 120.0 GB/s, threshold 96.00 GB/s\n"),
              std::string::npos)
        << slow.err;

    // Every run gave a slow figure; the latency's, the shortest, was
    // measured again, slow again, and that was enough.
    const std::vector<std::string> runs = lines(read_file(run.log()));
    ASSERT_EQ(runs.size(), 4U);
    EXPECT_EQ(runs[3], runs[1]);
    const nlohmann::json json = nlohmann::json::parse(slow.out);
    EXPECT_EQ(json["verdict"], "slow");
    EXPECT_EQ(json["exit_status"], 1);
    EXPECT_EQ(json["figures"].size(), messages.size());
    const std::string gauges = read_file(prometheus);
    EXPECT_NE(gauges.find("\nvantrel_check_verdict 1\n"), std::string::npos) << gauges;
    EXPECT_NE(gauges.find("\nvantrel_check_memory_latency_seconds{value=\"measured\"} 2e-07\n"), std::string::npos)
        << gauges;
    EXPECT_EQ(file_names(run.directory.path),
              (std::vector<std::string>{"baseline", "figures", "stand-in.log", "vantrel.prom"}));
}

// A figure is slow only when its second measurement is slow too: only the
// runs of the figures found slow run again, and the better value counts.
TEST(Check, MeasuresASlowFigureAgainBeforeCallingItSlow)
{
    const CheckRun run;
    make_baseline(run);
    // One core's reads slow once: measured again, healthy.
    const ProgramRun once = check(run, {"--check", run.baseline(), "--json"}, "1", "", "0.5 1");
    EXPECT_EQ(once.exit_status, 0) << once.err;
    const std::vector<std::string> runs = lines(read_file(run.log()));
    ASSERT_EQ(runs.size(), 4U);
    EXPECT_EQ(runs[3], runs[0]);
    EXPECT_EQ(nlohmann::json::parse(once.out)["figures"][0]["measured"], 400.0);

    // The latency slow twice: named, and nothing else run again.
    std::remove(run.log().c_str());
    const ProgramRun twice = check(run, {"--check", run.baseline()}, "1", "", "1 0.5 1 0.5");
    EXPECT_EQ(twice.exit_status, 1) << twice.err;
    EXPECT_EQ(twice.err,
              "vantrel-record: slow: memory latency 100% above its baseline: 200.0 ns measured, median "
              "100.0 ns, threshold 120.0 ns\n");
    const std::vector<std::string> again = lines(read_file(run.log()));
    ASSERT_EQ(again.size(), 4U);
    EXPECT_EQ(again[3], again[1]);
}

bool has_line_starting(const std::string& text, const std::string& start)
{
    const std::vector<std::string> all = lines(text);
    return std::any_of(all.begin(), all.end(), [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

// Only a figure slow in a run with little other work beside it drains: slow
// beside other work in every run, the check could not check; healthy
// beside it, healthy. Counts that cannot show the other work leave the
// figures judged as before, and say so.
TEST(Check, JudgesOnlyWhatWasMeasuredQuietly)
{
    const std::string latency_beside = "vantrel-record: slow but not judged: memory latency 100% above its baseline "
                                       "while other work kept ";
    const std::string latency_slow = "vantrel-record: slow: memory latency 100% above its baseline: 200.0 ns";
    const std::string not_judged_reason = "vantrel-record: could not check: l1d read 50% below its baseline while "
                                          "other work kept ";
    struct Case {
        const char* what;
        const char* scale;
        const char* stat_changes; // for the runs in turn: one-core, latency, all-core, then again
        int exit_status;
        std::vector<std::string> lines_starting; // some of the messages
    };
    const Case cases[] = {
        {"slow beside other work in every run", "0.5", "busy", 2, {latency_beside, not_judged_reason}},
        {"slow beside stolen time", "0.5", "steal", 2, {latency_beside, not_judged_reason}},
        {"healthy beside other work", "1", "busy", 0, {"vantrel-record: healthy: "}},
        // The latency measured again when nothing else ran: slow, judged.
        {"slow again, quietly",
         "0.5",
         "busy busy busy quiet",
         1,
         {latency_slow, "vantrel-record: slow but not judged: l1d read 50% below its baseline while other work kept "}},
        {"counts that went backwards",
         "0.5",
         "back",
         1,
         {"vantrel-record: could not see the other work beside the latency run: cpu 0's times went backwards; its "
          "figures are judged as if it ran alone",
          latency_slow}},
        {"a CPU gone",
         "0.5",
         "quiet gone",
         1,
         {"vantrel-record: could not see the other work beside the latency run: cpu 3 has no times after it; its "
          "figures are judged as if it ran alone",
          latency_slow}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        const CheckRun run;
        make_baseline(run);
        const ProgramRun checked = check(run, {"--check", run.baseline()}, one.scale, "", "", one.stat_changes);
        EXPECT_EQ(checked.exit_status, one.exit_status) << checked.err;
        for (const std::string& start : one.lines_starting) {
            EXPECT_TRUE(has_line_starting(checked.err, start)) << start << "\n" << checked.err;
        }
        // What drains a node is only ever a figure judged.
        EXPECT_EQ(has_line_starting(checked.err, "vantrel-record: slow: "), one.exit_status == 1) << checked.err;
    }
}

// The other work beside each run reaches --json and the Prometheus file,
// and so does what decided the verdict.
TEST(Check, ShowsTheOtherWorkBesideEachRun)
{
    const CheckRun run;
    make_baseline(run);
    const std::string prometheus = run.directory.path + "/vantrel.prom";
    // Every run slow and busy, the first all-core one with stolen time only:
    // each run is measured again, and nothing is judged.
    const ProgramRun beside = check(run, {"--check", run.baseline(), "--json", "--prometheus", prometheus}, "0.5", "",
                                    "", "busy busy steal busy");
    EXPECT_EQ(beside.exit_status, 2) << beside.err;
    const nlohmann::json json = nlohmann::json::parse(beside.out);
    EXPECT_EQ(json["version"], 2);
    EXPECT_EQ(json["verdict"], "not checked");
    EXPECT_EQ(json["cause"], "beside other work");
    EXPECT_TRUE(json["reason"].get<std::string>().ends_with(": not judged")) << json["reason"];
    EXPECT_EQ(json["busy_other_work_cpus"], 0.5);
    EXPECT_TRUE(json["cpu"].is_number_unsigned()) << json["cpu"];
    std::vector<std::pair<std::string, int>> runs;
    for (const nlohmann::json& seen : json["runs"]) {
        runs.emplace_back(seen["name"], seen["measurement"]);
        EXPECT_EQ(seen["busy"], true) << seen;
        EXPECT_TRUE(seen["unseen"].is_null()) << seen;
    }
    EXPECT_EQ(runs,
              (std::vector<std::pair<std::string, int>>{{"one-core bandwidth", 1},
                                                        {"latency", 1},
                                                        {"all-core bandwidth", 1},
                                                        {"latency", 2},
                                                        {"one-core bandwidth", 2},
                                                        {"all-core bandwidth", 2}}));
    const nlohmann::json& stolen = json["runs"][2];
    EXPECT_EQ(stolen["other_work_cpus"], 0);
    EXPECT_GT(stolen["steal_cpus"].get<double>(), 0.5);
    EXPECT_EQ(stolen["figures"], nlohmann::json::array({"all-core memory read", "all-core memory write"}));
    for (const nlohmann::json& figure : json["figures"]) {
        EXPECT_EQ(figure["slow"], true) << figure;
        EXPECT_EQ(figure["judged"], false) << figure;
    }
    const std::string gauges = read_file(prometheus);
    for (const char* line :
         {"\nvantrel_check_verdict 2\n", "\nvantrel_check_verdict_cause{cause=\"beside other work\"} 1\n",
          "\nvantrel_check_other_work_cpus{run=\"latency\",measurement=\"2\"} ",
          "\nvantrel_check_steal_cpus{run=\"all-core bandwidth\",measurement=\"1\"} "}) {
        EXPECT_NE(gauges.find(line), std::string::npos) << line << gauges;
    }
}

TEST(Check, AFailedMeasurementCannotCheck)
{
    const CheckRun run;
    make_baseline(run);
    const std::string prometheus = run.directory.path + "/vantrel.prom";
    const ProgramRun failed
        = check(run, {"--check", run.baseline(), "--json", "--prometheus", prometheus}, "0.5", "latency");
    EXPECT_EQ(failed.exit_status, 2);
    EXPECT_EQ(failed.err, "vantrel-record: could not check: stand-in-latency ended with exit status 3\n");
    const nlohmann::json json = nlohmann::json::parse(failed.out);
    EXPECT_EQ(json["verdict"], "not checked");
    EXPECT_EQ(json["reason"], "stand-in-latency ended with exit status 3");
    // The one-core figures measured before it are shown, judged by nothing.
    ASSERT_FALSE(json["figures"].empty());
    EXPECT_EQ(json["figures"][0]["name"], "l1d read");
    EXPECT_TRUE(json["figures"][0]["threshold"].is_null());
    EXPECT_NE(read_file(prometheus).find("\nvantrel_check_verdict 2\n"), std::string::npos);
}

TEST(Check, RefusesBeforeMeasuringAnything)
{
    const CheckRun run;
    make_baseline(run);
    const std::string other = run.directory.path + "/other";
    write_file(other,
               "vantrel baseline 2\nentry: other\ncpu model: A CPU of another kind\n"
               "memory read: 10 GB/s, threshold 9 GB/s, 3 hosts\n");
    const std::string broken = run.directory.path + "/broken";
    write_file(broken, "vantrel baseline 2\nentry: b\ncpu model: M\nmemory read: fast\n");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--check", other}, "vantrel-record: could not check: no entry of the baseline is this machine's hardware ("},
        {{"--check", other, "--entry", "xeon"},
         "vantrel-record: could not check: the baseline has no entry \"xeon\" (it has other)\n"},
        {{"--check", broken},
         "vantrel-record: could not check: " + broken + ": line 4: cannot read the value of \"memory read\"\n"},
        {{"--check", run.directory.path + "/none"},
         "vantrel-record: could not check: " + run.directory.path + "/none: No such file or directory\n"},
        {{"--check", run.baseline(), "--cpu", "100000"}, "vantrel-record: "},
        {{"--check-figures", run.directory.path + "/figures"},
         "vantrel-record: " + run.directory.path + "/figures exists; --force replaces it\n"},
        {{"--check", run.baseline(), "--json", "--check-figures", "f"},
         "vantrel-record: give either --check BASELINE or --check-figures FILE\n"},
    };
    for (const auto& [arguments, err] : cases) {
        const ProgramRun refused = check(run, arguments);
        EXPECT_EQ(refused.exit_status, 2) << err;
        EXPECT_EQ(refused.err.substr(0, err.size()), err);
        EXPECT_EQ(refused.out, "") << err;
        EXPECT_EQ(read_file(run.log()), "") << "nothing measured: " << err;
        EXPECT_EQ(file_names(run.directory.path).size(), 4U) << "nothing written: " << err;
    }
    // Named, an entry of other hardware is what the node is compared with.
    const ProgramRun named = check(run, {"--check", other, "--entry", "other"});
    EXPECT_EQ(named.exit_status, 0) << named.err;
    EXPECT_EQ(named.err, "vantrel-record: healthy: 1 figure within the thresholds of baseline entry \"other\"\n");
}

TEST(Check, SavesFiguresForASurvey)
{
    const CheckRun run;
    const std::string figures = run.directory.path + "/figures";
    ASSERT_EQ(check(run, {"--check-figures", figures}).exit_status, 0);
    const Result<FigureSample> first = read_figures_file(read_file(figures));
    ASSERT_TRUE(first.value) << first.failure.message;
    EXPECT_EQ(first.value->figures.at(CheckFigure::memory_latency), 100);
    EXPECT_EQ(first.value->figures.at(CheckFigure::all_core_memory_read), 200);
    EXPECT_FALSE(first.value->hardware.cpu_model.empty());

    const ProgramRun replaced = check(run, {"--check-figures", figures, "--force"}, "0.5");
    EXPECT_EQ(replaced.exit_status, 0) << replaced.err;
    EXPECT_EQ(read_figures_file(read_file(figures)).value->figures.at(CheckFigure::memory_latency), 200);
    EXPECT_EQ(file_names(run.directory.path), (std::vector<std::string>{"figures", "stand-in.log"}));

    // Figures measured beside other work are saved, and said to be so.
    std::remove(run.log().c_str());
    const ProgramRun busy = check(run, {"--check-figures", figures, "--force"}, "1", "", "", "quiet busy");
    EXPECT_EQ(busy.exit_status, 0) << busy.err;
    EXPECT_TRUE(has_line_starting(busy.err, "vantrel-record: warning: other work kept ")) << busy.err;
    EXPECT_NE(busy.err.find(" CPUs busy beside the latency run, so its figures may be low for a baseline: measure "
                            "the node idle\n"),
              std::string::npos)
        << busy.err;
    EXPECT_EQ(busy.err.find("beside the one-core bandwidth run"), std::string::npos) << busy.err;
    EXPECT_TRUE(has_line_starting(busy.err, "vantrel-record: saved the check's ")) << busy.err;
}

} // namespace
