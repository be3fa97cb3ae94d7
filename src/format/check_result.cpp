// The check's verdict from its figures and the baseline entry, and the
// texts it is given as: messages, JSON through nlohmann, Prometheus gauges.
#include "format/check_result.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include <nlohmann/json.hpp>

#include "format/json_document.h"
#include "support/text.h"

namespace {

constexpr double percent = 100;
// Figures of a thousand or more are shown as whole numbers, the others to
// this many significant digits.
constexpr double whole_figure_from = 1000;
constexpr int significant_digits = 4;

// The base units Prometheus wants: bytes a second and seconds.
constexpr double bytes_per_gigabyte = 1e9;
constexpr double nanoseconds_per_second = 1e9;
constexpr const char* metric_prefix = "vantrel_check_";

// The shortest decimal text that reads back as the same double.
std::string number_text(double value)
{
    std::array<char, 64> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() ? std::string(digits.data(), end) : std::string("NaN");
}

// "all-core memory read" gives "vantrel_check_all_core_memory_read_bytes_per_second".
std::string metric_name(CheckFigure figure)
{
    std::string name(metric_prefix);
    for (const char c : figure_facts(figure).name) {
        name += c == ' ' || c == '-' ? '_' : c;
    }
    return name.append(figure_facts(figure).higher_is_slower ? "_seconds" : "_bytes_per_second");
}

double in_base_unit(CheckFigure figure, double value)
{
    // A division by 10^9 gives the nearest double to 91 ns in seconds; a
    // multiplication by 10^-9, which has no exact double, need not.
    return figure_facts(figure).higher_is_slower ? value / nanoseconds_per_second : value * bytes_per_gigabyte;
}

// "one core's", "every core's": what a figure's gauge measures, for its HELP line.
std::string metric_help(CheckFigure figure)
{
    switch (figure) {
    case CheckFigure::l1d_read: return "One core's read bandwidth in its L1 data cache";
    case CheckFigure::l2_read: return "One core's read bandwidth in its L2 cache";
    case CheckFigure::l3_read: return "One core's read bandwidth in its L3 cache";
    case CheckFigure::memory_read: return "One core's read bandwidth from main memory";
    case CheckFigure::memory_latency: return "The time one load waits for main memory";
    case CheckFigure::all_core_memory_read: return "Every core's read bandwidth from main memory together";
    case CheckFigure::all_core_memory_write: return "Every core's write bandwidth to main memory together";
    }
    return "";
}

nlohmann::ordered_json number_or_null(const std::optional<double>& value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json text_or_null(const std::string& text)
{
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

} // namespace

int verdict_exit_status(Verdict verdict)
{
    switch (verdict) {
    case Verdict::healthy: return healthy_exit_status;
    case Verdict::slow: return slow_exit_status;
    case Verdict::not_checked: return not_checked_exit_status;
    }
    return not_checked_exit_status;
}

std::string_view verdict_name(Verdict verdict)
{
    switch (verdict) {
    case Verdict::healthy: return "healthy";
    case Verdict::slow: return "slow";
    case Verdict::not_checked: return "not checked";
    }
    return "not checked";
}

bool figure_is_slow(CheckFigure figure, double measured, const FigureBaseline& baseline)
{
    return figure_facts(figure).higher_is_slower ? measured > baseline.threshold : measured < baseline.threshold;
}

double percent_worse(CheckFigure figure, double measured, double median)
{
    const double worse_by = figure_facts(figure).higher_is_slower ? measured - median : median - measured;
    return worse_by / median * percent;
}

CheckOutcome check_against(const std::string& host, const BaselineEntry& entry,
                           const std::map<CheckFigure, double>& measured)
{
    CheckOutcome outcome;
    outcome.host = host;
    outcome.entry = entry.name;
    std::string missing;
    bool compared = false;
    bool slow = false;
    for (const CheckFigure figure : check_figures) {
        const auto value = measured.find(figure);
        const auto baseline = entry.figures.find(figure);
        if (value == measured.end() && baseline == entry.figures.end()) {
            continue;
        }
        FigureCheck check;
        check.figure = figure;
        if (value != measured.end()) {
            check.measured = value->second;
        }
        if (baseline != entry.figures.end()) {
            check.baseline = baseline->second;
        }
        if (check.measured && check.baseline) {
            compared = true;
            check.slow = figure_is_slow(figure, *check.measured, *check.baseline);
            slow = slow || check.slow;
        } else if (check.baseline) {
            missing += format("%s%.*s", missing.empty() ? "" : ", ", static_cast<int>(figure_facts(figure).name.size()),
                              figure_facts(figure).name.data());
        }
        outcome.figures.push_back(check);
    }
    if (!missing.empty()) {
        outcome.verdict = Verdict::not_checked;
        outcome.reason = format("the baseline entry \"%s\" has %s, which this check did not measure",
                                control_bytes_replaced(entry.name, '?').c_str(), missing.c_str());
    } else if (!compared) {
        outcome.verdict = Verdict::not_checked;
        outcome.reason = format("the baseline entry \"%s\" has none of the figures this check measured",
                                control_bytes_replaced(entry.name, '?').c_str());
    } else {
        outcome.verdict = slow ? Verdict::slow : Verdict::healthy;
    }
    return outcome;
}

CheckOutcome check_not_made(const std::string& host, std::string reason, const std::map<CheckFigure, double>& measured)
{
    CheckOutcome outcome;
    outcome.host = host;
    outcome.verdict = Verdict::not_checked;
    outcome.reason = std::move(reason);
    for (const CheckFigure figure : check_figures) {
        if (const auto value = measured.find(figure); value != measured.end()) {
            outcome.figures.push_back({figure, value->second, std::nullopt, false});
        }
    }
    return outcome;
}

std::string figure_value_text(CheckFigure figure, double value)
{
    const std::string_view unit = figure_facts(figure).unit;
    const std::string number
        = std::fabs(value) >= whole_figure_from ? format("%.0f", value) : format("%#.*g", significant_digits, value);
    return format("%s %.*s", number.c_str(), static_cast<int>(unit.size()), unit.data());
}

std::string slow_figure_text(const FigureCheck& check)
{
    const FigureFacts facts = figure_facts(check.figure);
    const double worse
        = check.measured && check.baseline ? percent_worse(check.figure, *check.measured, check.baseline->median) : 0;
    return format("%.*s %.0f%% %s its baseline", static_cast<int>(facts.name.size()), facts.name.data(),
                  std::fabs(worse), (worse >= 0) == facts.higher_is_slower ? "above" : "below");
}

std::vector<std::string> check_messages(const CheckOutcome& outcome)
{
    std::vector<std::string> messages;
    if (outcome.verdict == Verdict::not_checked) {
        messages.push_back(format("could not check: %s", control_bytes_replaced(outcome.reason, '?').c_str()));
        return messages;
    }
    std::size_t compared = 0;
    for (const FigureCheck& check : outcome.figures) {
        if (!check.measured || !check.baseline) {
            continue;
        }
        ++compared;
        if (check.slow) {
            messages.push_back(format("slow: %s: %s measured, median %s, threshold %s", slow_figure_text(check).c_str(),
                                      figure_value_text(check.figure, *check.measured).c_str(),
                                      figure_value_text(check.figure, check.baseline->median).c_str(),
                                      figure_value_text(check.figure, check.baseline->threshold).c_str()));
        }
    }
    if (outcome.verdict == Verdict::healthy) {
        messages.push_back(format("healthy: %zu figure%s within the thresholds of baseline entry \"%s\"", compared,
                                  compared == 1 ? "" : "s", control_bytes_replaced(outcome.entry, '?').c_str()));
    }
    return messages;
}

std::string check_json(const CheckOutcome& outcome)
{
    nlohmann::ordered_json figures = nlohmann::ordered_json::array();
    for (const FigureCheck& check : outcome.figures) {
        const FigureFacts facts = figure_facts(check.figure);
        nlohmann::ordered_json figure;
        figure["name"] = facts.name;
        figure["unit"] = facts.unit;
        figure["worse_when"] = facts.higher_is_slower ? "higher" : "lower";
        figure["measured"] = number_or_null(check.measured);
        figure["median"] = number_or_null(check.baseline ? std::optional(check.baseline->median) : std::nullopt);
        figure["threshold"] = number_or_null(check.baseline ? std::optional(check.baseline->threshold) : std::nullopt);
        figure["hosts"] = check.baseline ? nlohmann::ordered_json(check.baseline->hosts) : nullptr;
        figure["percent_worse"]
            = number_or_null(check.measured && check.baseline
                                 ? std::optional(percent_worse(check.figure, *check.measured, check.baseline->median))
                                 : std::nullopt);
        figure["slow"] = check.slow;
        figures.push_back(std::move(figure));
    }
    nlohmann::ordered_json object = json_envelope("vantrel check", check_json_version, "vantrel-record");
    object["host"] = text_or_null(outcome.host);
    object["verdict"] = verdict_name(outcome.verdict);
    object["exit_status"] = verdict_exit_status(outcome.verdict);
    object["reason"] = text_or_null(outcome.reason);
    object["baseline_entry"] = text_or_null(outcome.entry);
    object["figures"] = std::move(figures);
    // Bytes that are not UTF-8 (a host name is whatever the system says)
    // are escaped, never a reason to fail.
    return json_line(object);
}

std::string check_prometheus_text(const CheckOutcome& outcome)
{
    std::string text = format("# HELP %sverdict The node's memory check: 0 healthy, 1 some figure worse than its "
                              "baseline's threshold, 2 could not check.\n"
                              "# TYPE %sverdict gauge\n%sverdict %d\n",
                              metric_prefix, metric_prefix, metric_prefix, verdict_exit_status(outcome.verdict));
    for (const FigureCheck& check : outcome.figures) {
        if (!check.measured) {
            continue;
        }
        const std::string name = metric_name(check.figure);
        text += format("# HELP %s %s: as measured, the baseline's median and its threshold.\n# TYPE %s gauge\n",
                       name.c_str(), metric_help(check.figure).c_str(), name.c_str());
        text += format("%s{value=\"measured\"} %s\n", name.c_str(),
                       number_text(in_base_unit(check.figure, *check.measured)).c_str());
        if (check.baseline) {
            text += format("%s{value=\"median\"} %s\n", name.c_str(),
                           number_text(in_base_unit(check.figure, check.baseline->median)).c_str());
            text += format("%s{value=\"threshold\"} %s\n", name.c_str(),
                           number_text(in_base_unit(check.figure, check.baseline->threshold)).c_str());
        }
    }
    return text;
}
