// Choosing what each saved run runs: the user's words, or the default plan
// from a calibration. Every word it says comes from the message table.
#include "record/record_plan.h"

#include "record/calibrate.h"
#include "record/default_plan.h"
#include "record/messages.h"
#include "record/noise.h"
#include "record/run_end.h"
#include "record/system_facts.h"
#include "support/failure.h"
#include "support/text.h"
#include "system/machine.h"

namespace {

constexpr std::string_view program_name = "vantrel-record";

// The blank in front belongs to the words, so an empty list gives empty text and a command without
// words ends without a stray blank.
std::string words_text(const std::vector<std::string>& words)
{
    return words.empty() ? "" : " " + joined_words(words);
}

// The chosen runs as the recording runs them, each timed run with the
// estimate the calibration gives it.
RecordPlan plan_of(const DefaultPlan& chosen)
{
    RecordPlan plan;
    plan.reasons = chosen.reasons;
    for (const ChosenRun& run : chosen.runs) {
        // runs and programs grow together, one entry each per chosen run, since program_of_run
        // pairs them by index.
        plan.runs.push_back(run.words);
        plan.programs.push_back(run.program);
        // A companion run counts as one timed run, with its first estimate, or 0 when the
        // calibration gave it none.
        if (run.program != Program::vantrel) {
            plan.timed_runs.push_back(companion_timed_run(run.program, run.words,
                                                          run.seconds_per_line.empty() ? 0 : run.seconds_per_line[0]));
            continue;
        }
        std::vector<TimedRun> timed = timed_runs(run.words);
        // Estimates pair with timed runs by position, and the shorter list ends the pairing: with
        // 3 timed runs and 2 estimates, the third keeps what timed_runs gave it.
        for (std::size_t at = 0; at < timed.size() && at < run.seconds_per_line.size(); ++at) {
            timed[at].estimated_seconds = run.seconds_per_line[at];
        }
        plan.timed_runs.insert(plan.timed_runs.end(), timed.begin(), timed.end());
    }
    return plan;
}

// What the calibration ran and found, and the plan it chose with its reasons.
void say_plan(const Recording& recording, const Calibration& calibration, const Noise& noise, const DefaultPlan& chosen)
{
    std::string calibrating_runs;
    for (const std::string& words : calibration.commands) {
        calibrating_runs += (calibrating_runs.empty() ? "" : ", ") + words;
    }
    report_error(program_name, say(Said::calibrated, {format("%.0f", noise.elapsed_seconds), calibrating_runs}));
    if (noise.disturbed) {
        report_error(program_name, say(Said::calibration_disturbed, {disturbance_text(noise, recording.cpu)}));
    }
    std::string commands;
    // Empty commands mark the first run, which has its own message; later ones are appended with
    // the "next" messages.
    for (const ChosenRun& run : chosen.runs) {
        if (run.program == Program::vantrel) {
            commands
                += say(commands.empty() ? Said::first_run_command : Said::next_run_command, {words_text(run.words)});
        } else {
            commands += say(commands.empty() ? Said::first_companion_command : Said::next_companion_command,
                            {std::string(program_file_name(run.program)), words_text(run.words)});
        }
    }
    // The duration covers the whole recording: at 40 seconds per saved run and 3 runs,
    // duration_text gets 120 and the message says "3 runs".
    const std::uint32_t runs = recording.options.runs;
    report_error(program_name,
                 say(Said::each_run_is,
                     {commands, duration_text(chosen.seconds_per_saved_run * runs),
                      std::to_string(runs) + (runs == 1 ? " run" : " runs")}));
    for (const std::string& reason : chosen.reasons) {
        report_error(program_name, say(Said::chosen_because, {reason}));
    }
}

} // namespace

// The braces fill RecordPlan in the order of its fields, so reordering those would break this.
// reasons stays empty because the user chose the words.
RecordPlan given_plan(const std::vector<std::string>& vantrel_words, Program program)
{
    if (program == Program::vantrel) {
        return {{vantrel_words}, {program}, {}, timed_runs(vantrel_words)};
    }
    return {{vantrel_words}, {program}, {}, {companion_timed_run(program, vantrel_words)}};
}

PlanChoice default_record_plan(const Recording& recording)
{
    const std::uint32_t cpu = recording.cpu;
    // Without a known cache, only the calibration's sizes fall back on the assumed one;
    // choose_default_plan still gets the empty cache and can tell the difference.
    const std::optional<Cache> cache = last_level_cache(read_system_facts(recording.roots, cpu).caches);
    const std::uint64_t cache_kb = cache ? cache->size_kb : assumed_last_level_cache_kb;
    report_error(program_name, say(Said::calibrating, {std::to_string(cpu)}));
    // Noise is the difference of two samples, so they must enclose the calibration closely: the
    // second is taken before its outcome is even checked.
    const NoiseSample noise_before = sample_noise(recording.roots, cpu);
    const Result<Calibration> calibration
        = calibrate(recording.vantrel.path, cpu, sweep_megabytes_for(cache_kb), flow_megabytes_for(cache_kb),
                    recording.signal_fd, recording.progress.shown);
    const Noise noise = noise_between(noise_before, sample_noise(recording.roots, cpu), clock_ticks_per_second());
    if (!calibration.value) {
        return {std::nullopt, calibration.failure, 0};
    }
    // An interrupted calibration does have a value, but its lines are not used for a plan. The
    // signal goes back beside the message, so a caller can tell a stop from a failure, whose
    // interruption is 0.
    if (const int signal = calibration.value->interruption; signal != 0) {
        return {std::nullopt, {say(Said::stopped_while_calibrating, {signal_name(signal)})}, signal};
    }
    const DefaultPlan chosen
        = choose_default_plan(cache, calibration.value->sweep_lines, calibration.value->kernel_lines,
                              static_cast<std::uint32_t>(recording.allowed.size()));
    say_plan(recording, *calibration.value, noise, chosen);
    return {plan_of(chosen), {}, 0};
}
