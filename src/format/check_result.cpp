// The check's verdict from its figures and the baseline entry, and the
// texts it is given as: messages, JSON through nlohmann, Prometheus gauges.
#include "format/check_result.h"

#include <algorithm>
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
// Each gauge's name starts with this, so a change here renames the whole set of series that
// dashboards and alerts read.
constexpr const char* metric_prefix = "vantrel_check_";

// The shortest decimal text that reads back as the same double.
std::string number_text(double value)
{
    // The shortest form of a double takes at most 24 characters, as "-1.7976931348623157e+308"
    // does, so 64 leave ample room. to_chars writes no terminating zero, which is why the string
    // is built from the end it returns.
    std::array<char, 64> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() ? std::string(digits.data(), end) : std::string("NaN");
}

// "all-core memory read" gives "vantrel_check_all_core_memory_read_bytes_per_second".
std::string metric_name(CheckFigure figure)
{
    // The name is made from figure_facts, so renaming a figure there renames its gauge too.
    // Prometheus allows neither a space nor '-' in a metric name; other characters pass through as
    // they are, and a figure name with any other punctuation would need its own mapping here.
    std::string name(metric_prefix);
    for (const char c : figure_facts(figure).name) {
        name += c == ' ' || c == '-' ? '_' : c;
    }
    // The suffix follows the direction, not the unit: this holds while the figures where higher is
    // slower are the ones in nanoseconds. in_base_unit makes the same choice, and the two must
    // agree or a gauge's value would not be in the unit its name promises.
    return name.append(figure_facts(figure).higher_is_slower ? "_seconds" : "_bytes_per_second");
}

// A bandwidth of 10.2 GB/s becomes 1.02e10 bytes a second, a latency of 91 ns becomes 9.1e-08
// seconds.
double in_base_unit(CheckFigure figure, double value)
{
    // A division by 10^9 gives the nearest double to 91 ns in seconds; a
    // multiplication by 10^-9, which has no exact double, need not.
    return figure_facts(figure).higher_is_slower ? value / nanoseconds_per_second : value * bytes_per_gigabyte;
}

// "one core's", "every core's": what a figure's gauge measures, for its HELP line.
std::string metric_help(CheckFigure figure)
{
    // There is no default label, so a compiler that warns of unhandled enumerators points here
    // when a figure is added; the empty text after the switch is reached only by a value with no
    // case.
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

// Stolen time is named beside other work from this many CPUs' worth, the
// least that shows in the one decimal of the messages.
constexpr double least_steal_shown_cpus = 0.05;

bool measured_by(const RunSeen& run, CheckFigure figure)
{
    return std::find(run.figures.begin(), run.figures.end(), figure) != run.figures.end();
}

// Of the runs that measured `figure` and saw their other work, the one that
// saw the least; nothing when none did.
const RunSeen* quietest_run(const std::vector<RunSeen>& runs, CheckFigure figure)
{
    // Runs that did not see their other work are passed over, so a caller may read other_work_cpus
    // of the result without testing it. The comparison is strict: of two runs equally quiet the
    // earlier one is kept. The pointer is into `runs` and lasts no longer than that vector's
    // elements.
    const RunSeen* quietest = nullptr;
    for (const RunSeen& run : runs) {
        if (measured_by(run, figure) && run.other_work_cpus
            && (!quietest || other_work_and_steal_cpus(run) < other_work_and_steal_cpus(*quietest))) {
            quietest = &run;
        }
    }
    return quietest;
}

// Whether some run measured `figure` without being busy; a figure no run
// is known to have measured is judged, as it was before runs were watched.
bool judged_figure(const std::vector<RunSeen>& runs, CheckFigure figure)
{
    // One run that was not busy is enough. Measured by a busy run and again by a quiet one, a
    // figure is judged; measured by busy runs alone, it is not; in no run's list, it is.
    bool measured = false;
    for (const RunSeen& run : runs) {
        if (measured_by(run, figure)) {
            measured = true;
            // A run that could not see its other work does not count as busy, so its figures are
            // judged as if it had run alone.
            if (!run_is_busy(run)) {
                return true;
            }
        }
    }
    return !measured;
}

// The slow figures judged, or those not judged, each as a reason names it,
// joined by "; ".
std::string slow_figures_reason(const CheckOutcome& outcome, bool judged)
{
    // Both flags are tested because a figure within its threshold is marked judged as well.
    // check_against calls this before judged_by_runs has set any `judged`, so there the text rests
    // on that member's default.
    std::string reason;
    for (const FigureCheck& check : outcome.figures) {
        if (check.slow && check.judged == judged) {
            reason += (reason.empty() ? "" : "; ")
                + (judged ? slow_figure_text(check) : beside_other_work_text(outcome, check));
        }
    }
    return reason;
}

// Whether some slow figure was left unjudged, beside other work.
bool any_unjudged(const CheckOutcome& outcome)
{
    // Testing `judged` alone is enough because judged_by_runs clears it for slow figures only.
    return std::any_of(outcome.figures.begin(), outcome.figures.end(),
                       [](const FigureCheck& check) { return !check.judged; });
}

// Reads both the measured value and the baseline without testing them, so the caller must have
// made sure of both; check_messages skips figures that lack either one before it comes here.
std::string figures_text(const FigureCheck& check)
{
    return format("%s measured, median %s, threshold %s", figure_value_text(check.figure, *check.measured).c_str(),
                  figure_value_text(check.figure, check.baseline->median).c_str(),
                  figure_value_text(check.figure, check.baseline->threshold).c_str());
}

// The gauge of the other work beside each run, or of the time stolen: one
// line per run that saw it, none at all when no run did.
std::string activity_gauges(const std::vector<RunSeen>& runs, bool steal)
{
    // The text format wants all lines of one metric together under its HELP and TYPE, so the runs
    // are walked once per gauge instead of writing both gauges for each run. The measurement label
    // keeps a run that was measured again from repeating the same series.
    const char* name = steal ? "steal_cpus" : "other_work_cpus";
    std::string lines;
    for (const RunSeen& run : runs) {
        // What is tested is whether the value is there, not whether it is zero: a run that saw 0
        // CPUs of other work still gets its line.
        if (const std::optional<double> cpus = steal ? run.steal_cpus : run.other_work_cpus) {
            lines += format("%s%s{run=\"%s\",measurement=\"%u\"} %s\n", metric_prefix, name, run.name.c_str(),
                            run.measurement, number_text(*cpus).c_str());
        }
    }
    if (lines.empty()) {
        return lines;
    }
    return format("# HELP %s%s %s beside each run of the check, in CPUs' worth.\n# TYPE %s%s gauge\n", metric_prefix,
                  name, steal ? "The time stolen from every CPU" : "Other work's busy time on every CPU", metric_prefix,
                  name)
        + lines;
}

// Null in the JSON means "not known", which a reader must be able to tell from a measured 0.
nlohmann::ordered_json number_or_null(const std::optional<double>& value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json text_or_null(const std::string& text)
{
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

} // namespace

// A value outside the enumerators falls through to "not checked", so it can pass neither for
// healthy nor for slow.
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

// A figure exactly at its threshold is not slow. With a bandwidth threshold of 8.71 GB/s, 8.70 is
// slow and 8.71 is not; a latency is slow only above its threshold.
bool figure_is_slow(CheckFigure figure, double measured, const FigureBaseline& baseline)
{
    return figure_facts(figure).higher_is_slower ? measured > baseline.threshold : measured < baseline.threshold;
}

// Positive when worse and negative when better, whichever way the figure runs: a bandwidth of 8
// against a median of 10 gives 20, a latency of 99 against 90 gives 10. The median is the divisor
// and must not be 0.
double percent_worse(CheckFigure figure, double measured, double median)
{
    const double worse_by = figure_facts(figure).higher_is_slower ? measured - median : median - measured;
    return worse_by / median * percent;
}

// Walking check_figures rather than either map fixes the order of the figures in the outcome, and
// so in the messages, the JSON and the gauges. A figure on one side only is kept with the other
// side empty. Only a figure with both sides can be slow.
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
            // A figure the entry has but the check lacks makes the whole check incomplete. The
            // opposite case, measured but not in the entry, is reported without touching the
            // verdict.
            missing += format("%s%.*s", missing.empty() ? "" : ", ", static_cast<int>(figure_facts(figure).name.size()),
                              figure_facts(figure).name.data());
        }
        outcome.figures.push_back(check);
    }
    // Missing figures are looked at before slow ones: if the entry has the L3 and memory reads and
    // only the L3 read was measured, the verdict is "not checked" even when that read is slow.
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
        // With a healthy verdict no figure is slow, so the reason stays empty, and check_json
        // gives it as null.
        outcome.reason = slow_figures_reason(outcome, true);
    }
    return outcome;
}

// A value that was not seen counts as 0, so the sum alone cannot tell an idle machine from an
// unwatched one; run_is_busy tests for that itself.
double other_work_and_steal_cpus(const RunSeen& run)
{
    return run.other_work_cpus.value_or(0) + run.steal_cpus.value_or(0);
}

bool run_is_busy(const RunSeen& run)
{
    // Stolen time alone does not make a run busy when its other work is unknown. A run exactly at
    // the limit is not busy either.
    return run.other_work_cpus && other_work_and_steal_cpus(run) > busy_other_work_cpus;
}

// Takes the outcome of check_against, whose verdict and slow flags it relies on, and can only turn
// "slow" into "not checked", never into "healthy".
CheckOutcome judged_by_runs(CheckOutcome outcome, std::vector<RunSeen> runs)
{
    // The runs are stored first because the judging and the reason's text below read them from the
    // outcome, and because the early return must hand them on too.
    outcome.runs = std::move(runs);
    // A check that is not whole says so, whatever its figures.
    if (outcome.verdict != Verdict::slow) {
        return outcome;
    }
    bool judged_slow = false;
    for (FigureCheck& check : outcome.figures) {
        check.judged = !check.slow || judged_figure(outcome.runs, check.figure);
        judged_slow = judged_slow || (check.slow && check.judged);
    }
    // One slow figure that is judged settles the verdict. Slow figures left unjudged then drop out
    // of the reason, though check_messages still lists them.
    if (judged_slow) {
        outcome.reason = slow_figures_reason(outcome, true);
    } else {
        outcome.verdict = Verdict::not_checked;
        outcome.reason = slow_figures_reason(outcome, false) + ": not judged";
    }
    return outcome;
}

// "Not checked" has two causes, told apart by whether a slow figure was left unjudged. That works
// because judged_by_runs returns before touching `judged` when check_against found the check
// incomplete.
std::string_view verdict_cause(const CheckOutcome& outcome)
{
    switch (outcome.verdict) {
    case Verdict::healthy: return "within thresholds";
    case Verdict::slow: return "slow";
    case Verdict::not_checked: break;
    }
    return any_unjudged(outcome) ? "beside other work" : "could not check";
}

CheckOutcome check_not_made(const std::string& host, std::string reason, const std::map<CheckFigure, double>& measured)
{
    CheckOutcome outcome;
    outcome.host = host;
    outcome.verdict = Verdict::not_checked;
    outcome.reason = std::move(reason);
    // The figures keep what was measured but get no baseline, so the JSON shows their median and
    // threshold as null and the gauges have only their "measured" line.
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
    // The '#' flag keeps trailing zeros, so figures line up in precision: 10.2 is shown as
    // "10.20", while 1234.6 is shown as "1235".
    const std::string number
        = std::fabs(value) >= whole_figure_from ? format("%.0f", value) : format("%#.*g", significant_digits, value);
    return format("%s %.*s", number.c_str(), static_cast<int>(unit.size()), unit.data());
}

std::string slow_figure_text(const FigureCheck& check)
{
    const FigureFacts facts = figure_facts(check.figure);
    const double worse
        = check.measured && check.baseline ? percent_worse(check.figure, *check.measured, check.baseline->median) : 0;
    // The sign is dropped from the number and told by the word instead. A bandwidth 20 worse is
    // "20% below", a latency 10 worse "10% above"; a bandwidth 5 better (worse = -5) comes out as
    // "5% above".
    return format("%.*s %.0f%% %s its baseline", static_cast<int>(facts.name.size()), facts.name.data(),
                  std::fabs(worse), (worse >= 0) == facts.higher_is_slower ? "above" : "below");
}

std::string beside_other_work_text(const CheckOutcome& outcome, const FigureCheck& check)
{
    std::string text = slow_figure_text(check);
    // The quietest run is quoted because it makes the strongest case for the figure being slow by
    // itself; if even that run was busy, the others that were watched were at least as busy.
    const RunSeen* quietest = quietest_run(outcome.runs, check.figure);
    if (!quietest) {
        return text;
    }
    text += format(" while other work kept %.1f CPUs busy", *quietest->other_work_cpus);
    // Passing this test also proves steal_cpus is set, since a missing one counts as 0 and 0 is
    // below the limit; the next line reads it on that ground.
    if (quietest->steal_cpus.value_or(0) >= least_steal_shown_cpus) {
        text += format(" and %.1f CPUs' time was stolen", *quietest->steal_cpus);
    }
    return text;
}

// The messages come in a fixed order: runs whose other work could not be seen, then slow figures,
// then the closing line. A slow verdict has no closing line, because its figures' lines already
// say it.
std::vector<std::string> check_messages(const CheckOutcome& outcome)
{
    std::vector<std::string> messages;
    for (const RunSeen& run : outcome.runs) {
        if (!run.other_work_cpus) {
            messages.push_back(format("could not see the other work beside the %s run%s: %s; its figures are "
                                      "judged as if it ran alone",
                                      run.name.c_str(), run.measurement > 1 ? " measured again" : "",
                                      control_bytes_replaced(run.unseen, '?').c_str()));
        }
    }
    // A check not made for a reason of its own names no figure slow: the
    // figures did not decide it.
    const bool figures_decided = outcome.verdict != Verdict::not_checked || any_unjudged(outcome);
    std::size_t compared = 0;
    for (const FigureCheck& check : outcome.figures) {
        if (!check.measured || !check.baseline) {
            continue;
        }
        // Counted before the figures are passed over, but read only by the healthy message, where
        // figures_decided is true.
        ++compared;
        if (!figures_decided) {
            continue;
        }
        if (check.slow && check.judged) {
            messages.push_back(format("slow: %s: %s", slow_figure_text(check).c_str(), figures_text(check).c_str()));
        } else if (check.slow) {
            messages.push_back(format("slow but not judged: %s: %s", beside_other_work_text(outcome, check).c_str(),
                                      figures_text(check).c_str()));
        }
    }
    if (outcome.verdict == Verdict::not_checked) {
        messages.push_back(format("could not check: %s", control_bytes_replaced(outcome.reason, '?').c_str()));
    } else if (outcome.verdict == Verdict::healthy) {
        messages.push_back(format("healthy: %zu figure%s within the thresholds of baseline entry \"%s\"", compared,
                                  compared == 1 ? "" : "s", control_bytes_replaced(outcome.entry, '?').c_str()));
    }
    return messages;
}

std::string check_json(const CheckOutcome& outcome)
{
    // ordered_json keeps keys in the order they are first assigned, so the order of these
    // statements is the order in the output.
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
        figure["judged"] = check.judged;
        figures.push_back(std::move(figure));
    }
    nlohmann::ordered_json runs = nlohmann::ordered_json::array();
    for (const RunSeen& seen : outcome.runs) {
        nlohmann::ordered_json run;
        run["name"] = seen.name;
        run["measurement"] = seen.measurement;
        // Set to an array up front so that a run without figures gives [] instead of null, which
        // is what an untouched nlohmann value would be.
        run["figures"] = nlohmann::ordered_json::array();
        for (const CheckFigure figure : seen.figures) {
            run["figures"].push_back(figure_facts(figure).name);
        }
        run["seconds"] = seen.seconds;
        run["other_work_cpus"] = number_or_null(seen.other_work_cpus);
        run["steal_cpus"] = number_or_null(seen.steal_cpus);
        run["busy"] = run_is_busy(seen);
        run["unseen"] = text_or_null(seen.unseen);
        runs.push_back(std::move(run));
    }
    nlohmann::ordered_json object = json_envelope("vantrel check", check_json_version, "vantrel-record");
    object["host"] = text_or_null(outcome.host);
    object["cpu"] = outcome.cpu ? nlohmann::ordered_json(*outcome.cpu) : nlohmann::ordered_json(nullptr);
    object["verdict"] = verdict_name(outcome.verdict);
    object["exit_status"] = verdict_exit_status(outcome.verdict);
    object["cause"] = verdict_cause(outcome);
    object["reason"] = text_or_null(outcome.reason);
    object["baseline_entry"] = text_or_null(outcome.entry);
    // The limit is written beside the runs so that a reader can see what each run's "busy" was
    // decided by.
    object["busy_other_work_cpus"] = busy_other_work_cpus;
    object["figures"] = std::move(figures);
    object["runs"] = std::move(runs);
    // Bytes that are not UTF-8 (a host name is whatever the system says)
    // are escaped, never a reason to fail.
    return json_line(object);
}

// The verdict gauge's value is the exit status, and the HELP text spells out what 0, 1 and 2 mean,
// so the two must change together.
std::string check_prometheus_text(const CheckOutcome& outcome)
{
    std::string text = format("# HELP %sverdict The node's memory check: 0 healthy, 1 some figure worse than its "
                              "baseline's threshold, 2 could not check.\n"
                              "# TYPE %sverdict gauge\n%sverdict %d\n",
                              metric_prefix, metric_prefix, metric_prefix, verdict_exit_status(outcome.verdict));
    const std::string_view cause = verdict_cause(outcome);
    // The cause is carried by the label and the value is always 1; when the cause changes, a
    // series with another label takes its place.
    text += format("# HELP %sverdict_cause What decided the verdict: within thresholds, slow, beside other work "
                   "(every slow figure measured beside other work) or could not check.\n"
                   "# TYPE %sverdict_cause gauge\n%sverdict_cause{cause=\"%.*s\"} 1\n",
                   metric_prefix, metric_prefix, metric_prefix, static_cast<int>(cause.size()), cause.data());
    text += activity_gauges(outcome.runs, false);
    text += activity_gauges(outcome.runs, true);
    for (const FigureCheck& check : outcome.figures) {
        // A figure that was not measured gets no series, not even for the median and threshold its
        // baseline has.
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
