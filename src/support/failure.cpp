// How every program puts a failure before the user. Writes to standard
// error only, and never ends the program itself.
#include "support/failure.h"

#include <unistd.h>

#include "support/files.h"
#include "support/terminal_text.h"

void report_error(std::string_view program, std::string_view message)
{
    // One write for the whole line, so that lines of processes sharing the
    // terminal never interleave within a line.
    // The message is escaped whole: a name or value from outside that a
    // caller quoted in it can never act on the terminal, and the escape
    // leaves text already escaped as it was.
    std::string line;
    line.reserve(program.size() + message.size() + 3);
    line.append(program).append(": ").append(display_name(message)).append("\n");
    (void)write_all(STDERR_FILENO, line);
}

int reported(std::string_view program, const Failure& failure)
{
    report_error(program, failure.message);
    return failure.exit_status;
}

std::string try_help_line(std::string_view program)
{
    return "Try '" + std::string(program) + " --help' for more information.\n";
}
