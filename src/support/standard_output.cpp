// Writing out and closing standard output. It writes to standard output
// only, once, and never ends the program.
#include "support/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

Outcome finish_standard_output(int exit_status)
{
    // Checked once at the end, as the buffer is written out then.
    const bool failed = std::ferror(stdout) != 0;
    if (std::fclose(stdout) != 0 || failed) {
        return Failure{std::string("cannot write the output: ") + std::strerror(errno), exit_status};
    }
    return std::nullopt;
}
