// What every step of one recording needs, and how one run of it ended:
// values only. Nothing here runs, reads or writes anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/build_facts.h"
#include "record/options.h"
#include "record/plan.h"
#include "record/programs.h"
#include "record/saving.h"
#include "record/watch.h"
#include "support/result.h"
#include "system/cpus.h"
#include "system/roots.h"

// The vantrel a recording runs, or one of its companions.
struct Vantrel {
    std::string path;
    bool this_build = false; // the vantrel built with vantrel-record
    Result<BuildFacts> build; // as its file tells them
};

// What a recording runs for each saved run: vantrel's words for each of its
// vantrel runs, whose outputs follow one another in the saved file, and why
// they were chosen when the user did not give them.
struct RecordPlan {
    std::vector<std::vector<std::string>> runs;
    std::vector<Program> programs; // the program of each of runs; vantrel's where none is given
    std::vector<std::string> reasons;
    std::vector<TimedRun> timed_runs; // of one saved run, for the progress line
};

// One recording on one CPU: its options (NAME the one its runs are saved
// under on that CPU), its plan, the vantrel it runs, the signals that may
// stop it, its progress and the system it reads its facts from.
struct Recording {
    RecordOptions options;
    RecordPlan plan;
    Vantrel vantrel;
    Vantrel latency; // found when the plan runs it
    Vantrel bandwidth;
    // The vantrel-bandwidth that takes each run's reference, found as the
    // companions are, or why none was found: the runs are then recorded
    // without one.
    Result<Vantrel> reference_program;
    std::uint32_t cpu = 0;
    CpuSet allowed; // the CPUs a run on several CPUs is started on
    int signal_fd = -1; // from recording_signals_fd
    Progress progress;
    SystemRoots roots;
    std::string not_surveyed; // "; cpus 5-7 not surveyed": ends a message that stops a survey
    std::vector<std::string> saved_outputs; // NAME-K.txt of each run saved so far, in order
    std::string side; // "side a's " before "run 2 of 3" in an alternated recording, else empty
};

// The program of the plan's run `at`, and the one the recording runs for it.
inline Program program_of_run(const RecordPlan& plan, std::size_t at)
{
    return at < plan.programs.size() ? plan.programs[at] : Program::vantrel;
}

inline const Vantrel& program_to_run(const Recording& recording, Program program)
{
    return program == Program::latency  ? recording.latency
        : program == Program::bandwidth ? recording.bandwidth
                                        : recording.vantrel;
}

// What became of a run: saved whole, kept after an interruption with the
// result lines it had, or discarded.
enum class RunFate { saved, kept, discarded };

// Why the run ended so.
enum class RunCause {
    finished, // vantrel ended well
    stopped, // a signal asked the recording to stop (interruption)
    vantrel_killed, // a signal ended vantrel (killed_by)
    vantrel_failed, // vantrel ended with exit_status
    not_started, // its file or vantrel could not be started (failure)
    cannot_record, // a failure of ours while vantrel ran (failure)
};

struct RunEnd {
    RunFate fate = RunFate::discarded;
    RunCause cause = RunCause::finished;
    std::uint32_t run = 0; // of runs
    std::uint32_t runs = 0;
    std::string not_surveyed; // as in Recording
    std::string side; // as in Recording
    int interruption = 0;
    int killed_by = 0;
    int exit_status = 0;
    // The failure of not_started or cannot_record; for a run vantrel ended
    // (finished, or interrupted with results), why it could not be saved.
    Outcome failure;
    std::optional<SavedPlace> place; // where a saved or kept run went
    std::size_t results = 0; // complete result lines of a kept run
    std::string disturbance; // what disturbed a saved run, as disturbance_text says it
    std::string program_name = "vantrel"; // the program of the run that ended it: "vantrel-latency"
};

// What a run's end means for the recording: its messages in order, and
// whether it goes on; else the exit status it ends with, or the signal
// that asked it to stop, by which it then ends.
struct RunVerdict {
    std::vector<std::string> messages;
    bool go_on = false;
    int exit_status = 0;
    int stop_signal = 0;
};

// How vantrel-record ends: with an exit status, or by a signal that asked
// it to stop (then 0 for none).
struct RecordExit {
    int exit_status = 0;
    int stop_signal = 0;
};
