// The node check: its options, the baseline and its entry chosen before
// anything is measured, the three runs, the verdict and its outputs.
#include "record/check.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "format/baseline_file.h"
#include "format/check_result.h"
#include "record/check_options.h"
#include "record/check_plan.h"
#include "record/child.h"
#include "record/cpus.h"
#include "record/system_facts.h"
#include "support/failure.h"
#include "support/files.h"
#include "support/pending_file.h"
#include "support/standard_output.h"
#include "support/terminal_text.h"
#include "support/text.h"
#include "system/activity.h"
#include "system/cpus.h"

namespace {

constexpr std::string_view program_name = "vantrel-record";
// Far more than any of the plan's outputs (a few hundred lines).
constexpr std::size_t most_output_bytes = std::size_t{4} << 20;
constexpr std::size_t most_baseline_bytes = std::size_t{16} << 20;

Failure not_checked(std::string message)
{
    return {std::move(message), not_checked_exit_status};
}

// The program asked for, else the one beside vantrel-record, else the
// first on PATH.
Result<std::string> find_program(const std::string& requested, const std::string& name)
{
    if (!requested.empty()) {
        const std::string path = find_on_path(requested);
        if (path.empty() || access(path.c_str(), X_OK) != 0) {
            return {std::nullopt,
                    not_checked(format("cannot run %s: %s", display_name(requested).c_str(),
                                       path.empty() ? "not found on PATH" : std::strerror(errno)))};
        }
        return {path, {}};
    }
    const std::string own_dir = own_directory();
    const std::string beside = own_dir.empty() ? "" : own_dir + "/" + name;
    if (!beside.empty() && access(beside.c_str(), X_OK) == 0) {
        return {beside, {}};
    }
    const std::string path = find_on_path(name);
    if (path.empty()) {
        return {std::nullopt,
                not_checked(format("cannot find %s: it is neither beside vantrel-record nor on PATH", name.c_str()))};
    }
    return {path, {}};
}

constexpr double microseconds_per_second = 1e6;

double seconds_of(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / microseconds_per_second;
}

double processor_seconds(const rusage& usage)
{
    return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
}

// What a measuring program printed, and the processor time it took.
struct ProgramOutput {
    std::string text;
    double cpu_seconds = 0;
};

// Runs `path` with `arguments`, pinned to `cpu` when one is given, its
// standard output kept in memory (nothing is written to any file) and its
// standard error ours. The child is killed if this process ends first, so
// that a check stopped by its time limit leaves nothing running.
Result<ProgramOutput> run_program(const std::string& path, const std::vector<std::string>& arguments,
                                  std::optional<std::uint32_t> cpu)
{
    const std::string name = path.substr(path.rfind('/') + 1);
    const int output_fd = memfd_create("vantrel-check-output", MFD_CLOEXEC);
    if (output_fd < 0) {
        return {std::nullopt, not_checked(format("cannot keep %s's output: %s", name.c_str(), std::strerror(errno)))};
    }
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(output_fd);
        return {std::nullopt, not_checked(format("cannot start %s: %s", name.c_str(), std::strerror(errno)))};
    }
    if (pid == 0) {
        (void)prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(not_checked_exit_status);
        }
        if (cpu) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(*cpu, &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0) {
                report_error(program_name,
                             format("cannot pin %s to cpu %u: %s", name.c_str(), *cpu, std::strerror(errno)));
                _exit(not_checked_exit_status);
            }
        }
        if (dup2(output_fd, STDOUT_FILENO) < 0) {
            _exit(not_checked_exit_status);
        }
        execv(path.c_str(), argv.data());
        report_error(program_name, format("cannot run %s: %s", display_name(path).c_str(), std::strerror(errno)));
        _exit(not_checked_exit_status);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) { }
    const std::string output = written_to(output_fd, most_output_bytes);
    close(output_fd);
    if (WIFSIGNALED(status)) {
        return {std::nullopt,
                not_checked(format("%s was ended by signal %d (%s)", name.c_str(), WTERMSIG(status),
                                   strsignal(WTERMSIG(status))))};
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {std::nullopt, not_checked(format("%s ended with exit status %d", name.c_str(), WEXITSTATUS(status)))};
    }
    return {ProgramOutput{output, processor_seconds(usage)}, {}};
}

std::string run_name(PlanRun run)
{
    switch (run) {
    case PlanRun::one_core_bandwidth: return "one-core bandwidth";
    case PlanRun::latency: return "latency";
    case PlanRun::all_core_bandwidth: return "all-core bandwidth";
    }
    return "";
}

double steady_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The machine just before a run or just after it: every CPU's times, the
// clock, and this process's own processor time.
struct Watch {
    std::optional<std::vector<NumberedCpuTimes>> cpu_times;
    double seconds = 0;
    double own_cpu_seconds = 0;
};

Watch watch(const SystemRoots& roots)
{
    Watch sample;
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        sample.own_cpu_seconds = processor_seconds(usage);
    }
    sample.cpu_times = read_every_cpu_times(roots);
    sample.seconds = steady_seconds();
    return sample;
}

// The run between two watches, its program having taken
// `program_cpu_seconds`: the check's own work is the program's and this
// process's, and everything else the CPUs were busy with is other work.
RunSeen run_seen(PlanRun run, std::uint32_t measurement, const Watch& before, const Watch& after,
                 double program_cpu_seconds)
{
    RunSeen seen;
    seen.name = run_name(run);
    seen.measurement = measurement;
    seen.seconds = std::max(0.0, after.seconds - before.seconds);
    const double own_cpu_seconds = program_cpu_seconds + std::max(0.0, after.own_cpu_seconds - before.own_cpu_seconds);
    const Result<OtherWork> work = other_work_between(before.cpu_times, after.cpu_times, own_cpu_seconds, seen.seconds,
                                                      clock_ticks_per_second());
    if (work.value) {
        seen.other_work_cpus = work.value->busy_cpus;
        seen.steal_cpus = work.value->steal_cpus;
    } else {
        seen.unseen = work.failure.message;
    }
    return seen;
}

struct Measurement {
    std::map<CheckFigure, double> figures;
    std::vector<RunSeen> runs; // each run made, with the other work beside it
    Outcome failure; // the run that failed; the figures before it are kept
};

// The plan's runs of `runs`, one after another, until one fails; the
// other work beside each is read from `roots`. `measurement_number` is 2 when
// they are measured again.
Measurement measure(const CheckOptions& options, const CheckBlocks& blocks, std::uint32_t cpu,
                    const std::vector<PlanRun>& runs, const SystemRoots& roots, std::uint32_t measurement_number)
{
    Measurement measurement;
    const Result<std::string> bandwidth = find_program(options.bandwidth_path, "vantrel-bandwidth");
    const Result<std::string> latency = find_program(options.latency_path, "vantrel-latency");
    if (!bandwidth.value || !latency.value) {
        measurement.failure = bandwidth.value ? latency.failure : bandwidth.failure;
        return measurement;
    }
    for (const PlanRun run : runs) {
        const bool one_core = run != PlanRun::all_core_bandwidth;
        const Watch before = watch(roots);
        const Result<ProgramOutput> output
            = run_program(run == PlanRun::latency ? *latency.value : *bandwidth.value,
                          run == PlanRun::one_core_bandwidth ? one_core_bandwidth_arguments(blocks)
                              : run == PlanRun::latency      ? latency_arguments(blocks)
                                                             : all_core_bandwidth_arguments(),
                          one_core ? std::optional(cpu) : std::nullopt);
        const Watch after = watch(roots);
        if (!output.value) {
            measurement.failure = output.failure;
            return measurement;
        }
        const std::string& text = output.value->text;
        const Result<std::map<CheckFigure, double>> figures = run == PlanRun::one_core_bandwidth
            ? one_core_figures(text, blocks)
            : run == PlanRun::latency ? latency_figures(text, blocks)
                                      : all_core_figures(text);
        if (!figures.value) {
            measurement.failure = figures.failure;
            return measurement;
        }
        measurement.figures.insert(figures.value->begin(), figures.value->end());
        RunSeen seen = run_seen(run, measurement_number, before, after, output.value->cpu_seconds);
        for (const auto& figure : *figures.value) {
            seen.figures.push_back(figure.first);
        }
        measurement.runs.push_back(std::move(seen));
    }
    return measurement;
}

// The check of the whole plan against `entry`. The runs of the figures it
// finds slow are measured again, the shortest first, and each figure of a
// run measured again is judged by the better of its two values; once one
// is slow twice, and judged, the node is slow and the runs left are not
// measured again. A figure whose every run was busy with other work is not
// judged: slow, but saying nothing of the node.
CheckOutcome checked(const CheckOptions& options, const CheckBlocks& blocks, std::uint32_t cpu, const std::string& host,
                     const BaselineEntry& entry, const SystemRoots& roots)
{
    const std::vector<PlanRun> whole_plan(std::begin(plan_runs), std::end(plan_runs));
    const Measurement first = measure(options, blocks, cpu, whole_plan, roots, 1);
    std::vector<RunSeen> runs = first.runs;
    if (first.failure) {
        return judged_by_runs(check_not_made(host, first.failure->message, first.figures), runs);
    }
    CheckOutcome outcome = judged_by_runs(check_against(host, entry, first.figures), runs);
    std::vector<CheckFigure> slow;
    for (const FigureCheck& figure : outcome.figures) {
        if (figure.slow) {
            slow.push_back(figure.figure);
        }
    }
    std::map<CheckFigure, double> figures = first.figures;
    for (const PlanRun run : runs_again(slow)) {
        const Measurement again = measure(options, blocks, cpu, {run}, roots, 2);
        runs.insert(runs.end(), again.runs.begin(), again.runs.end());
        if (again.failure) {
            return judged_by_runs(check_not_made(host, again.failure->message, first.figures), runs);
        }
        figures = better_figures(figures, again.figures);
        outcome = judged_by_runs(check_against(host, entry, figures), runs);
        if (std::any_of(outcome.figures.begin(), outcome.figures.end(), [&](const FigureCheck& figure) {
                return figure.slow && figure.judged && run_of(figure.figure) == run;
            })) {
            return outcome;
        }
    }
    return outcome;
}

// Writes `text` to `path` through a pending file renamed into place, so
// that a reader (Prometheus's collector) never sees half of it.
Outcome write_in_one_step(const std::string& path, const std::string& text, Replacing replacing)
{
    Result<PendingFile> pending = create_pending(path);
    if (!pending.value) {
        return pending.failure;
    }
    if (const int error = write_all(pending.value->fd, text); error != 0) {
        discard_pending(*pending.value);
        return Failure{format("cannot write %s: %s", display_name(path).c_str(), std::strerror(error)), 1};
    }
    if (const int error = commit_pending(*pending.value, replacing); error != 0) {
        discard_pending(*pending.value);
        return Failure{error == EEXIST
                           ? format("%s exists; --force replaces it", display_name(path).c_str())
                           : format("cannot write %s: %s", display_name(path).c_str(), std::strerror(error)),
                       1};
    }
    return std::nullopt;
}

// The verdict of the check on `cpu` and its outputs: its messages on standard error, the JSON on
// standard output, the Prometheus file. The exit status is the verdict's,
// or 2 when an output could not be written.
int finish_check(const CheckOptions& options, std::uint32_t cpu, CheckOutcome outcome)
{
    outcome.cpu = cpu;
    for (const std::string& message : check_messages(outcome)) {
        report_error(program_name, message);
    }
    int status = verdict_exit_status(outcome.verdict);
    if (!options.prometheus_path.empty()) {
        if (const Outcome failure
            = write_in_one_step(options.prometheus_path, check_prometheus_text(outcome), Replacing::allowed)) {
            report_error(program_name, failure->message);
            status = not_checked_exit_status;
        }
    }
    if (options.json) {
        const std::string json = check_json(outcome);
        (void)std::fwrite(json.data(), 1, json.size(), stdout);
    }
    if (const Outcome failure = finish_standard_output(not_checked_exit_status)) {
        return reported(program_name, *failure);
    }
    return status;
}

} // namespace

int run_check(const std::vector<std::string>& words)
{
    const CheckOptionReading reading = read_check_options(words);
    const CheckOptions& options = reading.options;
    if (options.help) {
        (void)std::fwrite(check_usage, 1, std::strlen(check_usage), stdout);
        const Outcome failure = finish_standard_output(not_checked_exit_status);
        return failure ? reported(program_name, *failure) : 0;
    }
    if (reading.failure) {
        report_error(program_name, reading.failure->message);
        (void)write_all(STDERR_FILENO, try_help_line(program_name));
        return reading.failure->exit_status;
    }

    const SystemRoots roots;
    const CpuFacts cpus = read_cpu_facts(roots);
    const Result<std::uint32_t> cpu = choose_cpu(options.cpu, cpus);
    if (!cpu.value) {
        return reported(program_name, not_checked(cpu.failure.message));
    }
    const MachineFacts machine = read_system_facts(roots, *cpu.value);
    const std::optional<std::uint32_t> online
        = cpus.online ? std::optional(static_cast<std::uint32_t>(cpus.online->size())) : std::nullopt;
    const Hardware hardware = hardware_of(machine, online);

    // Everything that can refuse the check does so before anything runs.
    std::optional<BaselineEntry> entry;
    if (!options.baseline_path.empty()) {
        const Result<std::string> text = read_regular_file(options.baseline_path, most_baseline_bytes);
        const Result<Baseline> baseline
            = text.value ? read_baseline_file(*text.value) : Result<Baseline>{std::nullopt, text.failure};
        if (!baseline.value) {
            return finish_check(options, *cpu.value,
                                check_not_made(machine.host,
                                               format("%s: %s", display_name(options.baseline_path).c_str(),
                                                      baseline.failure.message.c_str()),
                                               {}));
        }
        const Result<std::size_t> chosen = choose_baseline_entry(*baseline.value, hardware, options.entry);
        if (!chosen.value) {
            return finish_check(options, *cpu.value, check_not_made(machine.host, chosen.failure.message, {}));
        }
        entry = baseline.value->entries[*chosen.value];
    }
    if (!options.figures_path.empty() && !options.force && access(options.figures_path.c_str(), F_OK) == 0) {
        return reported(
            program_name,
            not_checked(format("%s exists; --force replaces it", display_name(options.figures_path).c_str())));
    }
    const std::optional<CheckBlocks> blocks = check_blocks(machine.caches);
    if (!blocks) {
        const std::string reason = "the system names no data cache of this CPU, so the check has no plan";
        return entry ? finish_check(options, *cpu.value, check_not_made(machine.host, reason, {}))
                     : reported(program_name, not_checked(reason));
    }

    SystemRoots activity_roots;
    if (!options.proc_dir.empty()) {
        activity_roots.proc_dir = options.proc_dir;
    }
    if (entry) {
        return finish_check(options, *cpu.value,
                            checked(options, *blocks, *cpu.value, machine.host, *entry, activity_roots));
    }
    const Measurement measurement
        = measure(options, *blocks, *cpu.value, std::vector<PlanRun>(std::begin(plan_runs), std::end(plan_runs)),
                  activity_roots, 1);
    if (measurement.failure) {
        return reported(program_name, *measurement.failure);
    }
    // A baseline made of figures measured beside other work is too lenient
    // for every node of its kind; they are saved all the same, and said.
    for (const RunSeen& run : measurement.runs) {
        if (run_is_busy(run)) {
            report_error(program_name,
                         format("warning: other work kept %.1f CPUs busy beside the %s run, so its figures may be "
                                "low for a baseline: measure the node idle",
                                other_work_and_steal_cpus(run), run.name.c_str()));
        }
    }
    const FigureSample sample{machine.host, hardware, measurement.figures};
    if (const Outcome failure = write_in_one_step(options.figures_path, figures_file_text(sample),
                                                  options.force ? Replacing::allowed : Replacing::refused)) {
        return reported(program_name, not_checked(failure->message));
    }
    report_error(program_name,
                 format("saved the check's %zu figures of %s in %s", sample.figures.size(),
                        display_name(machine.host).c_str(), display_name(options.figures_path).c_str()));
    return 0;
}
