// vantrel-record from its command line to the saved files. Everything that
// can be refused is refused before vantrel first runs; each run's end is
// turned into its messages and the recording's end in one place.
#include "record/record.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "format/version.h"
#include "record/child.h"
#include "record/directories.h"
#include "record/every_cpu.h"
#include "record/find_vantrel.h"
#include "record/messages.h"
#include "record/one_run.h"
#include "record/output_files.h"
#include "record/plan.h"
#include "record/record_plan.h"
#include "record/run_end.h"
#include "record/terminal.h"
#include "record/vantrel_words.h"
#include "support/failure.h"
#include "support/files.h"
#include "support/standard_output.h"
#include "system/cpus.h"
#include "system/topology.h"

namespace {

// Exit status of a recording that cannot be made; vantrel's are passed on
// as they are.
constexpr int cannot_record = 1;

constexpr std::string_view program_name = "vantrel-record";

// The CPUs a recording runs on, in turn, and those this process may use.
// An alternated recording has one CPU, named once for each side.
struct Survey {
    std::vector<SurveyedCpu> cpus;
    CpuSet allowed;
};

// One side of an alternated recording: the name its runs are saved under,
// what it runs, and where its runs went.
struct Side {
    std::string name; // NAME-a or NAME-b
    std::string where; // "side a", for the progress line
    Vantrel vantrel;
    RecordPlan plan;
    std::uint32_t next_number = 1;
    std::vector<std::string> saved_outputs;
};

// NAME-a and NAME-b, whose runs are NAME-a-K.txt and NAME-b-K.txt.
std::string side_name(const std::string& name, char side)
{
    return name + "-" + side;
}

RecordExit exit_with(int status)
{
    return {status, 0};
}

RecordExit refuse_usage(const Failure& failure)
{
    report_error(program_name, failure.message);
    (void)write_all(STDERR_FILENO, try_help_line(program_name));
    return exit_with(failure.exit_status);
}

RecordExit fail(const Failure& failure)
{
    return exit_with(reported(program_name, failure));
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
RecordExit print_and_finish(const std::string& text)
{
    (void)std::fwrite(text.data(), 1, text.size(), stdout);
    if (const Outcome failure = finish_standard_output(cannot_record)) {
        return fail(*failure);
    }
    return exit_with(0);
}

bool is_directory(const std::string& path)
{
    struct stat facts { };
    return stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

// Why the command line cannot be recorded, before anything is looked at.
Outcome usage_refusal(const RecordOptions& options)
{
    if (options.name.ends_with('/') || is_directory(options.name)) {
        return Failure{say(Said::name_is_directory, {options.name, options.name.ends_with('/') ? "" : "/"}),
                       usage_error_status};
    }
    if (options.program != Program::vantrel) {
        if (const std::string refusal = companion_words_refusal(options.program, options.vantrel_words);
            !refusal.empty()) {
            return Failure{refusal, usage_error_status};
        }
        return std::nullopt;
    }
    if (const std::string refusal = vantrel_words_refusal(options.vantrel_words); !refusal.empty()) {
        return Failure{refusal, usage_error_status};
    }
    if (!options.vantrel_words.empty() && !runs_a_benchmark(options.vantrel_words)) {
        return Failure{say(Said::runs_no_benchmark), usage_error_status};
    }
    if (!options.vantrel_words.empty() && timed_runs(options.vantrel_words).empty()) {
        return Failure{say(Said::times_nothing), usage_error_status};
    }
    if (options.vantrel_words_b) {
        RecordOptions side_b = options;
        side_b.vantrel_words = *options.vantrel_words_b;
        side_b.vantrel_words_b.reset();
        if (Outcome refusal = usage_refusal(side_b)) {
            refusal->message = say(Said::side_b_refused, {refusal->message});
            return refusal;
        }
    }
    return std::nullopt;
}

// One CPU, or with --every-cpu each in turn, or with --every-socket one of
// each socket, each saving under a name of its own.
Result<std::vector<SurveyedCpu>> choose_survey(const RecordOptions& options, const CpuFacts& cpus,
                                               const SystemRoots& roots)
{
    if (options.every_cpu || options.every_socket) {
        std::vector<SurveyedCpu> survey = options.every_cpu
            ? every_cpu_survey(options.name, cpus)
            : every_socket_survey(options.name, read_topology(roots, cpus.allowed).cpus, cpus.interrupts);
        if (survey.empty()) {
            return {std::nullopt, {say(Said::no_cpu_to_survey), cannot_record}};
        }
        return {survey, {}};
    }
    const Result<std::uint32_t> choice = choose_cpu(options.cpu, cpus);
    if (!choice.value) {
        return {std::nullopt,
                {options.cpu ? say(Said::choose_another_cpu, {choice.failure.message}) : choice.failure.message,
                 choice.failure.exit_status}};
    }
    if (options.alternate) {
        return {std::vector<SurveyedCpu>{{*choice.value, side_name(options.name, 'a')},
                                         {*choice.value, side_name(options.name, 'b')}},
                {}};
    }
    return {std::vector<SurveyedCpu>{{*choice.value, options.name}}, {}};
}

// Refuses saved names that are taken, unless forced, or that nothing can
// replace; removes what killed recordings left; makes NAME's directory and
// tries each first file before a calibration that may take a while.
Outcome prepare_files(const RecordOptions& options, const std::vector<SurveyedCpu>& survey)
{
    // A run whose recorder was killed as it saved it is recovered first, so
    // that its machine file, already in place, never stands alone.
    for (const SurveyedCpu& surveyed : survey) {
        const Leftovers leftovers = remove_leftovers(surveyed.name);
        for (const std::string& recovered : leftovers.recovered) {
            report_error(program_name, say(Said::leftover_recovered, {recovered}));
        }
        for (const std::string& removed : leftovers.removed) {
            report_error(program_name, say(Said::leftover_removed, {removed}));
        }
        for (const std::string& kept : leftovers.kept) {
            report_error(program_name, say(Said::leftover_kept, {kept}));
        }
    }
    for (const SurveyedCpu& surveyed : survey) {
        const std::string existing = options.force ? "" : first_existing_saved_file(surveyed.name, options.runs);
        if (!existing.empty()) {
            return Failure{say(Said::saved_file_exists, {existing}), cannot_record};
        }
    }
    for (const SurveyedCpu& surveyed : survey) {
        if (const std::string in_the_way = first_unreplaceable_saved_file(surveyed.name, options.runs);
            !in_the_way.empty()) {
            return Failure{say(Said::saved_name_is_directory, {in_the_way}), cannot_record};
        }
    }
    if (Outcome failure = make_directories_for(options.name)) {
        return failure;
    }
    for (const SurveyedCpu& surveyed : survey) {
        Result<PendingFile> trial = create_pending(saved_output_path(surveyed.name, 1));
        if (!trial.value) {
            return Failure{trial.failure.message, cannot_record};
        }
        discard_pending(*trial.value);
    }
    return std::nullopt;
}

// The runs of one CPU of the survey (at `at`), one after another, until
// one ends the recording.
std::optional<RecordExit> record_cpu(Recording& recording, const Survey& survey, std::size_t at)
{
    const SurveyedCpu& surveyed = survey.cpus[at];
    recording.options.name = surveyed.name;
    recording.cpu = surveyed.cpu;
    recording.not_surveyed = cpus_not_surveyed(survey.cpus, at);
    recording.progress.point.where = recording.options.every_cpu || recording.options.every_socket
        ? surveyed_cpu_text(surveyed, at, survey.cpus.size())
        : "";
    keep_off_cpu(recording.cpu, survey.allowed);
    std::uint32_t next_number = 1;
    for (std::uint32_t run = 1; run <= recording.options.runs; ++run) {
        next_number = std::max(next_number, run);
        const RunEnd end = record_one(recording, run, next_number);
        if (end.fate == RunFate::saved && end.place) {
            recording.saved_outputs.push_back(end.place->output_path);
        }
        const RunVerdict verdict = run_verdict(end, recording.progress.shown);
        for (const std::string& message : verdict.messages) {
            report_error(program_name, message);
        }
        if (!verdict.go_on) {
            return RecordExit{verdict.exit_status, verdict.stop_signal};
        }
    }
    return std::nullopt;
}

// The companions the recording runs, each found as vantrel is: the one
// chosen after NAME, or both for the default plan; and the vantrel-bandwidth
// of the runs' reference.
Outcome find_companions(Recording& recording)
{
    const RecordOptions& options = recording.options;
    const bool default_plan = options.program == Program::vantrel && options.vantrel_words.empty();
    for (const auto& [program, path, found] : {std::tuple{Program::latency, &options.latency_path, &recording.latency},
                                               {Program::bandwidth, &options.bandwidth_path, &recording.bandwidth}}) {
        if (!default_plan && options.program != program) {
            continue;
        }
        Result<Vantrel> companion = find_program(program, *path);
        if (!companion.value) {
            return companion.failure;
        }
        *found = *companion.value;
    }
    // The reference every run takes: a recording without it still records.
    recording.reference_program = find_program(Program::bandwidth, options.bandwidth_path);
    return std::nullopt;
}

// Side a's run K, then side b's, for K = 1 to --runs, on the one CPU: the
// machine's drift over the sitting falls on both sides alike.
std::optional<RecordExit> record_alternately(Recording& recording, const Survey& survey, std::vector<Side>& sides)
{
    recording.cpu = survey.cpus.front().cpu;
    keep_off_cpu(recording.cpu, survey.allowed);
    double work_per_pair = 0;
    for (const Side& side : sides) {
        work_per_pair += work_of(side.plan.timed_runs, 0, side.plan.timed_runs.size());
    }
    recording.progress.total_work = work_per_pair * recording.options.runs;
    for (std::uint32_t run = 1; run <= recording.options.runs; ++run) {
        for (Side& side : sides) {
            recording.options.name = side.name;
            recording.vantrel = side.vantrel;
            recording.plan = side.plan;
            recording.progress.plan = side.plan.timed_runs;
            recording.progress.point.where = side.where;
            recording.side = side.where + "'s ";
            side.next_number = std::max(side.next_number, run);
            const RunEnd end = record_one(recording, run, side.next_number);
            if (end.fate == RunFate::saved && end.place) {
                side.saved_outputs.push_back(end.place->output_path);
            }
            const RunVerdict verdict = run_verdict(end, recording.progress.shown);
            for (const std::string& message : verdict.messages) {
                report_error(program_name, message);
            }
            if (!verdict.go_on) {
                return RecordExit{verdict.exit_status, verdict.stop_signal};
            }
        }
    }
    for (const Side& side : sides) {
        recording.saved_outputs.insert(recording.saved_outputs.end(), side.saved_outputs.begin(),
                                       side.saved_outputs.end());
    }
    return std::nullopt;
}

// The two sides of an alternated recording, once side a's plan is chosen:
// side b runs its own vantrel and words where given, else side a's.
Result<std::vector<Side>> alternated_sides(const Recording& recording)
{
    const RecordOptions& options = recording.options;
    Side a{side_name(options.name, 'a'), "side a", recording.vantrel, recording.plan, 1, {}};
    Side b{side_name(options.name, 'b'), "side b", recording.vantrel, recording.plan, 1, {}};
    if (!options.vantrel_b_path.empty()) {
        const Result<Vantrel> found = find_vantrel(options.vantrel_b_path);
        if (!found.value) {
            return {std::nullopt, found.failure};
        }
        b.vantrel = *found.value;
    }
    if (options.vantrel_words_b) {
        b.plan = given_plan(*options.vantrel_words_b);
    }
    return {std::vector<Side>{a, b}, {}};
}

// The recording's plan and its progress over the whole survey.
std::optional<RecordExit> plan_recording(Recording& recording, std::size_t cpus)
{
    if (recording.options.vantrel_words.empty() && recording.options.program == Program::vantrel) {
        // Both sides of an alternated recording run it, and every socket of
        // a survey of sockets: its estimate is for the runs of all.
        Recording planned = recording;
        planned.options.runs *= recording.options.alternate ? 2 : 1;
        planned.options.runs *= recording.options.every_socket ? static_cast<std::uint32_t>(cpus) : 1;
        PlanChoice choice = default_record_plan(planned);
        if (!choice.plan) {
            report_error(program_name, choice.failure.message);
            return RecordExit{choice.failure.exit_status, choice.interruption};
        }
        recording.plan = *choice.plan;
    } else {
        recording.plan = given_plan(recording.options.vantrel_words, recording.options.program);
    }

    Progress& progress = recording.progress;
    progress.plan = recording.plan.timed_runs;
    progress.point.runs = recording.options.runs;
    progress.start = std::chrono::steady_clock::now();
    progress.cpus = cpus;
    return std::nullopt;
}

// Everything a recording needs before its plan: the vantrel, the CPUs, the
// files checked and the signals watched; the first CPU is the recording's.
Result<Survey> prepare_recording(Recording& recording, const RecordOptions& options, const SystemRoots& roots)
{
    recording.options = options;
    recording.roots = roots;
    // A companion's recording runs no vantrel.
    if (options.program == Program::vantrel) {
        const Result<Vantrel> found = find_vantrel(options.vantrel_path);
        if (!found.value) {
            return {std::nullopt, found.failure};
        }
        recording.vantrel = *found.value;
    }
    if (Outcome failure = find_companions(recording)) {
        return {std::nullopt, *failure};
    }
    if (!options.vantrel_b_path.empty()) {
        if (const Result<Vantrel> side_b = find_vantrel(options.vantrel_b_path); !side_b.value) {
            return {std::nullopt, side_b.failure};
        }
    }
    const CpuFacts cpus = read_cpu_facts(roots);
    Result<std::vector<SurveyedCpu>> survey = choose_survey(options, cpus, roots);
    if (!survey.value) {
        return {std::nullopt, survey.failure};
    }
    if (Outcome failure = prepare_files(options, *survey.value)) {
        return {std::nullopt, *failure};
    }
    recording.signal_fd = recording_signals_fd();
    if (recording.signal_fd < 0) {
        return {std::nullopt, {say(Said::cannot_watch_signals, {std::strerror(errno)}), cannot_record}};
    }
    recording.progress.shown = error_is_terminal();
    recording.cpu = survey.value->front().cpu;
    recording.allowed = cpus.allowed;
    return {Survey{*survey.value, cpus.allowed}, {}};
}

} // namespace

RecordExit run_record(int count, const char* const words[], const SystemRoots& roots)
{
    const auto started = std::chrono::steady_clock::now();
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
    // A standard error whose reader has gone (a closed pipe) must not end
    // the recording between runs: blocked, SIGPIPE leaves the write failing
    // with EPIPE, which a message may; vantrel starts with it unblocked and
    // as it was, since the child clears the signal mask. (--help and
    // --version into a closed pipe still end by it, as any filter does.)
    sigset_t broken_pipe;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    sigprocmask(SIG_BLOCK, &broken_pipe, nullptr);
    if (reading.failure) {
        return refuse_usage(*reading.failure);
    }
    if (const Outcome refusal = usage_refusal(options)) {
        return refuse_usage(*refusal);
    }
    Recording recording;
    const Result<Survey> survey = prepare_recording(recording, options, roots);
    if (!survey.value) {
        return fail(survey.failure);
    }
    if (const std::optional<RecordExit> end = plan_recording(recording, survey.value->cpus.size())) {
        return *end;
    }
    if (options.alternate) {
        Result<std::vector<Side>> sides = alternated_sides(recording);
        if (!sides.value) {
            return fail(sides.failure);
        }
        if (const std::optional<RecordExit> end = record_alternately(recording, *survey.value, *sides.value)) {
            return *end;
        }
    } else {
        for (std::size_t at = 0; at < survey.value->cpus.size(); ++at) {
            if (const std::optional<RecordExit> end = record_cpu(recording, *survey.value, at)) {
                return *end;
            }
        }
    }
    const SavedKind kind = options.alternate        ? SavedKind::alternated
        : options.every_cpu || options.every_socket ? SavedKind::every_cpu
                                                    : SavedKind::one_cpu;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    report_error(program_name, recording_finished(recording.saved_outputs, kind, options.runs, took.count()));
    return exit_with(0);
}
