// Runs the built vantrel-report through the tests' harness, and finds the
// fixtures. Test support only; it never times anything.
#include "report_run.h"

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
