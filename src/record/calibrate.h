// The calibrating runs of the default plan: vantrel run pinned to the
// recording's CPU at small -g, its output read for each line's units and
// never saved. The choices are default_plan's; this only runs them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/default_plan.h"
#include "support/result.h"

struct Calibration {
    std::vector<CalibratedLine> sweep_lines;
    std::vector<CalibratedLine> kernel_lines;
    std::vector<std::string> commands; // the vantrel words of each calibrating run, for the user
    int interruption = 0; // a signal that asked the recording to stop, which ended it
};

// Runs the sweeps at -m `sweep_megabytes` and the kernels at -m
// `flow_megabytes` from -g 1, again with a larger -g for the lines that may
// decide it until they last `trusted_units` (see next_calibration), then
// the line that decides it until it does (deciding_line_again). `signal_fd` is the recording's, from
// recording_signals_fd; `show` puts each run on the progress line.
// `trusted_units`, when given, holds for both parts instead of
// trusted_units_of each.
Result<Calibration> calibrate(const std::string& vantrel, std::uint32_t cpu, std::int32_t sweep_megabytes,
                              std::int32_t flow_megabytes, int signal_fd, bool show,
                              std::optional<std::uint32_t> trusted_units = std::nullopt);
