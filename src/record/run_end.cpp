// Turning a run's end into its messages and the way the recording ends.
// Every word comes from the message table; nothing is written from here.
#include "record/run_end.h"

#include <csignal>
#include <cstring>

#include "record/messages.h"
#include "record/plan.h"
#include "system/cpus.h"

namespace {

// Every status of a recording that a signal ended, as a shell gives it.
constexpr int signal_status_base = 128;

// Exit status of a recording that failed of its own.
constexpr int cannot_record = 1;

// "stopped by SIGINT" or "vantrel was killed by SIGKILL (Killed)".
std::string interruption_cause(const RunEnd& end)
{
    // A request to stop wins over the signal that killed the program, since the second may merely
    // follow from the first.
    return end.interruption != 0
        ? say(Said::stopped_by, {signal_name(end.interruption)})
        : say(Said::vantrel_killed, {signal_name(end.killed_by), strsignal(end.killed_by), end.program_name});
}

// "run 2 of 3", or "side b's run 2 of 3" in an alternated recording.
std::string named_run(const RunEnd& end)
{
    return end.side + run_name(end.run, end.runs);
}

// Callers append this straight after the cause of the failure, adding no separator of their own.
std::string not_saved(const RunEnd& end)
{
    return say(Said::not_saved, {named_run(end)});
}

// Each verdict that stops the recording is built here, with go_on false. A stop_signal of 0 means
// that the exit status alone decides how the process ends.
RunVerdict ending(std::vector<std::string> messages, int exit_status, int stop_signal = 0)
{
    return {std::move(messages), false, exit_status, stop_signal};
}

// A run kept with the result lines it had: where, and what was not run.
RunVerdict kept(const RunEnd& end)
{
    // run_verdict has checked that there is a place before it calls this or saved(); both rely on
    // that.
    const SavedPlace& place = *end.place;
    const std::string missing = without_machine(place);
    const std::string results
        = end.results == 1 ? say(Said::one_result_line) : say(Said::result_lines, {std::to_string(end.results)});
    // The machine file is named in this message only if it was written. Otherwise that slot stays
    // empty and the reason follows as a second message.
    std::vector<std::string> messages{say(Said::interrupted_run_kept,
                                          {interruption_cause(end), named_run(end), results, place.output_path,
                                           missing.empty() ? say(Said::with_machine_file, {place.machine_path}) : "",
                                           runs_not_started(end.run, end.runs), end.not_surveyed})};
    if (!missing.empty()) {
        messages.push_back(missing);
    }
    // If the program was killed with no request to stop, as by SIGKILL (9), the status is 137 and
    // the stop signal 0.
    return ending(messages, signal_status_base + end.killed_by, end.interruption);
}

RunVerdict saved(const RunEnd& end, bool progress_shown)
{
    const SavedPlace& place = *end.place;
    // A finished run is kept without its machine file rather than lost; the
    // recording stops there, as what kept the file from being written (a
    // full disk) would fail the next run too.
    if (const std::string missing = without_machine(place); !missing.empty()) {
        return ending({missing + runs_not_started(end.run, end.runs) + end.not_surveyed}, cannot_record);
    }
    // The one verdict that lets the recording go on. A disturbance is told whether or not progress
    // is shown, while the plain note of where the run went is only for a shown progress.
    RunVerdict verdict{{}, true, 0, 0};
    if (!end.disturbance.empty()) {
        verdict.messages.push_back(say(Said::run_disturbed, {named_run(end), end.disturbance}));
    }
    if (progress_shown) {
        verdict.messages.push_back(say(Said::saved, {place.output_path, place.machine_path}));
    }
    return verdict;
}

// Also takes a run marked saved or kept that has no place, as run_verdict sends it here.
RunVerdict discarded(const RunEnd& end)
{
    const std::string failure = end.failure ? end.failure->message : "";
    switch (end.cause) {
    // The program ended well but its run could not be saved, so the status is the recorder's own 1
    // and not the program's 0.
    case RunCause::finished: return ending({failure + not_saved(end)}, cannot_record);
    case RunCause::stopped:
    case RunCause::vantrel_killed:
        if (end.failure) { // interrupted with results it could not keep
            return ending(
                {say(Said::cause_and_failure, {interruption_cause(end), failure}) + not_saved(end) + end.not_surveyed},
                signal_status_base + end.killed_by, end.interruption);
        }
        // A stop by SIGINT (2) gives status 130 and passes the signal on as stop_signal. A program
        // killed from elsewhere gives only a status, as the recording itself was not asked to
        // stop.
        if (end.cause == RunCause::stopped) {
            return ending({interruption_cause(end) + not_saved(end) + end.not_surveyed},
                          signal_status_base + end.interruption, end.interruption);
        }
        return ending({interruption_cause(end) + not_saved(end)}, signal_status_base + end.killed_by);
    case RunCause::vantrel_failed:
        // The program's own exit status becomes the recording's: if it failed with 3, the
        // recording ends with 3.
        return ending({say(Said::vantrel_failed, {std::to_string(end.exit_status), end.program_name}) + not_saved(end)},
                      end.exit_status);
    case RunCause::not_started: return ending({failure}, end.failure ? end.failure->exit_status : cannot_record);
    case RunCause::cannot_record:
        return ending({failure + not_saved(end)}, end.failure ? end.failure->exit_status : cannot_record);
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers
    // that check enum switches can point out a cause added later.
    return ending({failure}, cannot_record);
}

} // namespace

std::string run_name(std::uint32_t run, std::uint32_t runs)
{
    return say(Said::run_name, {std::to_string(run), std::to_string(runs)});
}

std::string signal_name(int signal)
{
    // sigabbrev_np gives "INT" for SIGINT, without the prefix, and null for a number it does not
    // know, which is then named by its number.
    const char* abbreviation = sigabbrev_np(signal);
    return abbreviation == nullptr ? "signal " + std::to_string(signal) : std::string("SIG") + abbreviation;
}

std::string runs_not_started(std::uint32_t run, std::uint32_t runs)
{
    // Runs count from 1, so after run 2 of 5 the message gets 3 and 5, after run 4 of 5 it is the
    // one for a single run, and after run 5 there is nothing to say.
    if (run == runs) {
        return "";
    }
    return run + 1 == runs ? say(Said::one_run_not_started, {std::to_string(runs)})
                           : say(Said::runs_not_started, {std::to_string(run + 1), std::to_string(runs)});
}

std::string cpus_not_surveyed(const std::vector<SurveyedCpu>& survey, std::size_t at)
{
    CpuSet rest;
    // `at` is the position in the survey, not a CPU number. The CPU at that position was begun, so
    // only those after it count: stopping at position 0 of CPUs 4 to 7 leaves 5, 6 and 7.
    for (std::size_t next = at + 1; next < survey.size(); ++next) {
        rest.insert(survey[next].cpu);
    }
    if (rest.empty()) {
        return "";
    }
    return say(rest.size() == 1 ? Said::one_cpu_not_surveyed : Said::cpus_not_surveyed, {cpu_list_text(rest)});
}

// Empty text means that the machine file was written; kept() and saved() use it as that test as
// well as for the message.
std::string without_machine(const SavedPlace& place)
{
    return place.machine_failure
        ? say(Said::saved_without_machine_file, {place.machine_failure->message, place.output_path, place.machine_path})
        : "";
}

RunVerdict run_verdict(const RunEnd& end, bool progress_shown)
{
    if (end.fate == RunFate::saved && end.place) {
        return saved(end, progress_shown);
    }
    if (end.fate == RunFate::kept && end.place) {
        return kept(end);
    }
    return discarded(end);
}

std::string shell_word(const std::string& word)
{
    constexpr std::string_view plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./-+=:,@%";
    // An empty word needs its quotes, or the shell would drop it from the command.
    if (!word.empty() && word.find_first_not_of(plain) == std::string::npos) {
        return word;
    }
    std::string quoted = "'";
    for (const char c : word) {
        // A single quote cannot be escaped inside single quotes, so the quoting is closed, an
        // escaped quote added and the quoting reopened: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string recording_finished(const std::vector<std::string>& outputs, SavedKind kind, std::uint32_t runs_per_side,
                               double seconds)
{
    std::string command = "vantrel-report";
    // The kind decides before the number of outputs: an alternated recording with 3 runs per side
    // gives --repeats=3, other repeated runs the bare --repeats, and a single output no option.
    if (kind == SavedKind::every_cpu) {
        command += " --fleet";
    } else if (kind == SavedKind::alternated) {
        command += " --repeats=" + std::to_string(runs_per_side);
    } else if (outputs.size() > 1) {
        command += " --repeats";
    }
    // Names are quoted where needed so that the command can be pasted into a shell as it stands,
    // even if a name holds a blank.
    for (const std::string& output : outputs) {
        command += " " + shell_word(output);
    }
    const std::string took = duration_text(seconds);
    return outputs.size() == 1 ? say(Said::one_run_finished, {took, command})
                               : say(Said::runs_finished, {std::to_string(outputs.size()), took, command});
}
