// vantrel-record from its command line to the saved files. Everything that
// can be refused is refused before vantrel first runs; a run is saved only
// when vantrel ended well or was interrupted after measuring something, and
// its bytes are never changed.
#include "record/record.h"

#include <cerrno>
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
#include "record/build_info.h"
#include "record/child.h"
#include "record/machine.h"
#include "record/options.h"
#include "record/output_files.h"
#include "record/plan.h"
#include "record/system_facts.h"
#include "record/terminal.h"
#include "record/watch.h"
#include "support/failure.h"
#include "support/files.h"
#include "system/cpus.h"

namespace {

// Exit statuses of vantrel-record's own; vantrel's are passed on as they are.
constexpr int cannot_record = 1;
constexpr int vantrel_missing = 127;

constexpr std::string_view program_name = "vantrel-record";

int refuse_usage(const Failure& failure)
{
    report_error(program_name, failure.message);
    std::fprintf(stderr, "Try 'vantrel-record --help' for more information.\n");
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

// The machine file's facts for one run, the build's own where the vantrel
// run is the one built with vantrel-record; a vantrel from elsewhere tells
// only its version, in its banner.
MachineFacts run_facts(const RecordOptions& options, const Vantrel& vantrel, std::uint32_t cpu, std::time_t date,
                       const std::string& output_head)
{
    MachineFacts facts = read_system_facts(SystemRoots{}, cpu);
    facts.date = utc_date_text(date);
    if (vantrel.this_build) {
        facts.vantrel_version = vantrel_version;
        facts.compiler = built_compiler;
        facts.build_flags = built_timed_loop_flags;
    } else {
        facts.vantrel_version = version_from_banner(output_head);
    }
    facts.command = joined(vantrel.path, options.vantrel_words);
    return facts;
}

// Saves the machine file, then puts the output in place under its name: a
// NAME-K.txt never stands without its NAME-K.machine.
Outcome save(PendingFile& output, const MachineFacts& facts, const std::string& machine_path)
{
    Result<PendingFile> created = create_pending(machine_path);
    if (!created.value) {
        return created.failure;
    }
    PendingFile& machine = *created.value;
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

// Ends the recording with its last message, as the signal that asked it to
// stop would have ended it.
[[noreturn]] void stop_by(int signal, const std::string& message)
{
    report_error(program_name, message);
    end_by_signal(signal);
}

// Keeps an interrupted run that holds `results` complete result lines, as a
// complete one is kept; the recording ends with what this gives back, or at
// once when it was asked to stop.
Failure keep_interrupted(const RecordOptions& options, const Vantrel& vantrel, std::uint32_t cpu, std::uint32_t run,
                         std::time_t date, const Ending& ending, PendingFile& output, const std::string& text,
                         std::size_t results)
{
    const std::string cause = ending.interruption != 0
        ? "stopped by " + signal_name(ending.interruption)
        : "vantrel was killed by " + signal_name(ending.killed_by) + " (" + strsignal(ending.killed_by) + ")";
    const std::string machine_path = saved_machine_path(options.name, run);
    const Outcome failure = save(output, run_facts(options, vantrel, cpu, date, text.substr(0, 256)), machine_path);
    Failure end{"", 128 + ending.killed_by};
    if (!failure) {
        end.message = cause + "; " + run_name(run, options.runs) + " was interrupted: "
            + (results == 1 ? "its one complete result line is"
                            : "its " + std::to_string(results) + " complete result lines are")
            + " kept in " + output.final_path + ", with " + machine_path + runs_not_started(run, options.runs);
    } else {
        discard_pending(output);
        end.message = cause + "; " + failure->message + "; " + run_name(run, options.runs) + " not saved";
    }
    if (ending.interruption != 0) {
        stop_by(ending.interruption, end.message);
    }
    return end;
}

// One run, from its pending file to its saved files; the failure the
// recording ends with, or none to go on with the next run.
Outcome record_one(const RecordOptions& options, const Vantrel& vantrel, std::uint32_t cpu, std::uint32_t run,
                   int signal_fd, Progress& progress)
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
    const VantrelStart start = start_vantrel(vantrel.path, options.vantrel_words, cpu, output.fd, progress.shown);
    Ending ending;
    if (start.pid > 0) {
        ending = watch(start, signal_fd, output, progress);
    }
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
            return keep_interrupted(options, vantrel, cpu, run, date, ending, output, text, results);
        }
    }
    if (ending.interruption != 0) {
        discard_pending(output);
        stop_by(ending.interruption, "stopped by " + signal_name(ending.interruption) + not_saved);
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
    const std::string machine_path = saved_machine_path(options.name, run);
    if (const Outcome failure = save(output, run_facts(options, vantrel, cpu, date, head), machine_path)) {
        discard_pending(output);
        return Failure{failure->message + not_saved, failure->exit_status};
    }
    if (progress.shown) {
        report_error(program_name, "saved " + output.final_path + " and " + machine_path);
    }
    return std::nullopt;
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
    if (reading.failure) {
        return refuse_usage(*reading.failure);
    }
    if (options.name.ends_with('/') || is_directory(options.name)) {
        return refuse_usage({"NAME " + options.name + " is a directory; give the saved runs a name in it, as in "
                                 + options.name + (options.name.ends_with('/') ? "" : "/") + "mybox",
                             usage_error_status});
    }

    if (!runs_a_benchmark(options.vantrel_words)) {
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
    const Result<std::uint32_t> choice = choose_cpu(options.cpu, cpus);
    if (!choice.value) {
        report_error(program_name, choice.failure.message + (options.cpu ? "; choose another with --cpu N" : ""));
        return choice.failure.exit_status;
    }
    const std::uint32_t cpu = *choice.value;
    if (!options.force) {
        const std::string existing = first_existing_saved_file(options.name, options.runs);
        if (!existing.empty()) {
            report_error(program_name,
                         existing + " exists; choose another NAME, or add --force to replace the saved runs");
            return cannot_record;
        }
    }
    keep_off_cpu(cpu, cpus.allowed);
    const int signal_fd = recording_signals_fd();
    if (signal_fd < 0) {
        report_error(program_name, std::string("cannot watch for signals: ") + std::strerror(errno));
        return cannot_record;
    }

    Progress progress;
    progress.shown = error_is_terminal();
    progress.plan = timed_runs(options.vantrel_words);
    progress.point.runs = options.runs;
    for (std::uint32_t run = 1; run <= options.runs; ++run) {
        if (const Outcome failure = record_one(options, vantrel, cpu, run, signal_fd, progress)) {
            return reported(program_name, *failure);
        }
    }
    return 0;
}
