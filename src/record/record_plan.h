// The plan a recording runs: the user's words for vantrel as they came, or
// the default plan chosen for this machine from its last-level cache and a
// calibration on the recording's CPU, said on standard error with its
// reasons. It saves nothing and never ends the process.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record/recording.h"
#include "support/result.h"

// The plan of the user's words: one run of the program per saved run.
RecordPlan given_plan(const std::vector<std::string>& vantrel_words, Program program = Program::vantrel);

// The default plan, or why there is none: a failure, or the signal that
// asked the recording to stop while it calibrated (the message then said).
struct PlanChoice {
    std::optional<RecordPlan> plan;
    Failure failure;
    int interruption = 0;
};

// Calibrates on recording.cpu with recording.vantrel, for the caches that
// recording.roots describe, and chooses the plan for recording.options.runs
// runs.
PlanChoice default_record_plan(const Recording& recording);
