// vantrel-record from its command line to the saved files. Everything that
// can be refused is refused before vantrel first runs; a run is saved only
// when vantrel ended well or was interrupted after measuring something, and
// its bytes are never changed.
#include "record/record.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "format/machine_file.h"
#include "format/result_lines.h"
#include "format/version.h"
#include "record/build_facts.h"
#include "record/calibrate.h"
#include "record/child.h"
#include "record/default_plan.h"
#include "record/directories.h"
#include "record/machine.h"
#include "record/noise.h"
#include "record/options.h"
#include "record/output_files.h"
#include "record/plan.h"
#include "record/system_facts.h"
#include "record/terminal.h"
#include "record/watch.h"
#include "support/failure.h"
#include "support/files.h"
#include "support/text.h"
#include "system/cpus.h"
#include "system/machine.h"

namespace {

// Exit statuses of vantrel-record's own; vantrel's are passed on as they are.
constexpr int cannot_record = 1;
constexpr int usage_error = 2;
constexpr int vantrel_missing = 127;

constexpr std::string_view program_name = "vantrel-record";

int refuse_usage(const std::string& message)
{
    report_error(program_name, message);
    std::fprintf(stderr, "Try 'vantrel-record --help' for more information.\n");
    return usage_error;
}

std::string real_path(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) == nullptr ? "" : resolved;
}

struct Vantrel {
    std::string path;
    bool this_build = false; // the vantrel built with vantrel-record
    Result<BuildFacts> build; // as its file tells them
};

// The vantrel asked for, else the one installed beside vantrel-record (the
// one of its own build), else the first on PATH.
Result<Vantrel> find_vantrel(const std::string& requested)
{
    const std::string own_dir = own_directory();
    const std::string beside = own_dir.empty() ? "" : own_dir + "/vantrel";
    Vantrel vantrel;
    if (!requested.empty()) {
        vantrel.path = find_on_path(requested);
        if (vantrel.path.empty() || access(vantrel.path.c_str(), X_OK) != 0) {
            return {
                std::nullopt,
                {"cannot run " + requested + ": " + (vantrel.path.empty() ? "not found on PATH" : std::strerror(errno)),
                 vantrel_missing}};
        }
    } else if (!beside.empty() && access(beside.c_str(), X_OK) == 0) {
        vantrel.path = beside;
    } else {
        vantrel.path = find_on_path("vantrel");
        if (vantrel.path.empty()) {
            return {std::nullopt,
                    {"cannot find vantrel: it is neither beside vantrel-record (in " + own_dir
                         + ") nor on PATH; name it with --vantrel PATH",
                     vantrel_missing}};
        }
    }
    const std::string resolved = real_path(vantrel.path);
    vantrel.this_build = !resolved.empty() && !beside.empty() && resolved == real_path(beside);
    vantrel.build = read_build_facts(vantrel.path);
    return {vantrel, {}};
}

// "SIGINT" for SIGINT, "signal 40" for one without a name.
std::string signal_name(int signal)
{
    const char* abbreviation = sigabbrev_np(signal);
    return abbreviation == nullptr ? "signal " + std::to_string(signal) : std::string("SIG") + abbreviation;
}

std::string joined(const std::string& program, const std::vector<std::string>& words)
{
    std::string text = program;
    for (const std::string& word : words) {
        text += " " + word;
    }
    return text;
}

// What a recording runs for each saved run: vantrel's words for each of its
// vantrel runs, whose outputs follow one another in the saved file, and why
// they were chosen when the user did not give them.
struct RecordPlan {
    std::vector<std::vector<std::string>> runs;
    std::vector<std::string> reasons;
    std::vector<TimedRun> timed_runs; // of one saved run, for the progress line
};

// The machine file's facts for one run: the compiler and flags that the
// vantrel run carries in its file, else why it does not; its version is the
// build's own when it is the vantrel built with vantrel-record, else its
// banner's.
MachineFacts run_facts(const RecordPlan& plan, const Vantrel& vantrel, std::uint32_t cpu, std::time_t date,
                       const std::string& output_head, const Noise& noise)
{
    MachineFacts facts = read_system_facts(SystemRoots{}, cpu);
    facts.date = utc_date_text(date);
    facts.vantrel_version = vantrel.this_build ? vantrel_version : version_from_banner(output_head);
    if (vantrel.build.value) {
        facts.compiler = vantrel.build.value->compiler;
        facts.build_flags = vantrel.build.value->build_flags;
    } else {
        facts.build_facts = "not known: " + vantrel.build.failure.message;
    }
    for (const std::vector<std::string>& words : plan.runs) {
        (facts.command.empty() ? facts.command : facts.next_commands.emplace_back()) = joined(vantrel.path, words);
    }
    facts.chosen_because = plan.reasons;
    add_noise(facts, noise);
    return facts;
}

// Saves the machine file, then puts the output in place under its name: a
// NAME-K.txt never stands without its NAME-K.machine.
Outcome save(PendingFile& output, const MachineFacts& facts, const std::string& machine_path)
{
    PendingFile machine = create_pending(machine_path);
    if (!machine.failure.empty()) {
        return Failure{machine.failure};
    }
    if (const int error = write_all(machine.fd, machine_file_text(facts)); error != 0) {
        Failure failure{"cannot write " + machine_path + ": " + std::strerror(error)};
        discard_pending(machine);
        return failure;
    }
    if (Outcome failure = commit_pending(machine)) {
        return failure;
    }
    Outcome failure = commit_pending(output);
    if (failure) {
        unlink(machine_path.c_str());
    }
    return failure;
}

// The words of the run, without the status it ended with.
std::string run_name(std::uint32_t run, std::uint32_t runs)
{
    return "run " + std::to_string(run) + " of " + std::to_string(runs);
}

// vantrel ends by these signals only after writing every complete result
// line and the label of the timed run under way: what it measured is whole.
bool ends_with_its_output(int signal)
{
    return signal == SIGINT || signal == SIGTERM || signal == SIGHUP;
}

std::size_t result_lines_in(const std::string& output)
{
    std::string unfinished;
    return take_result_lines(unfinished, output);
}

// "; run 3 of 3 not started", "; runs 2 to 3 of 3 not started", or nothing
// after the last run.
std::string runs_not_started(std::uint32_t run, std::uint32_t runs)
{
    if (run == runs) {
        return "";
    }
    const std::string of_runs = " of " + std::to_string(runs) + " not started";
    return run + 1 == runs ? "; run " + std::to_string(runs) + of_runs
                           : "; runs " + std::to_string(run + 1) + " to " + std::to_string(runs) + of_runs;
}

// Keeps an interrupted run that holds `results` complete result lines, as a
// complete one is kept, and ends as the interruption calls for.
int keep_interrupted(const RecordOptions& options, const RecordPlan& plan, const Vantrel& vantrel, std::uint32_t cpu,
                     std::uint32_t run, std::time_t date, const Noise& noise, const Ending& ending, PendingFile& output,
                     const std::string& text, std::size_t results)
{
    const std::string cause = ending.interruption != 0
        ? "stopped by " + signal_name(ending.interruption)
        : "vantrel was killed by " + signal_name(ending.killed_by) + " (" + strsignal(ending.killed_by) + ")";
    const std::string machine_path = saved_machine_path(options.name, run);
    const Outcome failure = save(output, run_facts(plan, vantrel, cpu, date, text.substr(0, 256), noise), machine_path);
    if (!failure) {
        report_error(program_name,
                     cause + "; " + run_name(run, options.runs) + " was interrupted: "
                         + (results == 1 ? "its one complete result line is"
                                         : "its " + std::to_string(results) + " complete result lines are")
                         + " kept in " + output.final_path + ", with " + machine_path
                         + runs_not_started(run, options.runs));
    } else {
        discard_pending(output);
        report_error(program_name, cause + "; " + failure->message + "; " + run_name(run, options.runs) + " not saved");
    }
    if (ending.interruption != 0) {
        end_by_signal(ending.interruption);
    }
    return 128 + ending.killed_by;
}

// One run, from its pending file to its saved files; the exit status to end
// with, or -1 to go on with the next run.
int record_one(const RecordOptions& options, const RecordPlan& plan, const Vantrel& vantrel, std::uint32_t cpu,
               std::uint32_t run, int signal_fd, Progress& progress)
{
    PendingFile output = create_pending(saved_output_path(options.name, run));
    if (!output.failure.empty()) {
        report_error(program_name, output.failure);
        return cannot_record;
    }
    progress.point.run = run;
    progress.point.results_done = 0;
    progress.pending.clear();
    draw(progress);

    const std::time_t date = std::time(nullptr);
    const NoiseSample noise_before = sample_noise(SystemRoots{}, cpu);
    // Each vantrel run of the plan in turn, into the one output, until one
    // does not end well.
    VantrelStart start;
    Ending ending;
    std::string first_head;
    for (const std::vector<std::string>& words : plan.runs) {
        start = start_vantrel(vantrel.path, words, cpu, output.fd, progress.shown);
        ending = Ending{};
        progress.pending.clear();
        if (start.pid > 0) {
            ending = watch(start, signal_fd, output, progress);
        }
        if (first_head.empty()) {
            first_head = ending.head;
        }
        if (!start.failure.empty() || !ending.failure.empty() || ending.exit_status != 0) {
            break;
        }
    }
    ending.head = first_head;
    const Noise noise = noise_between(noise_before, sample_noise(SystemRoots{}, cpu), clock_ticks_per_second());
    if (progress.shown) {
        show_status("");
    }
    const std::string not_saved = "; " + run_name(run, options.runs) + " not saved";
    if (!start.failure.empty()) {
        discard_pending(output);
        report_error(program_name, start.failure);
        return start.failure_status;
    }
    if (ending.failure.empty() && ends_with_its_output(ending.killed_by)) {
        const std::string text = read_whole_file(output.temporary_path).value.value_or("");
        const std::size_t results = result_lines_in(text);
        if (results > 0) {
            return keep_interrupted(options, plan, vantrel, cpu, run, date, noise, ending, output, text, results);
        }
    }
    if (ending.interruption != 0) {
        discard_pending(output);
        report_error(program_name, "stopped by " + signal_name(ending.interruption) + not_saved);
        end_by_signal(ending.interruption);
    }
    if (!ending.failure.empty()) {
        discard_pending(output);
        report_error(program_name, ending.failure + not_saved);
        return cannot_record;
    }
    if (ending.killed_by != 0) {
        discard_pending(output);
        report_error(program_name,
                     "vantrel was killed by " + signal_name(ending.killed_by) + " (" + strsignal(ending.killed_by) + ")"
                         + not_saved);
        return 128 + ending.killed_by;
    }
    if (ending.exit_status != 0) {
        discard_pending(output);
        report_error(program_name, "vantrel failed with exit status " + std::to_string(ending.exit_status) + not_saved);
        return ending.exit_status;
    }
    // Written straight into the file, the output's banner is read back.
    const std::string head
        = progress.shown ? ending.head : read_whole_file(output.temporary_path).value.value_or("").substr(0, 256);
    const std::string machine_path = saved_machine_path(options.name, run);
    if (const Outcome failure = save(output, run_facts(plan, vantrel, cpu, date, head, noise), machine_path)) {
        discard_pending(output);
        report_error(program_name, failure->message + not_saved);
        return cannot_record;
    }
    if (noise.disturbed) {
        report_error(program_name,
                     run_name(run, options.runs) + " was disturbed: " + disturbance_text(noise, cpu) + "; it is kept");
    }
    if (progress.shown) {
        report_error(program_name, "saved " + output.final_path + " and " + machine_path);
    }
    return -1;
}

std::string words_text(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words) {
        text += " " + word;
    }
    return text;
}

// The default plan for this machine, from its last-level cache and a
// calibration on `cpu`, said on standard error with its reasons.
Result<RecordPlan> default_record_plan(const Vantrel& vantrel, std::uint32_t cpu, int signal_fd, bool shown,
                                       std::uint32_t runs)
{
    const std::optional<Cache> cache = last_level_cache(read_system_facts(SystemRoots{}, cpu).caches);
    const std::uint64_t cache_kb = cache ? cache->size_kb : assumed_last_level_cache_kb;
    report_error(program_name,
                 "no options for vantrel: calibrating on CPU " + std::to_string(cpu)
                     + " to size the sweeps and the kernels for this machine (not saved)");
    const NoiseSample noise_before = sample_noise(SystemRoots{}, cpu);
    const Result<Calibration> calibration
        = calibrate(vantrel.path, cpu, sweep_megabytes_for(cache_kb), flow_megabytes_for(cache_kb), signal_fd, shown);
    const Noise noise = noise_between(noise_before, sample_noise(SystemRoots{}, cpu), clock_ticks_per_second());
    if (!calibration.value) {
        return {std::nullopt, calibration.failure};
    }
    if (calibration.value->interruption != 0) {
        report_error(program_name,
                     "stopped by " + signal_name(calibration.value->interruption)
                         + " while calibrating; nothing saved");
        end_by_signal(calibration.value->interruption);
    }
    const DefaultPlan chosen
        = choose_default_plan(cache, calibration.value->sweep_lines, calibration.value->kernel_lines);
    RecordPlan plan;
    plan.reasons = chosen.reasons;
    std::string commands;
    for (const ChosenRun& run : chosen.runs) {
        plan.runs.push_back(run.words);
        std::vector<TimedRun> timed = timed_runs(run.words);
        for (std::size_t at = 0; at < timed.size() && at < run.seconds_per_line.size(); ++at) {
            timed[at].estimated_seconds = run.seconds_per_line[at];
        }
        plan.timed_runs.insert(plan.timed_runs.end(), timed.begin(), timed.end());
        commands += (commands.empty() ? "vantrel" : ", then vantrel") + words_text(run.words);
    }
    std::string calibrating_runs;
    for (const std::string& words : calibration.value->commands) {
        calibrating_runs += (calibrating_runs.empty() ? "" : ", ") + words;
    }
    report_error(program_name, format("calibrated in %.0f s with vantrel ", noise.elapsed_seconds) + calibrating_runs);
    if (noise.disturbed) {
        report_error(program_name,
                     "the calibration was disturbed: " + disturbance_text(noise, cpu)
                         + "; the -g chosen may be too small for 100 units a line");
    }
    report_error(program_name,
                 "each run is " + commands + ": about " + duration_text(chosen.seconds_per_saved_run * runs) + " for "
                     + std::to_string(runs) + (runs == 1 ? " run" : " runs") + ", from the calibration's rates");
    for (const std::string& reason : plan.reasons) {
        report_error(program_name, "chosen because " + reason);
    }
    return {plan, {}};
}

bool is_directory(const std::string& path)
{
    struct stat facts { };
    return stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

} // namespace

int run_record(int count, const char* const words[])
{
    const RecordOptionReading reading = read_record_options(std::vector<std::string>(words, words + count));
    const RecordOptions& options = reading.options;
    if (options.help) {
        std::fputs(record_usage, stdout);
        return std::fflush(stdout) == 0 ? 0 : cannot_record;
    }
    if (options.version) {
        std::printf("vantrel-record %s\n", vantrel_version);
        return std::fflush(stdout) == 0 ? 0 : cannot_record;
    }
    if (!reading.error.empty()) {
        return refuse_usage(reading.error);
    }
    if (options.name.ends_with('/') || is_directory(options.name)) {
        return refuse_usage("NAME " + options.name + " is a directory; give the saved runs a name in it, as in "
                            + options.name + (options.name.ends_with('/') ? "" : "/") + "mybox");
    }

    if (!options.vantrel_words.empty() && !runs_a_benchmark(options.vantrel_words)) {
        return refuse_usage("the options for vantrel run no benchmark: choose one or more of -i, -f, -e and -p, "
                            "without -h");
    }

    const Result<Vantrel> found = find_vantrel(options.vantrel_path);
    if (!found.value) {
        return reported(program_name, found.failure);
    }
    const Vantrel& vantrel = *found.value;
    const CpuFacts cpus = read_cpu_facts(SystemRoots{});
    const CpuChoice choice = choose_cpu(options.cpu, cpus);
    if (!choice.cpu) {
        report_error(program_name, choice.refusal + (options.cpu ? "; choose another with --cpu N" : ""));
        return cannot_record;
    }
    if (!options.force) {
        const std::string existing = first_existing_saved_file(options.name, options.runs);
        if (!existing.empty()) {
            report_error(program_name,
                         existing + " exists; choose another NAME, or add --force to replace the saved runs");
            return cannot_record;
        }
    }
    if (const Outcome failure = make_directories_for(options.name)) {
        return reported(program_name, *failure);
    }
    // The first file is tried before a calibration that may take a while.
    PendingFile trial = create_pending(saved_output_path(options.name, 1));
    if (!trial.failure.empty()) {
        report_error(program_name, trial.failure);
        return cannot_record;
    }
    discard_pending(trial);
    keep_off_cpu(*choice.cpu, cpus.allowed);
    const int signal_fd = recording_signals_fd();
    if (signal_fd < 0) {
        report_error(program_name, std::string("cannot watch for signals: ") + std::strerror(errno));
        return cannot_record;
    }

    Progress progress;
    progress.shown = error_is_terminal();
    const Result<RecordPlan> plan = options.vantrel_words.empty()
        ? default_record_plan(vantrel, *choice.cpu, signal_fd, progress.shown, options.runs)
        : Result<RecordPlan>{RecordPlan{{options.vantrel_words}, {}, timed_runs(options.vantrel_words)}, {}};
    if (!plan.value) {
        return reported(program_name, plan.failure);
    }
    progress.plan = plan.value->timed_runs;
    progress.point.runs = options.runs;
    progress.start = std::chrono::steady_clock::now();
    for (std::uint32_t run = 1; run <= options.runs; ++run) {
        const int status = record_one(options, *plan.value, vantrel, *choice.cpu, run, signal_fd, progress);
        if (status >= 0) {
            return status;
        }
    }
    return 0;
}
