// vantrel-record on a terminal: its progress line, vantrel's messages passed
// through, and saved outputs still exactly what vantrel writes into a file
// although it ran on a pseudo-terminal.
#include <chrono>
#include <csignal>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "record_run.h"

namespace {

struct TerminalRun {
    std::string screen; // everything written to the terminal
    int exit_status = -1; // -1 when a signal ended it
    int signal = 0;
};

// Runs vantrel-record with a terminal as its standard output and error,
// until it ends and the terminal has nothing more to read; `meanwhile`, if
// given, is called with its process id beside the reading.
TerminalRun run_on_terminal(const std::vector<std::string>& arguments, const std::function<void(pid_t)>& meanwhile = {})
{
    const std::vector<std::string> command = recorder_command(arguments);
    TerminalRun run;
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) {
        return run;
    }
    if (child == 0) {
        // As a shell on a terminal starts it, whatever this test inherited.
        for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
            signal(signal_number, SIG_DFL);
        }
        std::vector<char*> words;
        for (const std::string& word : command) {
            words.push_back(const_cast<char*>(word.c_str()));
        }
        words.push_back(nullptr);
        execv(words[0], words.data());
        _exit(127);
    }
    std::thread beside;
    if (meanwhile) {
        beside = std::thread(meanwhile, child);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 1000) < 0) break;
        if (ready.revents == 0) continue;
        char buffer[4096];
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count <= 0) break; // EIO: the recorder has closed the terminal
        run.screen.append(buffer, static_cast<std::size_t>(count));
    }
    if (beside.joinable()) {
        beside.join();
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

TEST(Terminal, ShowsProgressAndSavesTheBytesVantrelWritesIntoAFile)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/tty";
    const TerminalRun run = run_on_terminal({"--runs", "2", name, "-e", "-g", "1", "-m", "1"});
    ASSERT_EQ(run.exit_status, 0) << run.screen;
    const std::vector<std::string> expected = {"run 1 of 2: FIXflow Copy (1 of 4)",
                                               "run 1 of 2: FIXflow Scale (2 of 4), ",
                                               "run 2 of 2: FIXflow Copy (1 of 4), ",
                                               " left\033[K",
                                               "vantrel-record: saved " + name + "-1.txt and " + name + "-1.machine",
                                               "vantrel-record: saved " + name + "-2.txt and " + name + "-2.machine"};
    for (const std::string& seen : expected) {
        EXPECT_NE(run.screen.find(seen), std::string::npos) << seen << " not in\n" << run.screen;
    }
    // vantrel's output is not on the screen, only in the files.
    EXPECT_EQ(run.screen.find("Mb/s"), std::string::npos) << run.screen;

    std::vector<std::string> direct_command = built_program(VANTREL_PROGRAM);
    direct_command.insert(direct_command.end(), {"-e", "-g", "1", "-m", "1"});
    const ChildRun direct = run_child(direct_command);
    ASSERT_EQ(direct.exit_status, 0);
    for (const char* saved : {"-1.txt", "-2.txt"}) {
        const std::string text = read_file(name + saved);
        // A terminal would have made every "\n" a "\r\n".
        EXPECT_EQ(text.find('\r'), std::string::npos);
        EXPECT_EQ(rates_hidden(text), rates_hidden(direct.out)) << saved;
    }
}

TEST(Terminal, KeepsWhatAnInterruptedRunMeasured)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/tty";
    bool measuring = false;
    const TerminalRun run = run_on_terminal({"--runs", "2", name, "-i", "-m", "1", "-g", "8"}, [&](pid_t recorder) {
        measuring = wait_for_result_line(dir.path);
        kill(recorder, measuring ? SIGINT : SIGKILL);
    });
    ASSERT_TRUE(measuring) << run.screen;
    EXPECT_EQ(run.signal, SIGINT) << run.screen;
    for (const std::string& seen :
         {std::string("\033[Kvantrel-record: stopped by SIGINT; run 1 of 2 was interrupted: its "),
          " kept in " + name + "-1.txt, with " + name + "-1.machine; run 2 of 2 not started"}) {
        EXPECT_NE(run.screen.find(seen), std::string::npos) << seen << " not in\n" << run.screen;
    }
    // What vantrel wrote to its terminal until it was stopped, unchanged: its
    // last words the label of the timed run under way, unless the signal
    // came between two timed runs.
    const std::string text = read_file(name + "-1.txt");
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_TRUE(std::regex_search(text, std::regex(" Mb/s\n(INTEGER \\| (WRITING|READING) +[0-9]+ Kb block: )?$")))
        << text;
    EXPECT_EQ(file_names(dir.path), (std::vector<std::string>{"tty-1.machine", "tty-1.txt"}));
}

TEST(Terminal, PassesVantrelsMessagesThrough)
{
    ScratchDirectory dir;
    const TerminalRun run = run_on_terminal({dir.path + "/box", "-i", "-m", "99999"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.screen.find("\033[Kvantrel: "), std::string::npos) << run.screen; // after clearing the line
    EXPECT_NE(run.screen.find("vantrel-record: vantrel failed with exit status 1; run 1 of 1 not saved"),
              std::string::npos)
        << run.screen;
    EXPECT_TRUE(file_names(dir.path).empty());
}

} // namespace
