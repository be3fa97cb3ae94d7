// Running the calibrating vantrel runs into memory and reading their lines.
// Nothing of them is saved; vantrel's messages go on to standard error.
#include "record/calibrate.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "record/child.h"
#include "record/terminal.h"
#include "record/watch.h"
#include "support/files.h"
#include "support/text.h"

namespace {

// Runs vantrel at growing -g for the sweeps, then for the kernels, and gathers the lines it
// prints. run_once makes a single run with its output in a memory file and returns a
// CalibratingRun: the lines read, or no lines and the signal that interrupted it. calibrate merges
// each run's lines into those of its part and lets the merged lines decide the next run. A failed
// run ends the calibration without a value; an interruption ends it with a value whose
// interruption is set.
struct CalibratingRun {
    std::vector<CalibratedLine> lines;
    int interruption = 0;
};

// One calibrating run; its output is held in memory only.
Result<CalibratingRun> run_once(const std::string& vantrel, const std::vector<std::string>& words, std::uint32_t cpu,
                                int signal_fd)
{
    // watch takes a PendingFile, so the memory file is wrapped in one. It is never committed, and
    // final_path holds words rather than a path. The descriptor is closed by hand on each way out
    // below.
    PendingFile memory;
    memory.fd = memfd_create("vantrel-calibration", MFD_CLOEXEC);
    memory.final_path = "the calibration's output";
    if (memory.fd < 0) {
        return {std::nullopt, {std::string("cannot hold the calibration's output: ") + std::strerror(errno)}};
    }
    const VantrelStart start = start_vantrel(vantrel, words, cpu, memory.fd, false);
    if (start.failure) {
        close(memory.fd);
        return {std::nullopt, *start.failure};
    }
    Progress silent; // the progress line is drawn by the caller
    const Ending ending = watch(start, signal_fd, memory, silent);
    // The output is read before the close, which may release the memory file's contents, and
    // before it is known whether the run succeeded.
    const std::string output = written_to(memory.fd);
    close(memory.fd);
    // Interruption is tested first, so that a run ended because the recording was asked to stop is
    // not reported as a failed one.
    if (ending.interruption != 0) {
        return {CalibratingRun{{}, ending.interruption}, {}};
    }
    const std::string command = "the calibrating run " + vantrel + " " + joined_words(words);
    if (ending.failure) {
        return {std::nullopt, {ending.failure->message + " in " + command, ending.failure->exit_status}};
    }
    if (ending.killed_by != 0) {
        // The status follows the shell's convention of 128 plus the signal: a run killed by
        // SIGKILL, 9, gives 137.
        return {std::nullopt,
                {command + " was killed by " + std::string(strsignal(ending.killed_by)), 128 + ending.killed_by}};
    }
    if (ending.exit_status != 0) {
        return {std::nullopt,
                {command + " failed with exit status " + std::to_string(ending.exit_status), ending.exit_status}};
    }
    return {CalibratingRun{calibrated_lines(output), 0}, {}};
}

} // namespace

Result<Calibration> calibrate(const std::string& vantrel, std::uint32_t cpu, std::int32_t sweep_megabytes,
                              std::int32_t flow_megabytes, int signal_fd, bool show,
                              std::optional<std::uint32_t> trusted)
{
    Calibration calibration;
    const std::pair<PlanPart, std::int32_t> parts[]
        = {{PlanPart::sweeps, sweep_megabytes}, {PlanPart::kernels, flow_megabytes}};
    for (const auto& [part, megabytes] : parts) {
        std::vector<CalibratedLine>& lines
            = part == PlanPart::sweeps ? calibration.sweep_lines : calibration.kernel_lines;
        const std::uint32_t trusted_units = trusted.value_or(trusted_units_of(part));
        std::optional<CalibrationRun> next = CalibrationRun{1, megabytes};
        // The bound holds for each part separately. Reaching it is no failure: the lines gathered
        // so far stand, even if the deciding one is not yet trusted.
        for (std::uint32_t round = 0; next && round < most_calibration_rounds + most_deciding_line_runs; ++round) {
            std::vector<std::string> words = part_words(part, next->megabytes_per_array);
            words.insert(words.end(), {"-g", std::to_string(next->gigabytes_per_pass)});
            calibration.commands.push_back(joined_words(words));
            if (show) {
                show_status("calibrating: vantrel " + joined_words(words));
            }
            const Result<CalibratingRun> run = run_once(vantrel, words, cpu, signal_fd);
            if (show) {
                // The status is emptied before the result is looked at, so the early returns below
                // do so too.
                show_status("");
            }
            if (!run.value) {
                return {std::nullopt, run.failure};
            }
            // The result has a value here, holding the lines of the runs that finished, so callers
            // must look at interruption before using it as complete.
            if (run.value->interruption != 0) {
                calibration.interruption = run.value->interruption;
                return {calibration, {}};
            }
            merge_calibration(lines, run.value->lines);
            // The lines that may decide -g first; after them, the one that
            // does, until it is trusted too.
            next = round + 1 < most_calibration_rounds ? next_calibration(part, lines, megabytes, trusted_units)
                                                       : std::nullopt;
            // This is reached when next_calibration asks for nothing or its rounds are used up.
            // Were most_calibration_rounds 3, rounds 0 and 1 could ask it, and from round 2 on
            // only the deciding line would be run again. If this gives nothing either, the part is
            // done.
            if (!next) {
                next = deciding_line_again(part, lines, megabytes, trusted_units);
            }
        }
    }
    return {calibration, {}};
}
