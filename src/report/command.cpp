// The one part of vantrel-report that touches files and streams: it opens
// the inputs, prints messages and writes the outputs. The rest is pure.
#include "report/command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "report/comparison.h"
#include "report/csv.h"
#include "report/machine.h"
#include "report/options.h"
#include "report/parse.h"
#include "report/svg.h"
#include "report/table.h"
#include "report/text.h"

#ifndef VANTREL_VERSION
#define VANTREL_VERSION "unknown"
#endif

namespace {

void complain(const std::string& message)
{
    std::fprintf(stderr, "vantrel-report: %s\n", message.c_str());
}

// The machine file beside an input, when there is one. A line it cannot
// use is a warning, not a fault: the run's rates stand without it.
std::optional<Machine> read_machine_beside(const std::string& input_name)
{
    const std::string path = machine_path(input_name);
    std::error_code ignored;
    if (path.empty() || !std::filesystem::exists(path, ignored)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (!file || !(text << file.rdbuf()) || file.bad()) {
        complain("warning: cannot read " + display_name(path) + "; its run is shown without its machine");
        return std::nullopt;
    }
    const MachineReading reading = read_machine(text.str());
    for (const MachineWarning& warning : reading.warnings) {
        complain(concat({display_name(path), ":", std::to_string(warning.line_number), ": warning: ",
                         warning.message}));
    }
    return reading.machine;
}

// Every input is read and every failing one named, before anything is written.
bool read_inputs(const std::vector<std::string>& names, std::vector<SavedRun>& runs,
                 std::vector<std::optional<Machine>>& machines)
{
    bool all_read = true;
    for (const std::string& name : names) {
        ParseOutcome outcome;
        if (name == "-") {
            outcome = parse_run(std::cin, name);
        } else {
            std::error_code ignored;
            if (std::filesystem::is_directory(name, ignored)) {
                complain("cannot read " + name + ": " + std::strerror(EISDIR));
                all_read = false;
                continue;
            }
            std::ifstream file(name, std::ios::binary);
            if (!file) {
                complain("cannot open " + name + ": " + std::strerror(errno));
                all_read = false;
                continue;
            }
            outcome = parse_run(file, name);
        }
        if (outcome.error) {
            complain(error_text(name, *outcome.error));
            all_read = false;
            continue;
        }
        runs.push_back(std::move(outcome.run));
        machines.push_back(read_machine_beside(name));
    }
    return all_read;
}

bool write_text(std::FILE* stream, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

bool write_file(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        complain("cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    const bool written = write_text(file, text);
    const int saved_errno = errno;
    if (std::fclose(file) != 0 || !written) {
        complain("cannot write " + path + ": " + std::strerror(written ? errno : saved_errno));
        return false;
    }
    return true;
}

// Standard output is checked once at the end, as its buffer is written out
// then; a reader that closed a pipe early has ended the program by SIGPIPE.
int finish(int status)
{
    const bool failed = std::ferror(stdout) != 0;
    if (std::fclose(stdout) != 0 || failed) {
        complain(std::string("cannot write the output: ") + std::strerror(errno));
        return 1;
    }
    return status;
}

} // namespace

int run_report(int count, const char* const words[])
{
    const ReportOptionReading reading = read_report_options(count, words);
    const ReportOptions& options = reading.options;
    if (!reading.usage_error.empty()) {
        complain(reading.usage_error);
        std::fprintf(stderr, "Try 'vantrel-report --help' for more information.\n");
        return 2;
    }
    if (options.help) {
        write_text(stdout, report_usage_text());
        return finish(0);
    }
    if (options.version) {
        write_text(stdout, std::string("vantrel-report ") + VANTREL_VERSION + "\n");
        return finish(0);
    }

    std::vector<SavedRun> runs;
    std::vector<std::optional<Machine>> machines;
    if (!read_inputs(options.inputs, runs, machines)) {
        return 1;
    }
    const std::vector<Series> series = make_series(runs.size(), options.repeats ? options.repeats_per_series : 1);

    const Comparison comparison
        = build_comparison(runs, series, machines, options.repeats, options.tolerance_percent);

    int status = 0;
    if (options.svg_path) {
        const std::string chart = svg_chart(runs, series, options.tolerance_percent);
        if (*options.svg_path == "-") {
            write_text(stdout, chart);
            return finish(0);
        }
        if (!write_file(*options.svg_path, chart)) {
            status = 1;
        }
    }
    write_text(stdout,
               options.csv ? csv_text(comparison) : report_text(comparison));
    return finish(status);
}
