// Finishing standard output: a write that failed, now or earlier, is
// reported with the status asked for; one that went through is not.
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/files.h"
#include "support/standard_output.h"

namespace {

// What finish_standard_output gives in a child whose standard output is
// `sink`, after `text` was printed: its exit status, and the message.
struct Finished {
    int status = -1;
    std::string message;
};

Finished finish_in_child(const char* sink, const std::string& text, bool flush_first)
{
    int ends[2];
    if (pipe(ends) != 0) {
        return {};
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const int fd = open(sink, O_WRONLY | O_CLOEXEC);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) {
            _exit(99);
        }
        std::fputs(text.c_str(), stdout);
        if (flush_first) {
            std::fflush(stdout); // the failure is then one of an earlier write
        }
        const Outcome failure = finish_standard_output(7);
        const std::string message = failure ? failure->message : "";
        (void)write_all(ends[1], message);
        _exit(failure ? failure->exit_status : 0);
    }
    close(ends[1]);
    Finished finished;
    char chunk[256];
    ssize_t count = 0;
    while ((count = read(ends[0], chunk, sizeof chunk)) > 0) {
        finished.message.append(chunk, static_cast<std::size_t>(count));
    }
    close(ends[0]);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        finished.status = WEXITSTATUS(status);
    }
    return finished;
}

TEST(FinishStandardOutput, ReportsAWriteThatFailedNowOrEarlier)
{
    struct Case {
        const char* sink;
        bool flush_first;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"/dev/null", false, 0, ""},
        {"/dev/full", false, 7, "cannot write the output: No space left on device"},
        {"/dev/full", true, 7, "cannot write the output: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sink) + (c.flush_first ? " flushed first" : ""));
        const Finished finished = finish_in_child(c.sink, "a line\n", c.flush_first);
        EXPECT_EQ(finished.status, c.status);
        EXPECT_EQ(finished.message, c.message);
    }
}

} // namespace
