// The one program a test file of vantrel-latency or vantrel-bandwidth
// starts, whose path the build gives it as PROGRAM_UNDER_TEST; started
// through the harness, behind the emulator of a cross build.
#pragma once

#include <string>
#include <vector>

#include "common/child.h"

#ifndef PROGRAM_UNDER_TEST
#error "the build names the program under test (vantrel_program_tests in tests/CMakeLists.txt)"
#endif

namespace {

// Each test file's own (an unnamed namespace), as its PROGRAM_UNDER_TEST is.
[[maybe_unused]] ProgramRun run_program(const std::vector<std::string>& arguments, const RunSetup& setup = {})
{
    return run_child(command_for(PROGRAM_UNDER_TEST, arguments), setup);
}

[[maybe_unused]] Child start_program(const std::vector<std::string>& arguments, const RunSetup& setup = {})
{
    return start_child(command_for(PROGRAM_UNDER_TEST, arguments), setup);
}

} // namespace
