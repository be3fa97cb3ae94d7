// The words of a run's end: what a RunEnd means for the recording, as its
// messages and its exit status or stopping signal. Pure: it writes nothing
// and never ends the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/every_cpu.h"
#include "record/recording.h"

// "run 3 of 5".
std::string run_name(std::uint32_t run, std::uint32_t runs);

// "SIGINT" for SIGINT, "signal 40" for one without a name.
std::string signal_name(int signal);

// "; run 3 of 3 not started", "; runs 2 to 3 of 3 not started", or nothing
// after the last run.
std::string runs_not_started(std::uint32_t run, std::uint32_t runs);

// "; cpu 7 not surveyed", "; cpus 5-7,9 not surveyed": the CPUs of a survey
// after the one at `at`, which a recording that stops there never runs on;
// nothing at its last CPU, and without --every-cpu.
std::string cpus_not_surveyed(const std::vector<SurveyedCpu>& survey, std::size_t at);

// The message for a run saved without its machine file; empty when it has one.
std::string without_machine(const SavedPlace& place);

// What the run's end means: a saved run goes on (saying it was disturbed,
// and, when the progress line is shown, where it went), any other ends the
// recording with its messages.
RunVerdict run_verdict(const RunEnd& end, bool progress_shown);

// What a recording saved, for the report command that reads it next.
enum class SavedKind {
    one_cpu, // NAME-1.txt ...: repeated runs of one command
    every_cpu, // NAME-cpuN-K.txt: a survey of the machine's CPUs
    alternated, // side a's NAME-a-K.txt, then side b's NAME-b-K.txt: runs_per_side each
};

// `word` as the shell reads it back: as it is when it holds nothing the
// shell treats specially, else in single quotes.
std::string shell_word(const std::string& word);

// "saved 3 runs in 2 min 5 s; compare them with: vantrel-report --repeats
// box-1.txt box-2.txt box-3.txt": the last message of a recording that
// saved every run of `outputs` (in the order they were saved; alternated,
// side a's and then side b's, so that each side is one group), taking
// `seconds` in all.
std::string recording_finished(const std::vector<std::string>& outputs, SavedKind kind, std::uint32_t runs_per_side,
                               double seconds);
