// Runs the built vantrel as a child process through the tests' harness.
// Test support only; it never times anything.
#include "program/run_program.h"

std::vector<std::string> program_command(const std::vector<std::string>& arguments)
{
    return command_for(VANTREL_BINARY, arguments);
}

ProgramRun run_program(const std::vector<std::string>& arguments, const RunSetup& setup)
{
    return run_child(program_command(arguments), setup);
}

Child start_program(const std::vector<std::string>& arguments, const RunSetup& setup)
{
    return start_child(program_command(arguments), setup);
}
