// Runs the built vantrel-report through the tests' harness, and finds the
// fixtures. Test support only; it never times anything.
#pragma once

#include <string>
#include <vector>

#include "common/child.h"
#include "common/files.h"

// The words that start the built vantrel-report with `arguments`: on a
// cross build the emulator's come first. The tests start the program in no
// other way.
std::vector<std::string> report_command(const std::vector<std::string>& arguments = {});

ProgramRun run_report(const std::vector<std::string>& arguments, const RunSetup& setup = {});

// The path of a file in tests/report/fixtures.
std::string fixture(const std::string& name);
