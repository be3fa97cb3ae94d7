// Runs the built vantrel-record (and vantrel and vantrel-report beside it)
// through the tests' harness. Test support only; it times nothing.
#include "record_run.h"

#include <regex>

#include <algorithm>
#include <chrono>
#include <thread>

#include "common/files.h"

// The emulator's words, where a cross build needs them, come from command_for, so the callers pass
// only the program's own arguments.
std::vector<std::string> vantrel_command(const std::vector<std::string>& arguments)
{
    return command_for(VANTREL_PROGRAM, arguments);
}

std::vector<std::string> report_command(const std::vector<std::string>& arguments)
{
    return command_for(REPORT_PROGRAM, arguments);
}

std::vector<std::string> recorder_command(const std::vector<std::string>& arguments)
{
    std::vector<std::string> own_arguments;
    // The search is for --vantrel as a word of its own anywhere in the arguments, so a test that
    // names a vantrel keeps its choice.
    if (through_script() && std::find(arguments.begin(), arguments.end(), "--vantrel") == arguments.end()) {
        own_arguments = {"--vantrel", RECORD_VANTREL};
    }
    own_arguments.insert(own_arguments.end(), arguments.begin(), arguments.end());
    return command_for(RECORD_PROGRAM, own_arguments);
}

ProgramRun run_recorder(const std::vector<std::string>& arguments, const RunSetup& setup)
{
    return run_child(recorder_command(arguments), setup);
}

Child start_recorder(const std::vector<std::string>& arguments, const RunSetup& setup)
{
    return start_child(recorder_command(arguments), setup);
}

std::string recorder_path()
{
    return RECORD_PROGRAM;
}

std::string vantrel_path()
{
    return VANTREL_PROGRAM;
}

std::string recorded_vantrel()
{
    return through_script() ? RECORD_VANTREL : VANTREL_PROGRAM;
}

bool through_script()
{
    // sizeof counts the literal's closing null, so an empty RECORD_VANTREL gives 1 and a longer
    // one gives more. The macro must stay a string literal: the size of a pointer would make this
    // true in each build.
    return sizeof(RECORD_VANTREL) > 1;
}

bool wait_for_result_line(const std::string& directory)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::string& name : file_names(directory)) {
            // The newline after Mb/s is part of the search, so a line still being written does not
            // count.
            if (name.ends_with(".partial") && read_file(directory + "/" + name).find(" Mb/s\n") != std::string::npos) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string without_disturbances(const std::string& err)
{
    // Each says so on a line of its own, a run's ending "it is kept" (an
    // alternated run names its side first), the calibration's what it may
    // mean for the -g chosen.
    return std::regex_replace(err,
                              std::regex("vantrel-record: ((side [ab]'s )?run [0-9]+ of [0-9]+|the calibration) "
                                         "was disturbed: [^\n]*\n"),
                              "");
}

namespace {

// Group 3 is the report command without its newline, which is_closing_line compares; a new group
// before it would shift that number.
const std::regex closing_line("vantrel-record: saved ([0-9]+ runs|1 run) in [0-9][0-9 minhs]*; (see it|compare them) "
                              "with: (vantrel-report[^\n]*)\n");

} // namespace

std::string without_closing_line(const std::string& err)
{
    // Starting at size - 2 steps over the final newline: in "a\nb\n" the search starts at 2 and
    // finds the newline at 1, so the last line starts at 2. For a single character the subtraction
    // wraps to npos, which searches the whole string.
    const std::size_t start = err.empty() ? std::string::npos : err.rfind('\n', err.size() - 2);
    const std::size_t line_start = start == std::string::npos ? 0 : start + 1;
    return std::regex_match(err.substr(line_start), closing_line) ? err.substr(0, line_start) : err;
}

bool is_closing_line(const std::string& line, const std::string& report_command)
{
    std::smatch parts;
    // The whole line must match, its final newline included.
    return std::regex_match(line, parts, closing_line) && parts[3] == report_command;
}
