// One run of a recording, from its pending file to its saved files. A run
// is saved only when vantrel ended well or was interrupted after measuring
// something, and its bytes are never changed.
#include "record/one_run.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <optional>
#include <string>
#include <unistd.h>

#include "format/bandwidth_lines.h"
#include "format/cores_lines.h"
#include "format/latency_lines.h"
#include "format/machine_file.h"
#include "format/version.h"
#include "record/child.h"
#include "record/machine.h"
#include "record/messages.h"
#include "record/noise.h"
#include "record/output_files.h"
#include "record/reference.h"
#include "record/run_end.h"
#include "record/system_facts.h"
#include "record/terminal.h"
#include "record/vantrel_words.h"
#include "support/failure.h"
#include "support/files.h"
#include "support/text.h"

namespace {

constexpr std::string_view program_name = "vantrel-record";

// The banner is read from this much of the output's start.
constexpr std::size_t head_bytes = 256;

// What watching the vantrel runs of one saved run gave.
struct Watched {
    Outcome not_started; // vantrel could not be started
    Ending ending; // of the last vantrel run; its head the first one's
    std::time_t date = 0;
    Noise noise;
    std::vector<std::string> noise_left_out; // the commands of the runs on several CPUs
    Program last_program = Program::vantrel; // of the last run started
    // The reference just before the first program and just after the last.
    ReferenceBlocks reference_blocks;
    ReferenceTaking reference_before;
    ReferenceTaking reference_after;
};

std::string joined(const std::string& program, const std::vector<std::string>& words)
{
    return words.empty() ? program : program + " " + joined_words(words);
}

// The machine file's facts for one run: the compiler and flags that the
// vantrel run carries in its file, else why it does not; its version is the
// build's own when it is the vantrel built with vantrel-record, else its
// banner's.
// The width and instruction set a vantrel-bandwidth run chose, from its
// header in the output: the first such run's, when the plan has one.
void add_bandwidth_width(MachineFacts& facts, const Recording& recording, const PendingFile& output)
{
    const std::vector<Program>& programs = recording.plan.programs;
    if (std::find(programs.begin(), programs.end(), Program::bandwidth) == programs.end()) {
        return;
    }
    const std::optional<BandwidthHeader> header
        = read_bandwidth_header(read_whole_file(output.temporary_path).value.value_or(""));
    if (header) {
        facts.bandwidth_width = header->width;
        facts.bandwidth_instructions = header->instructions;
    }
}

// The reference taken before and after the run, or why there is none.
void add_reference(MachineFacts& facts, const Recording& recording, const Watched& watched)
{
    const Result<Vantrel>& program = recording.reference_program;
    if (!program.value) {
        facts.reference_none = program.failure.message;
        return;
    }
    const ReferenceTaking& before = watched.reference_before;
    const ReferenceTaking& after = watched.reference_after;
    if (!before.reads) {
        facts.reference_none = "before the run, " + before.why_none;
    } else if (!after.reads) {
        facts.reference_none = after.why_none.empty() ? std::string("not taken after the run, which did not end well")
                                                      : "after the run, " + after.why_none;
    } else {
        // Only the vantrel-bandwidth of the recorder's own build is known by
        // its version: another may be any build.
        facts.reference = Reference{
            *before.reads, *after.reads, watched.reference_blocks.l1d_kb, watched.reference_blocks.memory_kb,
            program.value->this_build ? std::string(vantrel_version) : std::string(reference_version_unknown)};
    }
}

MachineFacts run_facts(const Recording& recording, const Watched& watched, const std::string& output_head)
{
    // The build of the first program run, whose banner heads the output.
    const Vantrel& vantrel = program_to_run(recording, program_of_run(recording.plan, 0));
    MachineFacts facts = read_system_facts(recording.roots, recording.cpu);
    facts.date = utc_date_text(watched.date);
    facts.vantrel_version = vantrel.this_build ? vantrel_version : version_from_banner(output_head);
    if (vantrel.build.value) {
        facts.compiler = vantrel.build.value->compiler;
        facts.build_flags = vantrel.build.value->build_flags;
    } else {
        facts.build_facts = "not known: " + vantrel.build.failure.message;
    }
    for (std::size_t at = 0; at < recording.plan.runs.size(); ++at) {
        const std::string& path = program_to_run(recording, program_of_run(recording.plan, at)).path;
        (facts.command.empty() ? facts.command : facts.next_commands.emplace_back())
            = joined(path, recording.plan.runs[at]);
    }
    facts.chosen_because = recording.plan.reasons;
    add_reference(facts, recording, watched);
    add_noise(facts, watched.noise);
    if (!watched.noise_left_out.empty()) {
        std::string commands;
        for (const std::string& command : watched.noise_left_out) {
            commands += (commands.empty() ? "" : ", ") + command;
        }
        facts.noise_unseen += "; nothing over " + commands + ", whose own threads fill the other cpus";
    }
    return facts;
}

// vantrel ends by these signals only after writing every complete result
// line and the label of the timed run under way: what it measured is whole.
bool ends_with_its_output(int signal)
{
    return signal == SIGINT || signal == SIGTERM || signal == SIGHUP;
}

// The complete result lines of an output: vantrel's, and the companions'
// (a chase's, a stream's on one core or on many), each read by its format's
// own reader.
std::size_t result_lines_in(const std::string& output)
{
    std::string unfinished;
    std::size_t results = take_result_lines(unfinished, output);
    const std::string_view complete = std::string_view(output).substr(0, output.size() - unfinished.size());
    for_each_line(complete, [&](std::string_view line) {
        if (read_latency_line(line).kind == LatencyLineKind::result || read_bandwidth_line(line)
            || read_cores_line(line)) {
            ++results;
        }
    });
    return results;
}

// The progress line at the start of run `run`.
void start_progress(Progress& progress, std::uint32_t run)
{
    progress.point.run = run;
    progress.point.results_done = 0;
    progress.pending.clear();
    draw(progress);
}

// Each program run of the plan in turn, into the one output, until one does
// not end well; with the machine's noise over those pinned to the
// recording's CPU (a run on several CPUs fills the others with its own
// threads, which their busy time cannot tell from other work).
Watched watch_plan(Recording& recording, PendingFile& output)
{
    Watched watched;
    // The real time, to the second: std::time may read a coarse clock that
    // lags a tick behind it, and date the run before it started.
    watched.date = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::optional<Noise> noise;
    std::string load_average_before; // of runs on several CPUs, when no other run measured noise
    std::string load_average_after;
    std::string first_head;
    // The reference first, and never while a program of the run is running.
    const Result<Vantrel>& reference = recording.reference_program;
    if (reference.value) {
        watched.reference_blocks = reference_blocks(read_system_facts(recording.roots, recording.cpu).caches);
        watched.reference_before
            = take_reference(reference.value->path, watched.reference_blocks, recording.cpu, recording.signal_fd);
        if (watched.reference_before.interruption != 0) {
            watched.ending.interruption = watched.reference_before.interruption;
            watched.noise = Noise{};
            return watched;
        }
    }
    for (std::size_t at = 0; at < recording.plan.runs.size(); ++at) {
        const std::vector<std::string>& words = recording.plan.runs[at];
        const Program program = program_of_run(recording.plan, at);
        watched.last_program = program;
        const std::string& path = program_to_run(recording, program).path;
        const bool several_cpus = runs_on_several_cpus(program, words);
        const NoiseSample noise_before = sample_noise(recording.roots, recording.cpu);
        const VantrelStart start = several_cpus
            ? start_on_cpus(path, words, recording.allowed, output.fd, recording.progress.shown)
            : start_vantrel(path, words, recording.cpu, output.fd, recording.progress.shown);
        watched.ending = Ending{};
        recording.progress.pending.clear();
        if (start.pid > 0) {
            watched.ending = watch(start, recording.signal_fd, output, recording.progress);
        }
        if (first_head.empty()) {
            first_head = watched.ending.head;
        }
        if (start.failure) {
            watched.not_started = start.failure;
            break;
        }
        if (!several_cpus) {
            const Noise part
                = noise_between(noise_before, sample_noise(recording.roots, recording.cpu), clock_ticks_per_second());
            noise = noise ? noise_together(*noise, part) : part;
        } else {
            watched.noise_left_out.push_back(joined(path, words));
            // The load average still tells of the machine around it.
            if (load_average_before.empty()) {
                load_average_before = noise_before.load_average;
            }
            load_average_after = read_load_average(recording.roots);
        }
        if (watched.ending.failure || watched.ending.exit_status != 0) {
            break;
        }
        if (program != Program::vantrel) {
            count_whole_run(recording.progress);
        }
    }
    watched.ending.head = first_head;
    const Ending& ending = watched.ending;
    if (reference.value && watched.reference_before.reads && !watched.not_started && !ending.failure
        && ending.exit_status == 0 && ending.interruption == 0) {
        watched.reference_after
            = take_reference(reference.value->path, watched.reference_blocks, recording.cpu, recording.signal_fd);
        // The run is whole and is saved; the signal, taken while the
        // reference ran, is raised again (it stays blocked, so pending) for
        // the recording to stop at once after it.
        if (watched.reference_after.interruption != 0) {
            raise(watched.reference_after.interruption);
        }
    }
    if (!noise) {
        noise = Noise{};
        noise->load_average_before = load_average_before;
        noise->load_average_after = load_average_after;
    }
    watched.noise = *noise;
    if (recording.progress.shown) {
        show_status("");
    }
    return watched;
}

// Saves the run under the first free number from `first_number` and says
// where, when that is not the number it was meant to have: another
// recording, or the user, took that one while it ran.
Result<SavedPlace> save(const Recording& recording, std::uint32_t first_number, std::uint32_t run, PendingFile& output,
                        const MachineFacts& facts)
{
    const RecordOptions& options = recording.options;
    Result<SavedPlace> saved = save_run(options.name, first_number, output, machine_file_text(facts), options.force);
    if (saved.value && saved.value->number != first_number) {
        report_error(program_name,
                     say(Said::file_appeared,
                         {saved_output_path(options.name, first_number), saved_machine_path(options.name, first_number),
                          recording.side + run_name(run, options.runs), saved.value->output_path}));
    }
    return saved;
}

// The run's end before anything is saved or discarded.
RunEnd end_of(const Recording& recording, std::uint32_t run, const Watched& watched)
{
    RunEnd end;
    end.run = run;
    end.runs = recording.options.runs;
    end.not_surveyed = recording.not_surveyed;
    end.program_name = program_file_name(watched.last_program);
    end.side = recording.side;
    const Ending& ending = watched.ending;
    end.interruption = ending.interruption;
    end.killed_by = ending.killed_by;
    end.exit_status = ending.exit_status;
    if (watched.not_started) {
        end.cause = RunCause::not_started;
        end.failure = watched.not_started;
    } else if (ending.interruption != 0) {
        end.cause = RunCause::stopped;
    } else if (ending.failure) {
        end.cause = RunCause::cannot_record;
        end.failure = ending.failure;
    } else if (ending.killed_by != 0) {
        end.cause = RunCause::vantrel_killed;
    } else if (ending.exit_status != 0) {
        end.cause = RunCause::vantrel_failed;
    }
    return end;
}

// Saves the run as `end.fate` says, kept or saved, or discards it when it
// cannot be saved.
void save_as(const Recording& recording, RunEnd& end, std::uint32_t& next_number, PendingFile& output,
             const Watched& watched, const std::string& head)
{
    MachineFacts facts = run_facts(recording, watched, head);
    add_bandwidth_width(facts, recording, output);
    const Result<SavedPlace> saved = save(recording, next_number, end.run, output, facts);
    if (!saved.value) {
        end.fate = RunFate::discarded;
        end.failure = saved.failure;
        return;
    }
    end.place = saved.value;
    if (end.fate == RunFate::saved) {
        next_number = saved.value->number + 1;
    }
}

} // namespace

RunEnd record_one(Recording& recording, std::uint32_t run, std::uint32_t& next_number)
{
    Result<PendingFile> created = create_pending(saved_output_path(recording.options.name, run));
    if (!created.value) {
        RunEnd end = end_of(recording, run, Watched{});
        end.cause = RunCause::not_started;
        end.failure = created.failure;
        return end;
    }
    PendingFile& output = *created.value;
    start_progress(recording.progress, run);
    const Watched watched = watch_plan(recording, output);
    RunEnd end = end_of(recording, run, watched);
    const Ending& ending = watched.ending;

    // An interrupted run that measured something is kept as a complete one is.
    if (!watched.not_started && !ending.failure && ends_with_its_output(ending.killed_by)) {
        const std::string text = read_whole_file(output.temporary_path).value.value_or("");
        end.results = result_lines_in(text);
        if (end.results > 0) {
            end.fate = RunFate::kept;
            save_as(recording, end, next_number, output, watched, text.substr(0, head_bytes));
            return end;
        }
    }
    if (end.cause != RunCause::finished) {
        discard_pending(output);
        return end;
    }
    // A run without one result line (a vantrel that printed nothing, or
    // only its banner) measured nothing: never saved as if it had.
    const std::string text = read_whole_file(output.temporary_path).value.value_or("");
    if (result_lines_in(text) == 0) {
        discard_pending(output);
        end.failure = Failure{say(Said::no_result_line, {end.program_name})};
        return end;
    }
    // Written straight into the file, the output's banner is read back.
    const std::string head = recording.progress.shown ? ending.head : text.substr(0, head_bytes);
    end.fate = RunFate::saved;
    save_as(recording, end, next_number, output, watched, head);
    if (end.place && watched.noise.disturbed) {
        end.disturbance = disturbance_text(watched.noise, recording.cpu);
    }
    return end;
}
