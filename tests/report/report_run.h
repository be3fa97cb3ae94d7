// Runs the built vantrel-report through the tests' harness, finds the
// fixtures, reads saved runs and splits texts into lines. Test support
// only; it never times anything.
#pragma once

#include <string>
#include <vector>

#include "common/child.h"
#include "common/files.h"
#include "report/read/parse.h"

// The words that start the built vantrel-report with `arguments`: on a
// cross build the emulator's come first. The tests start the program in no
// other way.
std::vector<std::string> report_command(const std::vector<std::string>& arguments = {});

ProgramRun run_report(const std::vector<std::string>& arguments, const RunSetup& setup = {});

// The path of a file in tests/report/fixtures.
std::string fixture(const std::string& name);

// The saved runs (NAME.txt) of a directory of fixtures, by name.
std::vector<std::string> fixture_runs_in(const std::string& directory);

// `text` read as the saved output `name`, or the fixture of that name; a
// text the report refuses fails the test that reads it.
SavedRun parsed(const std::string& name, const std::string& text);
SavedRun parsed_fixture(const std::string& name);

// The lines of `text`, without their newlines.
std::vector<std::string> lines_of(const std::string& text);
