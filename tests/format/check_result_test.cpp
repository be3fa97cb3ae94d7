// The check's verdict: each figure against its threshold, either way round;
// its messages, JSON read back and Prometheus text.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "format/check_result.h"

namespace {

// The baseline that most tests here check against. Each figure's three numbers are its median, its
// threshold and the number of hosts behind them, as the JSON test reads them back. A bandwidth's
// threshold lies below its median (8.5 under 10), since lower is worse, and the latency's lies
// above it (99 over 90). The expected percentages and messages further down are worked out from
// these numbers, so a change here means changing them too.
BaselineEntry entry()
{
    BaselineEntry entry;
    entry.name = "xeon";
    entry.hardware.cpu_model = "Intel(R) Xeon(R) Gold 6338 CPU @ 2.00GHz";
    entry.figures[CheckFigure::l1d_read] = {380, 342, 12};
    entry.figures[CheckFigure::memory_read] = {10, 8.5, 12};
    entry.figures[CheckFigure::memory_latency] = {90, 99, 12};
    entry.figures[CheckFigure::all_core_memory_read] = {150, 120, 12};
    return entry;
}

// One measurement for each figure of entry(), a little worse than its median yet inside its
// threshold: memory read 9.9 against 8.5, latency 91.5 against 99. It returns a fresh map, so a
// test can overwrite or erase a figure without touching another test.
std::map<CheckFigure, double> healthy_figures()
{
    return {{CheckFigure::l1d_read, 379.5},
            {CheckFigure::memory_read, 9.9},
            {CheckFigure::memory_latency, 91.5},
            {CheckFigure::all_core_memory_read, 148}};
}

TEST(CheckResult, AFigureIsSlowOnlyBeyondItsThreshold)
{
    const FigureBaseline bandwidth{10, 8.5, 3};
    const FigureBaseline latency{90, 99, 3};
    // Each figure is tried just past its threshold, exactly on it and far on the better side. The
    // comparison is strict: 8.49 GB/s is slow and 8.5 is not, 99.01 ns is slow and 99 is not. A
    // very good value, such as 20 GB/s or 40 ns, must not count as a deviation.
    const std::tuple<CheckFigure, double, FigureBaseline, bool> cases[] = {
        {CheckFigure::memory_read, 8.49, bandwidth, true}, {CheckFigure::memory_read, 8.5, bandwidth, false},
        {CheckFigure::memory_read, 20, bandwidth, false},  {CheckFigure::memory_latency, 99.01, latency, true},
        {CheckFigure::memory_latency, 99, latency, false}, {CheckFigure::memory_latency, 40, latency, false},
    };
    for (const auto& [figure, measured, baseline, slow] : cases) {
        EXPECT_EQ(figure_is_slow(figure, measured, baseline), slow) << measured;
    }
    // The percentage is taken from the median, not the threshold, and its sign follows the
    // figure's worse direction. (10 - 5.9) / 10 gives 41, and (117 - 90) / 90 gives 30. A latency
    // of 81 is better than 90 and so comes out as -10.
    EXPECT_DOUBLE_EQ(percent_worse(CheckFigure::memory_read, 5.9, 10), 41);
    EXPECT_DOUBLE_EQ(percent_worse(CheckFigure::memory_latency, 117, 90), 30);
    EXPECT_DOUBLE_EQ(percent_worse(CheckFigure::memory_latency, 81, 90), -10);
}

TEST(CheckResult, AHealthyNodeExitsZero)
{
    const CheckOutcome outcome = check_against("node17", entry(), healthy_figures());
    EXPECT_EQ(outcome.verdict, Verdict::healthy);
    EXPECT_EQ(verdict_exit_status(outcome.verdict), 0);
    ASSERT_EQ(outcome.figures.size(), 4U);
    for (const FigureCheck& check : outcome.figures) {
        EXPECT_FALSE(check.slow) << figure_facts(check.figure).name;
        // Entry and measurement cover the same four figures, so both sides must be present in each
        // check.
        EXPECT_TRUE(check.measured && check.baseline);
    }
    EXPECT_EQ(check_messages(outcome),
              std::vector<std::string>{"healthy: 4 figures within the thresholds of baseline entry \"xeon\""});
}

TEST(CheckResult, ASlowFigureNamesItselfAndExitsOne)
{
    std::map<CheckFigure, double> measured = healthy_figures();
    // 5.9 is under the threshold of 8.5 and 41% under the median of 10. The other three figures
    // stay healthy and add no message of their own.
    measured[CheckFigure::memory_read] = 5.9;
    const CheckOutcome outcome = check_against("node17", entry(), measured);
    EXPECT_EQ(outcome.verdict, Verdict::slow);
    EXPECT_EQ(verdict_exit_status(outcome.verdict), 1);
    EXPECT_EQ(check_messages(outcome),
              std::vector<std::string>{"slow: memory read 41% below its baseline: 5.900 GB/s measured, median "
                                       "10.00 GB/s, threshold 8.500 GB/s"});

    // The slow memory read of 5.9 is still in the map, so with these two there are three slow
    // figures and three messages. 117 ns is over the threshold of 99, and 75 GB/s is under 120.
    // Latency comes second because the messages follow the order of the figures, not how bad each
    // one is.
    measured[CheckFigure::memory_latency] = 117;
    measured[CheckFigure::all_core_memory_read] = 75;
    const CheckOutcome worse = check_against("node17", entry(), measured);
    EXPECT_EQ(check_messages(worse).size(), 3U);
    EXPECT_EQ(check_messages(worse)[1],
              "slow: memory latency 30% above its baseline: 117.0 ns measured, median "
              "90.00 ns, threshold 99.00 ns");
}

TEST(CheckResult, CannotCheckWithoutEveryFigureOfTheEntry)
{
    std::map<CheckFigure, double> measured = healthy_figures();
    // Two figures that the entry has are taken away, so the reason has to list both, in figure
    // order and separated by a comma.
    measured.erase(CheckFigure::memory_latency);
    measured.erase(CheckFigure::all_core_memory_read);
    measured[CheckFigure::memory_read] = 1; // slow, but the check is not whole
    const CheckOutcome partial = check_against("node17", entry(), measured);
    // A missing figure outranks a slow one: memory read at 1 is far below 8.5, yet the verdict is
    // not slow, and the messages do not mention it.
    EXPECT_EQ(partial.verdict, Verdict::not_checked);
    EXPECT_EQ(verdict_exit_status(partial.verdict), 2);
    EXPECT_EQ(check_messages(partial),
              std::vector<std::string>{"could not check: the baseline entry \"xeon\" has memory latency, all-core "
                                       "memory read, which this check did not measure"});

    // A figure the entry lacks is shown and decides nothing.
    measured = {{CheckFigure::l2_read, 1}};
    // The entry knows l1d read alone, and its baseline is left at the defaults. L2 read is
    // measured but has no counterpart in the entry, so it must neither make the node slow nor stop
    // the check from being made.
    const CheckOutcome disjoint = check_against("node17", BaselineEntry{"l1", {}, {{CheckFigure::l1d_read, {}}}},
                                                {{CheckFigure::l1d_read, 300}, {CheckFigure::l2_read, 1}});
    EXPECT_EQ(disjoint.verdict, Verdict::healthy);
    // L2 read sorts after l1d read, so it is the second figure. Its absent baseline is what marks
    // it as shown but not compared.
    EXPECT_FALSE(disjoint.figures[1].baseline);

    // Here measured holds just l2 read and the entry holds nothing, so there is no figure to
    // compare. That must not pass as healthy merely because nothing was slow.
    const CheckOutcome none = check_against("node17", BaselineEntry{"empty", {}, {}}, measured);
    EXPECT_EQ(none.verdict, Verdict::not_checked);
    EXPECT_EQ(none.reason, "the baseline entry \"empty\" has none of the figures this check measured");

    const CheckOutcome failed = check_not_made("node17", "vantrel-latency ended with status 2", measured);
    EXPECT_EQ(failed.verdict, Verdict::not_checked);
    // What was measured before the failure is kept, with no baseline and not marked slow, while
    // the reason passed in becomes the text after "could not check:".
    EXPECT_EQ(failed.figures, (std::vector<FigureCheck>{{CheckFigure::l2_read, 1, std::nullopt, false}}));
    EXPECT_EQ(check_messages(failed), std::vector<std::string>{"could not check: vantrel-latency ended with status 2"});
}

TEST(CheckResult, ShowsFiguresToFourDigits)
{
    // Four significant digits, with trailing zeros kept: 10 becomes 10.00 and 0.5 becomes 0.5000.
    // Digits before the decimal point are not rounded away, so 12345.4 shows as 12345 and not as
    // 12350.
    const std::tuple<CheckFigure, double, const char*> cases[] = {
        {CheckFigure::l1d_read, 379.456, "379.5 GB/s"},
        {CheckFigure::memory_read, 10, "10.00 GB/s"},
        {CheckFigure::memory_latency, 0.5, "0.5000 ns"},
        {CheckFigure::all_core_memory_read, 1234.6, "1235 GB/s"},
        {CheckFigure::all_core_memory_write, 12345.4, "12345 GB/s"},
    };
    for (const auto& [figure, value, text] : cases) {
        EXPECT_EQ(figure_value_text(figure, value), text);
    }
}

TEST(CheckResult, JsonReadsBackWithEveryFigure)
{
    std::map<CheckFigure, double> measured = healthy_figures();
    measured[CheckFigure::memory_read] = 5.9;
    measured[CheckFigure::l2_read] = 200; // not in the entry
    const std::string text = check_json(check_against("node17", entry(), measured));
    // The first newline has to be the last character, which proves both that the text ends in one
    // and that there is none inside it.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
    const nlohmann::json json = nlohmann::json::parse(text);
    EXPECT_EQ(json["format"], "vantrel check");
    EXPECT_EQ(json["version"], check_json_version);
    EXPECT_EQ(json["host"], "node17");
    EXPECT_EQ(json["verdict"], "slow");
    EXPECT_EQ(json["exit_status"], 1);
    EXPECT_EQ(json["cause"], "slow");
    // The JSON reason is the short form, without the measured value, median and threshold that
    // check_messages() appends.
    EXPECT_EQ(json["reason"], "memory read 41% below its baseline");
    EXPECT_EQ(json["baseline_entry"], "xeon");
    EXPECT_EQ(json["busy_other_work_cpus"], busy_other_work_cpus);
    // The outcome did not pass through judged_by_runs(), so it has no runs, and the JSON gives an
    // empty array rather than null.
    EXPECT_TRUE(json["runs"].is_array() && json["runs"].empty());
    // The four figures of the entry plus l2 read. This is an ASSERT because the lines below index
    // into the array, and reading past the end of a const JSON array is undefined. In figure order
    // l1d read is 0, l2 read 1, memory read 2, latency 3 and the all-core read 4.
    ASSERT_EQ(json["figures"].size(), 5U);
    const nlohmann::json& memory = json["figures"][2];
    EXPECT_EQ(memory["name"], "memory read");
    EXPECT_EQ(memory["unit"], "GB/s");
    EXPECT_EQ(memory["worse_when"], "lower");
    // Compared exactly, since the number has to survive being written and parsed. The percentage
    // below is the result of arithmetic, so it gets a tolerance instead.
    EXPECT_EQ(memory["measured"], 5.9);
    EXPECT_EQ(memory["median"], 10);
    EXPECT_EQ(memory["threshold"], 8.5);
    EXPECT_EQ(memory["hosts"], 12);
    EXPECT_DOUBLE_EQ(memory["percent_worse"].get<double>(), 41);
    EXPECT_EQ(memory["slow"], true);
    // With no runs known, a slow figure counts as judged.
    EXPECT_EQ(memory["judged"], true);
    const nlohmann::json& l2 = json["figures"][1];
    EXPECT_EQ(l2["name"], "l2 read");
    // A figure without a baseline has nulls here, not zeros, so a reader cannot take a missing
    // median for a measured 0. Its slow flag is still a plain false.
    EXPECT_TRUE(l2["median"].is_null() && l2["threshold"].is_null() && l2["hosts"].is_null());
    EXPECT_TRUE(l2["percent_worse"].is_null());
    EXPECT_EQ(l2["slow"], false);
    EXPECT_EQ(json["figures"][3]["worse_when"], "higher");
}

TEST(CheckResult, JsonOfACheckNotMadeHasItsReasonAndNoEntry)
{
    // A host name that is not UTF-8 is escaped, never a reason to fail.
    const nlohmann::json json = nlohmann::json::parse(check_json(check_not_made("node\xff", "no entry matches", {})));
    EXPECT_EQ(json["verdict"], "not checked");
    EXPECT_EQ(json["exit_status"], 2);
    EXPECT_EQ(json["reason"], "no entry matches");
    EXPECT_TRUE(json["baseline_entry"].is_null());
    // The byte 0xff is 377 in octal, and the escape is a backslash followed by those three digits.
    // The doubled backslash is C++ quoting; the parsed string holds one.
    EXPECT_EQ(json["host"], "node\\377");
    EXPECT_TRUE(json["figures"].empty());
    // An empty host name is written as null, not as an empty string.
    EXPECT_TRUE(nlohmann::json::parse(check_json(check_not_made("", "x", {})))["host"].is_null());
}

TEST(CheckResult, PrometheusGaugesInBaseUnits)
{
    // Two figures have baselines, and the all-core write measured below has none, so its gauge
    // must show a measured line without median or threshold.
    BaselineEntry small{"small", {}, {}};
    small.figures[CheckFigure::memory_read] = {10, 8.5, 2};
    small.figures[CheckFigure::memory_latency] = {90, 99, 2};
    const CheckOutcome outcome = check_against("node17", small,
                                               {{CheckFigure::memory_read, 9.75},
                                                {CheckFigure::memory_latency, 91},
                                                {CheckFigure::all_core_memory_write, 40}});
    // The whole text is compared, so wording, order and number format are all fixed here. GB/s are
    // multiplied by 1e9 (9.75 becomes 9.75e+09) and nanoseconds by 1e-9 (91 becomes 9.1e-08). The
    // outcome has no runs yet, so no gauges for other work or stolen time may appear.
    EXPECT_EQ(check_prometheus_text(outcome),
              "# HELP vantrel_check_verdict The node's memory check: 0 healthy, 1 some figure worse than its "
              "baseline's threshold, 2 could not check.\n"
              "# TYPE vantrel_check_verdict gauge\n"
              "vantrel_check_verdict 0\n"
              "# HELP vantrel_check_verdict_cause What decided the verdict: within thresholds, slow, beside other "
              "work (every slow figure measured beside other work) or could not check.\n"
              "# TYPE vantrel_check_verdict_cause gauge\n"
              "vantrel_check_verdict_cause{cause=\"within thresholds\"} 1\n"
              "# HELP vantrel_check_memory_read_bytes_per_second One core's read bandwidth from main memory: as "
              "measured, the baseline's median and its threshold.\n"
              "# TYPE vantrel_check_memory_read_bytes_per_second gauge\n"
              "vantrel_check_memory_read_bytes_per_second{value=\"measured\"} 9.75e+09\n"
              "vantrel_check_memory_read_bytes_per_second{value=\"median\"} 1e+10\n"
              "vantrel_check_memory_read_bytes_per_second{value=\"threshold\"} 8.5e+09\n"
              "# HELP vantrel_check_memory_latency_seconds The time one load waits for main memory: as measured, "
              "the baseline's median and its threshold.\n"
              "# TYPE vantrel_check_memory_latency_seconds gauge\n"
              "vantrel_check_memory_latency_seconds{value=\"measured\"} 9.1e-08\n"
              "vantrel_check_memory_latency_seconds{value=\"median\"} 9e-08\n"
              "vantrel_check_memory_latency_seconds{value=\"threshold\"} 9.9e-08\n"
              "# HELP vantrel_check_all_core_memory_write_bytes_per_second Every core's write bandwidth to main "
              "memory together: as measured, the baseline's median and its threshold.\n"
              "# TYPE vantrel_check_all_core_memory_write_bytes_per_second gauge\n"
              "vantrel_check_all_core_memory_write_bytes_per_second{value=\"measured\"} 4e+10\n");
    // A check not made still says so, with what it measured.
    const std::string failed = check_prometheus_text(check_not_made("n", "why", {}));
    // The newlines on both sides tie the match to a whole line, so neither a HELP line nor a
    // longer value can satisfy it.
    EXPECT_NE(failed.find("\nvantrel_check_verdict 2\n"), std::string::npos);
    EXPECT_NE(failed.find("\nvantrel_check_verdict_cause{cause=\"could not check\"} 1\n"), std::string::npos);

    // The other work beside each run that saw it, in CPUs, labelled with
    // the run; a run that could not see it has no line.
    const CheckOutcome watched = judged_by_runs(
        outcome,
        {{"latency", 1, {CheckFigure::memory_latency}, 2, 13.25, 0.5, ""},
         {"latency", 2, {CheckFigure::memory_latency}, 2, std::nullopt, std::nullopt, "cpu 3's times went backwards"}});
    const std::string gauges = check_prometheus_text(watched);
    EXPECT_NE(gauges.find("# HELP vantrel_check_other_work_cpus Other work's busy time on every CPU beside each run "
                          "of the check, in CPUs' worth.\n"
                          "# TYPE vantrel_check_other_work_cpus gauge\n"
                          "vantrel_check_other_work_cpus{run=\"latency\",measurement=\"1\"} 13.25\n"
                          "# HELP vantrel_check_steal_cpus The time stolen from every CPU beside each run of the "
                          "check, in CPUs' worth.\n"
                          "# TYPE vantrel_check_steal_cpus gauge\n"
                          "vantrel_check_steal_cpus{run=\"latency\",measurement=\"1\"} 0.5\n"),
              std::string::npos)
        << gauges;
    // The second run has no value for other work. It must be left out altogether, because a 0
    // would claim that the run was seen to be alone.
    EXPECT_EQ(gauges.find("measurement=\"2\""), std::string::npos) << gauges;
}

// The runs of one check of entry(): one core's l1d and memory reads, the
// latency, every core's read; each with the other work beside it and the
// stolen time, or nothing when it could not be seen.
std::vector<RunSeen> runs_beside(std::optional<double> one_core, std::optional<double> latency = 0.0,
                                 std::optional<double> all_core = 0.0, double steal = 0)
{
    // Builds a first measurement of a run. Other work, stolen time and the reason for not seeing
    // them go together: a run that was seen has both numbers and an empty reason, and one that was
    // not has neither number but says why.
    const auto seen = [&](const char* name, std::vector<CheckFigure> figures, std::optional<double> other) {
        return RunSeen{name,
                       1,
                       std::move(figures),
                       3,
                       other,
                       other ? std::optional(steal) : std::nullopt,
                       other ? "" : "cpu 3's times went backwards"};
    };
    // The one-core run covers two figures, so its other work bears on both l1d read and memory
    // read. The latency and all-core runs default to 0.0, which is seen and quiet, unlike nullopt,
    // which is not seen.
    return {seen("one-core bandwidth", {CheckFigure::l1d_read, CheckFigure::memory_read}, one_core),
            seen("latency", {CheckFigure::memory_latency}, latency),
            seen("all-core bandwidth", {CheckFigure::all_core_memory_read}, all_core)};
}

// Each case goes through check_against() first, which compares with the thresholds, and then
// judged_by_runs(), which decides whether a slow figure may count, given what ran beside it.
TEST(CheckResult, JudgesOnlyFiguresMeasuredQuietly)
{
    const std::string memory_slow
        = "slow: memory read 41% below its baseline: 5.900 GB/s measured, median 10.00 GB/s, threshold 8.500 GB/s";
    const std::string memory_figures = "5.900 GB/s measured, median 10.00 GB/s, threshold 8.500 GB/s";
    // The one-core run measured twice with other work both times, 13 CPUs and then 9.5. No quiet
    // run covers memory read, so it is not judged, and the message names the lower number.
    std::vector<RunSeen> twice_busy = runs_beside(13);
    twice_busy.push_back({"one-core bandwidth", 2, {CheckFigure::l1d_read, CheckFigure::memory_read}, 3, 9.5, 0, ""});
    // Busy at first, then measured again with 0.1 CPUs beside it. One quiet run that covers the
    // figure is enough for it to be judged, despite the earlier 13.
    std::vector<RunSeen> quiet_again = runs_beside(13);
    quiet_again.push_back({"one-core bandwidth", 2, {CheckFigure::l1d_read, CheckFigure::memory_read}, 3, 0.1, 0, ""});
    struct Case {
        const char* what;
        std::map<CheckFigure, double> slow_figures; // over the healthy ones
        std::vector<RunSeen> runs;
        Verdict verdict;
        std::string_view cause;
        std::vector<std::string> messages;
    };
    // Other work can only excuse a slow figure; it does not spoil a healthy one, as the case with
    // 14 CPUs beside each run shows. Exactly busy_other_work_cpus still counts as quiet. Stolen
    // time counts too: 0.4 CPUs stolen leaves the figure unjudged and is named in the message. One
    // slow figure that is judged makes the node slow even if another is not: latency at 117 ran
    // quietly while memory read had 2 CPUs beside it. Messages round CPUs to one decimal, 13.84 to
    // 13.8.
    const Case cases[] = {
        {"slow, quietly", {{CheckFigure::memory_read, 5.9}}, runs_beside(0.1), Verdict::slow, "slow", {memory_slow}},
        {"slow beside other work",
         {{CheckFigure::memory_read, 5.9}},
         runs_beside(13.84),
         Verdict::not_checked,
         "beside other work",
         {"slow but not judged: memory read 41% below its baseline while other work kept 13.8 CPUs busy: "
              + memory_figures,
          "could not check: memory read 41% below its baseline while other work kept 13.8 CPUs busy: not judged"}},
        {"healthy beside other work",
         {},
         runs_beside(14, 14, 14),
         Verdict::healthy,
         "within thresholds",
         {"healthy: 4 figures within the thresholds of baseline entry \"xeon\""}},
        {"slow beside stolen time",
         {{CheckFigure::memory_read, 5.9}},
         runs_beside(0.2, 0, 0, 0.4),
         Verdict::not_checked,
         "beside other work",
         {"slow but not judged: memory read 41% below its baseline while other work kept 0.2 CPUs busy and 0.4 "
          "CPUs' time was stolen: "
              + memory_figures,
          "could not check: memory read 41% below its baseline while other work kept 0.2 CPUs busy and 0.4 CPUs' "
          "time was stolen: not judged"}},
        {"other work at the threshold is quiet",
         {{CheckFigure::memory_read, 5.9}},
         runs_beside(busy_other_work_cpus),
         Verdict::slow,
         "slow",
         {memory_slow}},
        {"busy, then quiet when measured again",
         {{CheckFigure::memory_read, 5.9}},
         quiet_again,
         Verdict::slow,
         "slow",
         {memory_slow}},
        {"busy both times: the quieter named",
         {{CheckFigure::memory_read, 5.9}},
         twice_busy,
         Verdict::not_checked,
         "beside other work",
         {"slow but not judged: memory read 41% below its baseline while other work kept 9.5 CPUs busy: "
              + memory_figures,
          "could not check: memory read 41% below its baseline while other work kept 9.5 CPUs busy: not judged"}},
        {"one judged figure makes the node slow",
         {{CheckFigure::memory_read, 5.9}, {CheckFigure::memory_latency, 117}},
         runs_beside(2),
         Verdict::slow,
         "slow",
         {"slow but not judged: memory read 41% below its baseline while other work kept 2.0 CPUs busy: "
              + memory_figures,
          "slow: memory latency 30% above its baseline: 117.0 ns measured, median 90.00 ns, threshold 99.00 ns"}},
        {"other work not seen: judged",
         {{CheckFigure::memory_read, 5.9}},
         runs_beside(std::nullopt),
         Verdict::slow,
         "slow",
         {"could not see the other work beside the one-core bandwidth run: cpu 3's times went backwards; its "
          "figures are judged as if it ran alone",
          memory_slow}},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        std::map<CheckFigure, double> measured = healthy_figures();
        // Overwrites the healthy values, so a case lists just the figures it makes slow and an
        // empty map means a healthy node.
        for (const auto& [figure, value] : one.slow_figures) {
            measured[figure] = value;
        }
        const CheckOutcome outcome = judged_by_runs(check_against("node17", entry(), measured), one.runs);
        EXPECT_EQ(outcome.verdict, one.verdict);
        EXPECT_EQ(verdict_cause(outcome), one.cause);
        EXPECT_EQ(check_messages(outcome), one.messages);
        // The outcome keeps the runs it was judged by, unchanged and in the order given, including
        // those that were busy or not seen.
        EXPECT_EQ(outcome.runs, one.runs);
    }

    // A check not whole says so, whatever the other work beside its slow figures.
    std::map<CheckFigure, double> partial = healthy_figures();
    partial.erase(CheckFigure::memory_latency);
    partial[CheckFigure::memory_read] = 5.9;
    // Memory read is slow beside 13 busy CPUs, which alone would give the cause "beside other
    // work". The missing latency takes precedence, so judged_by_runs() must leave that verdict and
    // its reason as they were, and no "slow but not judged" message appears.
    const CheckOutcome not_whole = judged_by_runs(check_against("node17", entry(), partial), runs_beside(13));
    EXPECT_EQ(verdict_cause(not_whole), "could not check");
    EXPECT_EQ(check_messages(not_whole),
              std::vector<std::string>{"could not check: the baseline entry \"xeon\" has memory latency, which this "
                                       "check did not measure"});
}

} // namespace
