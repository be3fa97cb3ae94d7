// Runs the built vantrel as a child process through the tests' harness.
// Test support only; it never times anything.
#pragma once

#include <string>
#include <vector>

#include "common/child.h"

// The words that start the built vantrel with `arguments` on this machine:
// on a cross build the emulator's come first. Every test starts vantrel
// with these words, through run_program or start_program.
std::vector<std::string> program_command(const std::vector<std::string>& arguments);

ProgramRun run_program(const std::vector<std::string>& arguments, const RunSetup& setup = {});
Child start_program(const std::vector<std::string>& arguments, const RunSetup& setup = {});
