// Every message vantrel-record writes on standard error, in one table: its
// words with numbered slots for what varies. It writes nothing itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Each message, by what it says.
enum class Said {
    // The value of each name is its row number in message_table, so a name added, removed or moved
    // here needs the same change at the same place there. Slots 1 and 2 of this message meet
    // without a space, so slot 2 can bring the slash a directory's name lacks: "runs" and "/" give
    // "runs/mybox".
    name_is_directory,
    runs_no_benchmark,
    side_b_refused,
    times_nothing,
    // Slot 2 is the reason, which find_program takes from not_on_path, not_a_regular_file or the
    // system's error text.
    cannot_run_vantrel,
    // A reason rather than a whole message: as slot 2 of cannot_run_vantrel it reads "cannot run
    // foo: not found on PATH".
    not_on_path,
    not_a_regular_file,
    // find_program uses this for vantrel alone, with its own directory as the one slot; the other
    // programs take cannot_find_program.
    cannot_find_vantrel,
    no_cpu_to_survey,
    choose_another_cpu,
    saved_file_exists,
    saved_name_is_directory,
    leftover_recovered,
    leftover_removed,
    leftover_kept,
    cannot_watch_signals,
    calibrating,
    stopped_while_calibrating,
    calibrated,
    calibration_disturbed,
    each_run_is,
    chosen_because,
    // The slot follows "vantrel" directly, so it has to begin with its own space: " -if" and then
    // " -ep" in next_run_command give "vantrel -if, then vantrel -ep".
    first_run_command,
    next_run_command,
    run_name,
    file_appeared,
    saved_without_machine_file,
    // Begins with a semicolon because it continues another message. Its one slot is used twice, so
    // it fits only when the last run alone is left: 3 gives "; run 3 of 3 not started".
    one_run_not_started,
    // Slot 1 is the first run left out and slot 2 the total, used twice: 2 and 5 give "; runs 2 to
    // 5 of 5 not started".
    runs_not_started,
    one_cpu_not_surveyed,
    cpus_not_surveyed,
    stopped_by,
    // The slots are not numbered in reading order: the program, which opens the sentence, is slot
    // 3, after the two slots that tell of the signal.
    vantrel_killed,
    // Slots 4 to 7 stand side by side, so each one used after the first must bring its own
    // punctuation. An empty or omitted slot leaves no trace, since say() adds nothing for it.
    interrupted_run_kept,
    one_result_line,
    result_lines,
    with_machine_file,
    cause_and_failure,
    not_saved,
    // The exit status is slot 1 although the program, slot 2, is read first; swapped arguments
    // would still compile, both being strings.
    vantrel_failed,
    no_result_line,
    run_disturbed,
    // find_program fills the slots in this order: the program's file name, the directory looked
    // in, and the option that names a path.
    cannot_find_program,
    first_companion_command,
    next_companion_command,
    saved,
    one_run_finished,
    // Here slot 1 is the number of runs, while one_run_finished has the time there; a caller
    // choosing between the two must shift its slots.
    runs_finished,
};

// A message's words; {1}, {2}, ... stand for the slots given to say().
struct MessageWords {
    // say() finds a row by its position and never reads this key, so a key that matches its name
    // does not make up for a row out of place.
    Said said;
    std::string_view words;
};

// In the order of Said, so that a message is found at its own place.
inline constexpr MessageWords message_table[] = {
    {Said::name_is_directory, "NAME {1} is a directory; give the saved runs a name in it, as in {1}{2}mybox"},
    {Said::runs_no_benchmark,
     "the options for vantrel run no benchmark: choose one or more of -i, -f, -e and -p, without -h"},
    {Said::side_b_refused, "side b (after --versus): {1}"},
    {Said::times_nothing,
     "the options for vantrel time nothing (-m 0 leaves the sweeps without a block), and a run without a result "
     "line is never saved"},
    {Said::cannot_run_vantrel, "cannot run {1}: {2}"},
    {Said::not_on_path, "not found on PATH"},
    {Said::not_a_regular_file, "not a regular file"},
    {Said::cannot_find_vantrel,
     "cannot find vantrel: it is neither beside vantrel-record (in {1}) nor on PATH; name it with --vantrel PATH"},
    {Said::no_cpu_to_survey, "no online CPU is among the CPUs this process may use"},
    {Said::choose_another_cpu, "{1}; choose another with --cpu N"},
    {Said::saved_file_exists, "{1} exists; choose another NAME, or add --force to replace the saved runs"},
    {Said::saved_name_is_directory, "{1} is a directory, which no saved run can replace; choose another NAME"},
    {Said::leftover_recovered,
     "recovered {1}, a finished run whose recording was killed as it saved it, beside its machine file"},
    {Said::leftover_removed, "removed {1}, left by a recording that was killed"},
    {Said::leftover_kept, "warning: cannot remove the file a killed recording left: {1}"},
    {Said::cannot_watch_signals, "cannot watch for signals: {1}"},
    {Said::calibrating,
     "no options for vantrel: calibrating on CPU {1} to size the sweeps and the kernels for this machine (not saved)"},
    {Said::stopped_while_calibrating, "stopped by {1} while calibrating; nothing saved"},
    {Said::calibrated, "calibrated in {1} s with vantrel {2}"},
    {Said::calibration_disturbed,
     "the calibration was disturbed: {1}; the -g chosen may be too small for 100 units a line"},
    {Said::each_run_is, "each run is {1}: about {2} for {3}, from the calibration's rates"},
    {Said::chosen_because, "chosen because {1}"},
    {Said::first_run_command, "vantrel{1}"},
    {Said::next_run_command, ", then vantrel{1}"},
    {Said::run_name, "run {1} of {2}"},
    {Said::file_appeared, "{1} or {2} appeared since the recording started, and is kept; {3} is saved as {4} instead"},
    {Said::saved_without_machine_file, "{1}; {2} is saved without its machine file {3}"},
    {Said::one_run_not_started, "; run {1} of {1} not started"},
    {Said::runs_not_started, "; runs {1} to {2} of {2} not started"},
    {Said::one_cpu_not_surveyed, "; cpu {1} not surveyed"},
    {Said::cpus_not_surveyed, "; cpus {1} not surveyed"},
    {Said::stopped_by, "stopped by {1}"},
    {Said::vantrel_killed, "{3} was killed by {1} ({2})"},
    {Said::interrupted_run_kept, "{1}; {2} was interrupted: {3} kept in {4}{5}{6}{7}"},
    {Said::one_result_line, "its one complete result line is"},
    {Said::result_lines, "its {1} complete result lines are"},
    {Said::with_machine_file, ", with {1}"},
    {Said::cause_and_failure, "{1}; {2}"},
    {Said::not_saved, "; {1} not saved"},
    {Said::vantrel_failed, "{2} failed with exit status {1}"},
    {Said::no_result_line, "{1} ended well but wrote no result line"},
    {Said::run_disturbed, "{1} was disturbed: {2}; it is kept"},
    {Said::cannot_find_program,
     "cannot find {1}: it is neither beside vantrel-record (in {2}) nor on PATH; name it with {3} PATH"},
    {Said::first_companion_command, "{1}{2}"},
    {Said::next_companion_command, ", then {1}{2}"},
    {Said::saved, "saved {1} and {2}"},
    {Said::one_run_finished, "saved 1 run in {1}; see it with: {2}"},
    {Said::runs_finished, "saved {1} runs in {2}; compare them with: {3}"},
};

// The message's words with each {k} replaced by slots[k - 1].
std::string say(Said said, const std::vector<std::string>& slots = {});
