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
