// The check's verdict: each figure against its threshold, either way round;
// its messages, JSON read back and Prometheus text.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "format/check_result.h"

namespace {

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
    const std::tuple<CheckFigure, double, FigureBaseline, bool> cases[] = {
        {CheckFigure::memory_read, 8.49, bandwidth, true}, {CheckFigure::memory_read, 8.5, bandwidth, false},
        {CheckFigure::memory_read, 20, bandwidth, false},  {CheckFigure::memory_latency, 99.01, latency, true},
        {CheckFigure::memory_latency, 99, latency, false}, {CheckFigure::memory_latency, 40, latency, false},
    };
    for (const auto& [figure, measured, baseline, slow] : cases) {
        EXPECT_EQ(figure_is_slow(figure, measured, baseline), slow) << measured;
    }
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
        EXPECT_TRUE(check.measured && check.baseline);
    }
    EXPECT_EQ(check_messages(outcome),
              std::vector<std::string>{"healthy: 4 figures within the thresholds of baseline entry \"xeon\""});
}

TEST(CheckResult, ASlowFigureNamesItselfAndExitsOne)
{
    std::map<CheckFigure, double> measured = healthy_figures();
    measured[CheckFigure::memory_read] = 5.9;
    const CheckOutcome outcome = check_against("node17", entry(), measured);
    EXPECT_EQ(outcome.verdict, Verdict::slow);
    EXPECT_EQ(verdict_exit_status(outcome.verdict), 1);
    EXPECT_EQ(check_messages(outcome),
              std::vector<std::string>{"slow: memory read 41% below its baseline: 5.900 GB/s measured, median "
                                       "10.00 GB/s, threshold 8.500 GB/s"});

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
    measured.erase(CheckFigure::memory_latency);
    measured.erase(CheckFigure::all_core_memory_read);
    measured[CheckFigure::memory_read] = 1; // slow, but the check is not whole
    const CheckOutcome partial = check_against("node17", entry(), measured);
    EXPECT_EQ(partial.verdict, Verdict::not_checked);
    EXPECT_EQ(verdict_exit_status(partial.verdict), 2);
    EXPECT_EQ(check_messages(partial),
              std::vector<std::string>{"could not check: the baseline entry \"xeon\" has memory latency, all-core "
                                       "memory read, which this check did not measure"});

    // A figure the entry lacks is shown and decides nothing.
    measured = {{CheckFigure::l2_read, 1}};
    const CheckOutcome disjoint = check_against("node17", BaselineEntry{"l1", {}, {{CheckFigure::l1d_read, {}}}},
                                                {{CheckFigure::l1d_read, 300}, {CheckFigure::l2_read, 1}});
    EXPECT_EQ(disjoint.verdict, Verdict::healthy);
    EXPECT_FALSE(disjoint.figures[1].baseline);

    const CheckOutcome none = check_against("node17", BaselineEntry{"empty", {}, {}}, measured);
    EXPECT_EQ(none.verdict, Verdict::not_checked);
    EXPECT_EQ(none.reason, "the baseline entry \"empty\" has none of the figures this check measured");

    const CheckOutcome failed = check_not_made("node17", "vantrel-latency ended with status 2", measured);
    EXPECT_EQ(failed.verdict, Verdict::not_checked);
    EXPECT_EQ(failed.figures, (std::vector<FigureCheck>{{CheckFigure::l2_read, 1, std::nullopt, false}}));
    EXPECT_EQ(check_messages(failed), std::vector<std::string>{"could not check: vantrel-latency ended with status 2"});
}

TEST(CheckResult, ShowsFiguresToFourDigits)
{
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
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
    const nlohmann::json json = nlohmann::json::parse(text);
    EXPECT_EQ(json["format"], "vantrel check");
    EXPECT_EQ(json["version"], check_json_version);
    EXPECT_EQ(json["host"], "node17");
    EXPECT_EQ(json["verdict"], "slow");
    EXPECT_EQ(json["exit_status"], 1);
    EXPECT_TRUE(json["reason"].is_null());
    EXPECT_EQ(json["baseline_entry"], "xeon");
    ASSERT_EQ(json["figures"].size(), 5U);
    const nlohmann::json& memory = json["figures"][2];
    EXPECT_EQ(memory["name"], "memory read");
    EXPECT_EQ(memory["unit"], "GB/s");
    EXPECT_EQ(memory["worse_when"], "lower");
    EXPECT_EQ(memory["measured"], 5.9);
    EXPECT_EQ(memory["median"], 10);
    EXPECT_EQ(memory["threshold"], 8.5);
    EXPECT_EQ(memory["hosts"], 12);
    EXPECT_DOUBLE_EQ(memory["percent_worse"].get<double>(), 41);
    EXPECT_EQ(memory["slow"], true);
    const nlohmann::json& l2 = json["figures"][1];
    EXPECT_EQ(l2["name"], "l2 read");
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
    EXPECT_EQ(json["host"], "node\\377");
    EXPECT_TRUE(json["figures"].empty());
    EXPECT_TRUE(nlohmann::json::parse(check_json(check_not_made("", "x", {})))["host"].is_null());
}

TEST(CheckResult, PrometheusGaugesInBaseUnits)
{
    BaselineEntry small{"small", {}, {}};
    small.figures[CheckFigure::memory_read] = {10, 8.5, 2};
    small.figures[CheckFigure::memory_latency] = {90, 99, 2};
    const CheckOutcome outcome = check_against("node17", small,
                                               {{CheckFigure::memory_read, 9.75},
                                                {CheckFigure::memory_latency, 91},
                                                {CheckFigure::all_core_memory_write, 40}});
    EXPECT_EQ(check_prometheus_text(outcome),
              "# HELP vantrel_check_verdict The node's memory check: 0 healthy, 1 some figure worse than its "
              "baseline's threshold, 2 could not check.\n"
              "# TYPE vantrel_check_verdict gauge\n"
              "vantrel_check_verdict 0\n"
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
    EXPECT_NE(failed.find("\nvantrel_check_verdict 2\n"), std::string::npos);
}

} // namespace
