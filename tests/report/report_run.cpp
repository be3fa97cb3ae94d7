// Runs the built vantrel-report through the tests' harness, finds the
// fixtures, reads saved runs and splits texts into lines. Test support
// only; it never times anything.
#include "report_run.h"

#include <algorithm>
#include <filesystem>

#include <sstream>

#include <gtest/gtest.h>

// The helpers build on one another along two paths. Arguments become a command line and then a
// finished child process; a fixture's name becomes a path under REPORT_FIXTURES, then its text,
// then a SavedRun from parse_run.
std::vector<std::string> report_command(const std::vector<std::string>& arguments)
{
    return command_for(REPORT_PROGRAM, arguments);
}

ProgramRun run_report(const std::vector<std::string>& arguments, const RunSetup& setup)
{
    return run_child(report_command(arguments), setup);
}

std::string fixture(const std::string& name)
{
    return std::string(REPORT_FIXTURES) + "/" + name;
}

std::vector<std::string> fixture_runs_in(const std::string& directory)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(fixture(directory))) {
        if (entry.path().extension() == ".txt") {
            files.push_back(entry.path().string());
        }
    }
    // directory_iterator gives its entries in no specified order, so the sort is what makes the
    // order by name hold on every machine.
    std::sort(files.begin(), files.end());
    return files;
}

SavedRun parsed(const std::string& name, const std::string& text)
{
    std::istringstream input(text);
    Result<SavedRun> outcome = parse_run(input, name);
    EXPECT_TRUE(outcome.value) << name << ": " << outcome.failure.message;
    // EXPECT_TRUE records the failure but does not return, so a refused text still gets here and
    // yields an empty SavedRun.
    return outcome.value.value_or(SavedRun{});
}

SavedRun parsed_fixture(const std::string& name)
{
    return parsed(name, read_file(fixture(name)));
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream split(text);
    // A final newline adds no empty last line: "a\n\nb\n" gives "a", "" and "b".
    for (std::string line; std::getline(split, line);) {
        lines.push_back(line);
    }
    return lines;
}
