// The one part of vantrel-report that touches files and streams: it opens
// the inputs, prints messages and writes the outputs. The rest is pure.
#include "report/command.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "format/version.h"
#include "report/model/companion_comparison.h"
#include "report/model/companion_fleet.h"
#include "report/model/comparison.h"
#include "report/model/fleet.h"
#include "report/model/fleet_levels.h"
#include "report/options.h"
#include "report/read/companion_run.h"
#include "report/read/machine_beside.h"
#include "report/read/parse.h"
#include "report/read/text.h"
#include "report/view/companion_fleet_table.h"
#include "report/view/companion_table.h"
#include "report/view/csv.h"
#include "report/view/fleet_table.h"
#include "report/view/json_fleet.h"
#include "report/view/json_report.h"
#include "report/view/level_summary.h"
#include "report/view/svg.h"
#include "report/view/svg_companion.h"
#include "report/view/svg_companion_fleet.h"
#include "report/view/svg_draw.h"
#include "report/view/svg_fleet.h"
#include "report/view/table.h"
#include "support/failure.h"
#include "support/files.h"
#include "support/pending_file.h"
#include "support/standard_output.h"

namespace {

constexpr std::string_view program_name = "vantrel-report";

// Exit statuses of the report's own refusals.
constexpr int cannot_report = 1;

// One input: vantrel's output, the companions' outputs, or both, one after
// another in one file as vantrel-record saves its default plan.
struct Input {
    std::optional<SavedRun> run;
    std::vector<CompanionRun> companions;
};

// The whole of a stream, read within the bound of a file read whole: more is
// no output of the family's, and the readers refuse what was read.
std::string held_text(std::istream& stream)
{
    std::string text;
    char chunk[4096];
    while ((stream.read(chunk, sizeof chunk) || stream.gcount() > 0) && text.size() <= most_file_bytes) {
        text.append(chunk, static_cast<std::size_t>(stream.gcount()));
    }
    return text;
}

// The input split where each program's output begins (a companion's first
// line), each part read by its program's reader: vantrel's first, if any.
Result<Input> read_sections(const std::string& text, const std::string& name)
{
    std::vector<std::pair<std::size_t, std::optional<Companion>>> starts;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::optional<Companion> program = companion_of(std::string_view(text).substr(at, end - at));
        if (at == 0 || program) {
            starts.emplace_back(at, program);
        }
        at = end + 1;
    }
    if (starts.empty()) {
        starts.emplace_back(0, std::nullopt);
    }
    Input input;
    for (std::size_t part = 0; part < starts.size(); ++part) {
        const std::size_t from = starts[part].first;
        const std::size_t to = part + 1 < starts.size() ? starts[part + 1].first : text.size();
        const std::string section = text.substr(from, to - from);
        if (!starts[part].second) {
            std::istringstream held(section);
            Result<SavedRun> run = parse_run(held, name);
            if (!run.value) {
                return {std::nullopt, run.failure};
            }
            input.run = std::move(run.value);
            continue;
        }
        Result<CompanionRun> run = read_companion_run(*starts[part].second, section, name);
        if (!run.value) {
            return {std::nullopt, run.failure};
        }
        input.companions.push_back(std::move(*run.value));
    }
    return {std::move(input), {}};
}

// One input read whole; an interrupted run is used, and said to be
// interrupted. Standard input is read the same way.
Result<Input> read_input(const std::string& name)
{
    if (name == "-") {
        return read_sections(held_text(std::cin), name);
    }
    std::error_code ignored;
    if (std::filesystem::is_directory(name, ignored)) {
        return {std::nullopt, {"cannot read " + display_name(name) + ": " + std::strerror(EISDIR)}};
    }
    std::ifstream file(name, std::ios::binary);
    if (!file) {
        return {std::nullopt, {"cannot open " + display_name(name) + ": " + std::strerror(errno)}};
    }
    return read_sections(held_text(file), name);
}

bool same_file(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether the regular file at `path` begins as a chart of ours does. Its
// start alone is read, without waiting on it.
bool holds_a_chart(const std::string& path)
{
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    char head[chart_marker_bytes];
    ssize_t count = 0;
    do {
        count = read(file, head, sizeof head);
    } while (count < 0 && errno == EINTR);
    close(file);
    return count > 0 && starts_a_chart(std::string_view(head, static_cast<std::size_t>(count)));
}

// The chart must not land on a file the report reads (an input, or the
// machine file beside one), nor on the standard output the table goes to:
// either would lose what was there. Files are compared as the system knows
// them (device and inode), so another spelling of a name and a hard link
// are caught; a chart file that does not exist yet is none of them. Nor
// does it replace a file that holds something else than a chart of ours
// (a saved run named where the chart's name was forgotten), unless forced.
// A usage error: the command line asks for it.
Outcome clobber_refusal(const ReportOptions& options)
{
    if (!options.svg_path || *options.svg_path == "-") {
        return std::nullopt;
    }
    const std::string& chart = *options.svg_path;
    struct stat chart_file { };
    if (stat(chart.c_str(), &chart_file) != 0) {
        return std::nullopt;
    }
    const std::string refusal = "--svg " + display_name(chart) + " is ";
    for (const std::string& input : options.inputs) {
        struct stat input_file { };
        const int found = input == "-" ? fstat(STDIN_FILENO, &input_file) : stat(input.c_str(), &input_file);
        if (found == 0 && same_file(chart_file, input_file)) {
            return Failure{refusal + "the input " + input_label(input) + "; the chart would overwrite it",
                           usage_error_status};
        }
        const std::string machine = machine_path(input);
        struct stat machine_file { };
        if (!machine.empty() && stat(machine.c_str(), &machine_file) == 0 && same_file(chart_file, machine_file)) {
            return Failure{refusal + "the machine file of the input " + input_label(input)
                               + "; the chart would overwrite it",
                           usage_error_status};
        }
    }
    struct stat output { };
    if (fstat(STDOUT_FILENO, &output) == 0 && same_file(chart_file, output)) {
        return Failure{refusal + "the standard output, where the "
                           + (options.csv        ? "CSV goes"
                                  : options.json ? "JSON goes"
                                                 : "table goes")
                           + (options.csv || options.json ? "; give the chart a file of its own"
                                                          : "; give --svg - to write the chart instead"),
                       usage_error_status};
    }
    if (S_ISREG(chart_file.st_mode) && chart_file.st_size > 0 && !options.force && !holds_a_chart(chart)) {
        return Failure{concat({"--svg ", display_name(chart),
                               " exists and is not a chart of vantrel-report (was the chart's name left out?); "
                               "give the chart a new FILE, or add --force to replace it"}),
                       usage_error_status};
    }
    return std::nullopt;
}

bool write_text(std::FILE* stream, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// Writes all of `text` to the open `file`, flushes it to the disk when
// `durable`, and closes it: 0, or the errno of the first step that failed.
int write_and_close(int file, const std::string& text, bool durable)
{
    int failure = write_all(file, text);
    if (failure == 0 && durable && fsync(file) != 0) {
        failure = errno;
    }
    if (close(file) != 0 && failure == 0) {
        failure = errno;
    }
    return failure;
}

// A device, a pipe or a terminal cannot be replaced: the chart is written
// into it in place.
Outcome write_chart_in_place(const std::string& path, const std::string& text)
{
    const int file = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    const int failure = file < 0 ? errno : write_and_close(file, text, false);
    if (failure == 0) {
        return std::nullopt;
    }
    return Failure{concat({"cannot write ", display_name(path), ": ", std::strerror(failure)})};
}

// Writes all of the chart into the pending file, with the old file's
// permissions or those of any new file, and closes it: 0, or the errno of
// the first step that failed.
int write_pending_chart(PendingFile& chart, const std::string& text, std::optional<mode_t> old_mode)
{
    int failure = fchmod(chart.fd, old_mode ? *old_mode & 0777 : new_file_mode()) == 0 ? 0 : errno;
    if (failure == 0) {
        failure = write_all(chart.fd, text);
    }
    if (failure == 0 && fsync(chart.fd) != 0) {
        failure = errno;
    }
    if (const int closing = close_pending(chart); failure == 0) {
        failure = closing;
    }
    return failure;
}

// Writes the chart into the file at `path`.
Outcome write_chart_file(const std::string& path, const std::string& text)
{
    const std::string shown = display_name(path);
    struct stat existing { };
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        return write_chart_in_place(path, text);
    }
    // Through a symbolic link, the file it names is replaced, not the link.
    std::string destination = path;
    if (exists) {
        std::error_code unresolved;
        const std::filesystem::path target = std::filesystem::canonical(path, unresolved);
        if (!unresolved) {
            destination = target.string();
        }
    }
    // The chart is written whole under a temporary name in the same
    // directory, then renamed over the old file in one step: a full disk or a
    // vanished directory leaves the old chart as it was, never half written.
    PendingFile chart;
    if (const int error = create_unique_pending(chart, destination); error != 0) {
        return Failure{
            concat({"cannot write ", shown, ": cannot create a file in its directory: ", std::strerror(error)})};
    }
    int failure = write_pending_chart(chart, text, exists ? std::optional(existing.st_mode) : std::nullopt);
    // A new chart never replaces a file that appeared while it was drawn.
    std::string step;
    if (failure == 0) {
        failure = commit_pending(chart, exists ? Replacing::allowed : Replacing::refused);
        step = "cannot put it in place: ";
    }
    if (failure == 0) {
        return std::nullopt;
    }
    discard_pending(chart);
    if (!exists && failure == EEXIST) {
        return Failure{concat({"cannot write ", shown,
                               ": a file of that name appeared while the chart was drawn; "
                               "it is left as it is"})};
    }
    return Failure{concat({"cannot write ", shown, ": ", step, std::strerror(failure),
                           exists ? concat({"; ", shown, " is left as it was"}) : ""})};
}

// Standard output is checked once at the end, as its buffer is written out
// then.
int finish(int status)
{
    if (const Outcome failure = finish_standard_output(cannot_report)) {
        return reported(program_name, *failure);
    }
    return status;
}

// The chart, when one is asked for, then `text` (the table or CSV) on
// standard output; a chart on standard output comes alone. The exit status,
// before standard output is checked.
int write_outputs(const ReportOptions& options, const std::string& chart, const std::string& text)
{
    int status = 0;
    if (options.svg_path) {
        if (*options.svg_path == "-") {
            write_text(stdout, chart);
            return 0;
        }
        if (const Outcome failure = write_chart_file(*options.svg_path, chart)) {
            status = reported(program_name, *failure);
        }
    }
    write_text(stdout, options.csv && isatty(STDOUT_FILENO) != 0 ? terminal_csv_text(text) : text);
    return status;
}

// The runs of one program with the machine file beside each.
template <typename Run>
struct ProgramRuns {
    std::vector<Run> runs;
    std::vector<std::optional<MachineFacts>> machines; // one per run
};

struct ReadInputs {
    ProgramRuns<SavedRun> vantrel;
    ProgramRuns<CompanionRun> latency;
    ProgramRuns<CompanionRun> bandwidth;
    ProgramRuns<CompanionRun> scaling; // vantrel-bandwidth --cores
    bool all_read = true;
};

// Every input is read and every failing one named, before anything is
// written; an interrupted run, and a machine file's warnings, are said.
ReadInputs read_inputs(const std::vector<std::string>& names)
{
    ReadInputs inputs;
    for (const std::string& name : names) {
        Result<Input> input = read_input(name);
        if (!input.value) {
            report_error(program_name, input.failure.message);
            inputs.all_read = false;
            continue;
        }
        MachineBeside beside = read_machine_beside(name);
        for (const std::string& warning : beside.warnings) {
            report_error(program_name, warning);
        }
        for (CompanionRun& run : input.value->companions) {
            // A run on many cores is compared with other such runs; its
            // one-core lines, if any, with the one-core runs.
            if (std::optional<CompanionRun> scaling = take_scaling(run)) {
                inputs.scaling.runs.push_back(std::move(*scaling));
                inputs.scaling.machines.push_back(beside.machine);
            }
            if (!run.points.empty()) {
                ProgramRuns<CompanionRun>& runs = run.program == Companion::latency ? inputs.latency : inputs.bandwidth;
                runs.runs.push_back(std::move(run));
                runs.machines.push_back(beside.machine);
            }
        }
        if (!input.value->run) {
            continue;
        }
        if (input.value->run->interrupted_at) {
            report_error(program_name, interruption_text(*input.value->run));
        }
        inputs.vantrel.runs.push_back(std::move(*input.value->run));
        inputs.vantrel.machines.push_back(std::move(beside.machine));
    }
    return inputs;
}

// --repeats=N groups each program's inputs by N: each count must divide.
Outcome repeats_refusal(const ReportOptions& options, const ReadInputs& inputs)
{
    const std::size_t size = options.repeats_per_series;
    for (const auto& [count, program] :
         {std::pair{inputs.vantrel.runs.size(), "vantrel"}, std::pair{inputs.latency.runs.size(), "vantrel-latency"},
          std::pair{inputs.bandwidth.runs.size(), "vantrel-bandwidth"},
          std::pair{inputs.scaling.runs.size(), "vantrel-bandwidth --cores"}}) {
        if (size != 0 && count % size != 0) {
            return Failure{
                concat({"--repeats=", std::to_string(size), " groups each program's inputs by ", std::to_string(size),
                        ", but ", std::to_string(count), " inputs are ", program, "'s"}),
                usage_error_status};
        }
    }
    return std::nullopt;
}

CompanionComparison companion_comparison(const ReportOptions& options, ProgramRuns<CompanionRun> runs)
{
    const std::vector<Series> series = make_series(runs.runs.size(), options.repeats ? options.repeats_per_series : 1);
    return build_companion_comparison(std::move(runs.runs), series, std::move(runs.machines), options.repeats);
}

// Where a run ran, as the fleet groups runs: its label, host and CPU.
FleetInput place_of(const std::string& name, const std::optional<MachineFacts>& machine)
{
    FleetInput place;
    place.label = input_label(name);
    if (machine) {
        place.host = machine->host;
        place.cpu = machine->cpu;
        place.disturbed = !disturbed_text(*machine).empty();
    }
    return place;
}

// The fleet's table or CSV on standard output, and its chart: the exit
// status, before standard output is checked. The companions' runs make a
// fleet of their own, by latency and wide bandwidth, after the sweeps'.
int write_fleet(const ReportOptions& options, ReadInputs inputs)
{
    // Each run compared alone, as its level rates are its own: the fleet
    // groups the runs itself, and only one run's comparison is held at a time.
    std::vector<FleetInput> sweep_inputs;
    ProgramRuns<SavedRun>& vantrel = inputs.vantrel;
    for (std::size_t index = 0; index < vantrel.runs.size(); ++index) {
        std::vector<SavedRun> run;
        run.push_back(std::move(vantrel.runs[index]));
        const Comparison comparison
            = build_comparison(run, make_series(1, 1), {vantrel.machines[index]}, false, options.tolerance_percent);
        sweep_inputs.push_back(std::move(fleet_inputs(comparison).front()));
    }
    std::vector<CompanionFleetInput> companion_inputs;
    for (ProgramRuns<CompanionRun>* runs : {&inputs.latency, &inputs.bandwidth, &inputs.scaling}) {
        for (std::size_t index = 0; index < runs->runs.size(); ++index) {
            const FleetInput place = place_of(runs->runs[index].name, runs->machines[index]);
            companion_inputs.push_back({place,
                                        build_companion_comparison({std::move(runs->runs[index])}, make_series(1, 1),
                                                                   {runs->machines[index]}, false)});
        }
    }
    const CompanionFleet companions = build_companion_fleet(companion_inputs, options.tolerance_percent);
    std::string text;
    std::string chart;
    std::optional<Fleet> fleet;
    if (!sweep_inputs.empty()) {
        fleet = build_fleet(sweep_inputs, options.tolerance_percent);
        text = options.json ? "" : options.csv ? fleet_csv_text(*fleet) : fleet_table_text(*fleet);
        chart = options.svg_path ? svg_fleet_chart(*fleet) : "";
    }
    if (options.json) {
        if (options.svg_path && !companion_inputs.empty()) {
            chart = svg_companion_fleet_chart(chart, companions);
        }
        const JsonObject object
            = fleet_object(fleet ? &*fleet : nullptr, sweep_inputs, companion_inputs.empty() ? nullptr : &companions,
                           companion_inputs, options.tolerance_percent);
        return write_outputs(options, chart, json_line(object, isatty(STDOUT_FILENO) != 0));
    }
    if (!companion_inputs.empty()) {
        if (options.csv) {
            text = concat(
                {text.empty() ? std::string(fleet_csv_header) + ",unit\n" : csv_with_fields(text, ",unit", ",MiB/s"),
                 companion_fleet_csv_rows(companions)});
        } else {
            text += (text.empty() ? "" : "\n") + companion_fleet_text(companions);
        }
        if (options.svg_path) {
            chart = svg_companion_fleet_chart(chart, companions);
        }
    }
    return write_outputs(options, chart, text);
}

// The report of every program among the inputs: vantrel's first, then the
// latency's and the bandwidth's, as the table, the CSV and the chart.
int write_report(const ReportOptions& options, ReadInputs inputs)
{
    std::vector<CompanionComparison> companions;
    for (ProgramRuns<CompanionRun>* runs : {&inputs.latency, &inputs.bandwidth, &inputs.scaling}) {
        if (!runs->runs.empty()) {
            companions.push_back(companion_comparison(options, std::move(*runs)));
        }
    }
    std::string text;
    std::string chart;
    std::optional<Comparison> vantrel;
    if (!inputs.vantrel.runs.empty()) {
        const std::vector<SavedRun>& runs = inputs.vantrel.runs;
        const std::vector<Series> series = make_series(runs.size(), options.repeats ? options.repeats_per_series : 1);
        vantrel = build_comparison(runs, series, inputs.vantrel.machines, options.repeats, options.tolerance_percent);
        text = options.json ? ""
            : options.csv   ? (vantrel->repeats ? repeats_csv_text(*vantrel) : csv_text(*vantrel))
                            : report_text(*vantrel, options.wide);
        chart = options.svg_path ? svg_chart(*vantrel) : "";
    }
    if (options.json) {
        if (options.svg_path && !companions.empty()) {
            chart = svg_companion_chart(chart, companions);
        }
        const JsonObject object = report_object(vantrel ? &*vantrel : nullptr, companions, options.tolerance_percent);
        return write_outputs(options, chart, json_line(object, isatty(STDOUT_FILENO) != 0));
    }
    if (!companions.empty()) {
        // With two programs' levels, each level's figures of all programs
        // stand together once, in place of each companion's own.
        const std::string levels = family_levels_text(vantrel ? &*vantrel : nullptr, companions);
        if (options.csv) {
            text = companion_csv_text(text, companions);
        }
        for (const CompanionComparison& companion : companions) {
            if (!options.csv) {
                text += (text.empty() ? "" : "\n") + companion_report_text(companion, options.wide, levels.empty());
            }
        }
        if (!options.csv && !levels.empty()) {
            text += "\n" + levels;
        }
        if (options.svg_path) {
            chart = svg_companion_chart(chart, companions);
        }
    }
    return write_outputs(options, chart, text);
}
// Out of memory is a failure with a message, not an abort: a fleet of many
// large files can exceed a memory limit.
constexpr int out_of_memory_status = 1;

int run_report_steps(int count, const char* const words[]);

} // namespace

int run_report(int count, const char* const words[])
{
    try {
        return run_report_steps(count, words);
    } catch (const std::bad_alloc&) {
        report_error(program_name, "out of memory: the inputs need more memory than this process may use");
        return out_of_memory_status;
    }
}

namespace {

int run_report_steps(int count, const char* const words[])
{
    // Past a file-size limit a write then fails with a message, instead of
    // the signal ending the program with a temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    const ReportOptionReading reading = read_report_options(std::vector<std::string>(words, words + count));
    const ReportOptions& options = reading.options;
    if (reading.failure) {
        report_error(program_name, reading.failure->message);
        (void)write_all(STDERR_FILENO, try_help_line(program_name));
        return reading.failure->exit_status;
    }
    if (options.help) {
        write_text(stdout, report_usage_text());
        return finish(0);
    }
    if (options.version) {
        write_text(stdout, std::string("vantrel-report ") + vantrel_version + "\n");
        return finish(0);
    }

    if (const Outcome refusal = clobber_refusal(options)) {
        return reported(program_name, *refusal);
    }

    ReadInputs inputs = read_inputs(options.inputs);
    if (!inputs.all_read) {
        return cannot_report;
    }
    if (const Outcome refusal = repeats_refusal(options, inputs)) {
        return reported(program_name, *refusal);
    }
    if (options.fleet) {
        return finish(write_fleet(options, std::move(inputs)));
    }
    return finish(write_report(options, std::move(inputs)));
}

} // namespace
