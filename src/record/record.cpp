// vantrel-record from its command line to the saved files. Everything that
// can be refused is refused before vantrel first runs; a run is saved only
// when vantrel ended well or was interrupted after measuring something, and
// its bytes are never changed.
#include "record/record.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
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
#include "record/every_cpu.h"
#include "record/machine.h"
#include "record/noise.h"
#include "record/options.h"
#include "record/output_files.h"
#include "record/plan.h"
#include "record/saving.h"
#include "record/system_facts.h"
#include "record/terminal.h"
#include "record/vantrel_words.h"
#include "record/watch.h"
#include "support/failure.h"
#include "support/files.h"
#include "support/standard_output.h"
#include "support/text.h"
#include "system/cpus.h"
#include "system/machine.h"

namespace {

// Exit statuses of vantrel-record's own; vantrel's are passed on as they are.
constexpr int cannot_record = 1;
constexpr int vantrel_missing = 127;

constexpr std::string_view program_name = "vantrel-record";

int refuse_usage(const Failure& failure)
{
    report_error(program_name, failure.message);
    (void)write_all(STDERR_FILENO, try_help_line(program_name));
    return failure.exit_status;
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
    return words.empty() ? program : program + " " + joined_words(words);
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

// The words of the run, without the status it ended with.
std::string run_name(std::uint32_t run, std::uint32_t runs)
{
    return "run " + std::to_string(run) + " of " + std::to_string(runs);
}

// Saves the run under the first free number from `first_number` (the
// run's own with --force) and says where, when that is not the number it
// was meant to have: another recording, or the user, took that one while it
// ran.
Result<SavedPlace> save(const RecordOptions& options, std::uint32_t first_number, std::uint32_t run,
                        PendingFile& output, const MachineFacts& facts)
{
    Result<SavedPlace> saved = save_run(options.name, first_number, output, machine_file_text(facts), options.force);
    if (saved.value && saved.value->number != first_number) {
        report_error(program_name,
                     saved_output_path(options.name, first_number) + " or "
                         + saved_machine_path(options.name, first_number)
                         + " appeared since the recording started, and is kept; " + run_name(run, options.runs)
                         + " is saved as " + saved.value->output_path + " instead");
    }
    return saved;
}

// The message for a run saved without its machine file; empty when it has one.
std::string without_machine(const SavedPlace& place)
{
    return place.machine_failure ? place.machine_failure->message + "; " + place.output_path
            + " is saved without its machine file " + place.machine_path
                                 : "";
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

// "; cpu 7 not surveyed", "; cpus 5-7,9 not surveyed": the CPUs of a survey
// after the one at `at`, which a recording that stops there never runs on;
// nothing at its last CPU, and without --every-cpu.
std::string cpus_not_surveyed(const std::vector<SurveyedCpu>& survey, std::size_t at)
{
    CpuSet rest;
    for (std::size_t next = at + 1; next < survey.size(); ++next) {
        rest.insert(survey[next].cpu);
    }
    if (rest.empty()) {
        return "";
    }
    return (rest.size() == 1 ? "; cpu " : "; cpus ") + cpu_list_text(rest) + " not surveyed";
}

// Ends the recording with its last message, as the signal that asked it to
// stop would have ended it.
[[noreturn]] void stop_by(int signal, const std::string& message)
{
    report_error(program_name, message);
    end_by_signal(signal);
}

// Keeps an interrupted run that holds `results` complete result lines, as a
// complete one is kept; the recording ends with what this gives back, or at
// once when it was asked to stop. `not_surveyed` ends its message, as
// cpus_not_surveyed gives it.
Failure keep_interrupted(const RecordOptions& options, const RecordPlan& plan, const Vantrel& vantrel,
                         std::uint32_t cpu, std::uint32_t run, std::uint32_t number, std::time_t date,
                         const Noise& noise, const Ending& ending, PendingFile& output, const std::string& text,
                         std::size_t results, const std::string& not_surveyed)
{
    const std::string cause = ending.interruption != 0
        ? "stopped by " + signal_name(ending.interruption)
        : "vantrel was killed by " + signal_name(ending.killed_by) + " (" + strsignal(ending.killed_by) + ")";
    const Result<SavedPlace> saved
        = save(options, number, run, output, run_facts(plan, vantrel, cpu, date, text.substr(0, 256), noise));
    Failure end{"", 128 + ending.killed_by};
    if (saved.value) {
        const std::string missing = without_machine(*saved.value);
        end.message = cause + "; " + run_name(run, options.runs) + " was interrupted: "
            + (results == 1 ? "its one complete result line is"
                            : "its " + std::to_string(results) + " complete result lines are")
            + " kept in " + saved.value->output_path + (missing.empty() ? ", with " + saved.value->machine_path : "")
            + runs_not_started(run, options.runs) + not_surveyed;
        if (!missing.empty()) {
            report_error(program_name, end.message);
            end.message = missing;
        }
    } else {
        end.message
            = cause + "; " + saved.failure.message + "; " + run_name(run, options.runs) + " not saved" + not_surveyed;
    }
    if (ending.interruption != 0) {
        stop_by(ending.interruption, end.message);
    }
    return end;
}

// One run, from its pending file to its saved files; the failure the
// recording ends with, or none to go on with the next run. The message of a
// recording stopped by a signal, or that saved its run without the machine
// file, ends with `not_surveyed`.
Outcome record_one(const RecordOptions& options, const RecordPlan& plan, const Vantrel& vantrel, std::uint32_t cpu,
                   std::uint32_t run, std::uint32_t& next_number, int signal_fd, Progress& progress,
                   const std::string& not_surveyed)
{
    Result<PendingFile> created = create_pending(saved_output_path(options.name, run));
    if (!created.value) {
        return created.failure;
    }
    PendingFile& output = *created.value;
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
        if (start.failure || ending.failure || ending.exit_status != 0) {
            break;
        }
    }
    ending.head = first_head;
    const Noise noise = noise_between(noise_before, sample_noise(SystemRoots{}, cpu), clock_ticks_per_second());
    if (progress.shown) {
        show_status("");
    }
    const std::string not_saved = "; " + run_name(run, options.runs) + " not saved";
    if (start.failure) {
        discard_pending(output);
        return start.failure;
    }
    if (!ending.failure && ends_with_its_output(ending.killed_by)) {
        const std::string text = read_whole_file(output.temporary_path).value.value_or("");
        const std::size_t results = result_lines_in(text);
        if (results > 0) {
            return keep_interrupted(options, plan, vantrel, cpu, run, next_number, date, noise, ending, output, text,
                                    results, not_surveyed);
        }
    }
    if (ending.interruption != 0) {
        discard_pending(output);
        stop_by(ending.interruption, "stopped by " + signal_name(ending.interruption) + not_saved + not_surveyed);
    }
    if (ending.failure) {
        discard_pending(output);
        return Failure{ending.failure->message + not_saved, ending.failure->exit_status};
    }
    if (ending.killed_by != 0) {
        discard_pending(output);
        return Failure{"vantrel was killed by " + signal_name(ending.killed_by) + " (" + strsignal(ending.killed_by)
                           + ")" + not_saved,
                       128 + ending.killed_by};
    }
    if (ending.exit_status != 0) {
        discard_pending(output);
        return Failure{"vantrel failed with exit status " + std::to_string(ending.exit_status) + not_saved,
                       ending.exit_status};
    }
    // Written straight into the file, the output's banner is read back.
    const std::string head
        = progress.shown ? ending.head : read_whole_file(output.temporary_path).value.value_or("").substr(0, 256);
    const Result<SavedPlace> saved
        = save(options, next_number, run, output, run_facts(plan, vantrel, cpu, date, head, noise));
    if (!saved.value) {
        return Failure{saved.failure.message + not_saved, cannot_record};
    }
    next_number = saved.value->number + 1;
    // A finished run is kept without its machine file rather than lost; the
    // recording stops there, as what kept the file from being written (a
    // full disk) would fail the next run too.
    if (const std::string missing = without_machine(*saved.value); !missing.empty()) {
        return Failure{missing + runs_not_started(run, options.runs) + not_surveyed, cannot_record};
    }
    if (noise.disturbed) {
        report_error(program_name,
                     run_name(run, options.runs) + " was disturbed: " + disturbance_text(noise, cpu) + "; it is kept");
    }
    if (progress.shown) {
        report_error(program_name, "saved " + saved.value->output_path + " and " + saved.value->machine_path);
    }
    return std::nullopt;
}

// A standard descriptor closed when the recorder starts would be taken by
// the first file it opens, and vantrel would write its output, or its
// messages, where they do not belong: each closed one is /dev/null instead.
void open_closed_standard_descriptors()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            // The lowest free descriptor is the one just found closed.
            (void)open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
}

// Writes the text of --help or --version and ends: 0, or 1 with the reason
// when it cannot be written.
int print_and_finish(const std::string& text)
{
    (void)std::fwrite(text.data(), 1, text.size(), stdout);
    if (const Outcome failure = finish_standard_output(cannot_record)) {
        return reported(program_name, *failure);
    }
    return 0;
}

std::string words_text(const std::vector<std::string>& words)
{
    return words.empty() ? "" : " " + joined_words(words);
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
    open_closed_standard_descriptors();
    // Past a file-size limit a write then fails with a message, as on a full
    // disk, instead of the signal ending the recording with its run lost.
    std::signal(SIGXFSZ, SIG_IGN);
    const RecordOptionReading reading = read_record_options(std::vector<std::string>(words, words + count));
    const RecordOptions& options = reading.options;
    if (options.help) {
        return print_and_finish(record_usage);
    }
    if (options.version) {
        return print_and_finish(std::string("vantrel-record ") + vantrel_version + "\n");
    }
    if (reading.failure) {
        return refuse_usage(*reading.failure);
    }
    if (options.name.ends_with('/') || is_directory(options.name)) {
        return refuse_usage({"NAME " + options.name + " is a directory; give the saved runs a name in it, as in "
                                 + options.name + (options.name.ends_with('/') ? "" : "/") + "mybox",
                             usage_error_status});
    }

    if (const std::string refusal = vantrel_words_refusal(options.vantrel_words); !refusal.empty()) {
        return refuse_usage({refusal, usage_error_status});
    }
    if (!options.vantrel_words.empty() && !runs_a_benchmark(options.vantrel_words)) {
        return refuse_usage({"the options for vantrel run no benchmark: choose one or more of -i, -f, -e and -p, "
                             "without -h",
                             usage_error_status});
    }

    const Result<Vantrel> found = find_vantrel(options.vantrel_path);
    if (!found.value) {
        return reported(program_name, found.failure);
    }
    const Vantrel& vantrel = *found.value;
    const CpuFacts cpus = read_cpu_facts(SystemRoots{});
    // One CPU, or with --every-cpu each in turn, each saving under a name
    // of its own.
    std::vector<SurveyedCpu> survey;
    if (options.every_cpu) {
        survey = every_cpu_survey(options.name, cpus);
        if (survey.empty()) {
            report_error(program_name, "no online CPU is among the CPUs this process may use");
            return cannot_record;
        }
    } else {
        const Result<std::uint32_t> choice = choose_cpu(options.cpu, cpus);
        if (!choice.value) {
            report_error(program_name, choice.failure.message + (options.cpu ? "; choose another with --cpu N" : ""));
            return choice.failure.exit_status;
        }
        survey.push_back({*choice.value, options.name});
    }
    for (const SurveyedCpu& surveyed : survey) {
        const std::string existing = options.force ? "" : first_existing_saved_file(surveyed.name, options.runs);
        if (!existing.empty()) {
            report_error(program_name,
                         existing + " exists; choose another NAME, or add --force to replace the saved runs");
            return cannot_record;
        }
    }
    for (const SurveyedCpu& surveyed : survey) {
        if (const std::string in_the_way = first_unreplaceable_saved_file(surveyed.name, options.runs);
            !in_the_way.empty()) {
            report_error(program_name,
                         in_the_way + " is a directory, which no saved run can replace; choose another NAME");
            return cannot_record;
        }
        const Leftovers leftovers = remove_leftovers(surveyed.name);
        for (const std::string& removed : leftovers.removed) {
            report_error(program_name, "removed " + removed + ", left by a recording that was killed");
        }
        for (const std::string& kept : leftovers.kept) {
            report_error(program_name, "warning: cannot remove the file a killed recording left: " + kept);
        }
    }
    if (const Outcome failure = make_directories_for(options.name)) {
        return reported(program_name, *failure);
    }
    // The first file is tried before a calibration that may take a while.
    for (const SurveyedCpu& surveyed : survey) {
        Result<PendingFile> trial = create_pending(saved_output_path(surveyed.name, 1));
        if (!trial.value) {
            return reported(program_name, Failure{trial.failure.message, cannot_record});
        }
        discard_pending(*trial.value);
    }
    const int signal_fd = recording_signals_fd();
    if (signal_fd < 0) {
        report_error(program_name, std::string("cannot watch for signals: ") + std::strerror(errno));
        return cannot_record;
    }

    Progress progress;
    progress.shown = error_is_terminal();
    const Result<RecordPlan> plan = options.vantrel_words.empty()
        ? default_record_plan(vantrel, survey.front().cpu, signal_fd, progress.shown, options.runs)
        : Result<RecordPlan>{RecordPlan{{options.vantrel_words}, {}, timed_runs(options.vantrel_words)}, {}};
    if (!plan.value) {
        return reported(program_name, plan.failure);
    }
    progress.plan = plan.value->timed_runs;
    progress.point.runs = options.runs;
    progress.start = std::chrono::steady_clock::now();
    progress.cpus = survey.size();
    for (std::size_t at = 0; at < survey.size(); ++at) {
        RecordOptions on_cpu = options;
        on_cpu.name = survey[at].name;
        progress.point.where = options.every_cpu ? surveyed_cpu_text(survey[at], at, survey.size()) : "";
        keep_off_cpu(survey[at].cpu, cpus.allowed);
        const std::string not_surveyed = cpus_not_surveyed(survey, at);
        std::uint32_t next_number = 1;
        for (std::uint32_t run = 1; run <= options.runs; ++run) {
            next_number = std::max(next_number, run);
            if (const Outcome failure = record_one(on_cpu, *plan.value, vantrel, survey[at].cpu, run, next_number,
                                                   signal_fd, progress, not_surveyed)) {
                return reported(program_name, *failure);
            }
        }
    }
    return 0;
}
