// vantrel-record on a terminal: its progress line, vantrel's messages passed
// through, and saved outputs still exactly what vantrel writes into a file
// although it ran on a pseudo-terminal.
#include <csignal>
#include <functional>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "common/files.h"
#include "common/rates.h"
#include "record_run.h"

namespace {

// Runs vantrel-record with a terminal as its standard streams, until it
// ends and the terminal has nothing more to read; `meanwhile`, if given, is
// called with its process id beside the reading. The run's `out` is
// everything written to the terminal.
ProgramRun run_on_terminal(const std::vector<std::string>& arguments, const std::function<void(pid_t)>& meanwhile = {})
{
    RunSetup on_terminal;
    on_terminal.output = Sink::terminal;
    Child child = start_recorder(arguments, on_terminal);
    std::thread beside;
    if (meanwhile && child.pid > 0) {
        beside = std::thread(meanwhile, child.pid);
    }
    // Until the recorder has closed the terminal; it is waited for only
    // once `meanwhile` is done with its process id.
    read_output(child, on_terminal.timeout);
    if (beside.joinable()) {
        beside.join();
    }
    return finish_child(child);
}

TEST(Terminal, ShowsProgressAndSavesTheBytesVantrelWritesIntoAFile)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/tty";
    const ProgramRun run = run_on_terminal({"--runs", "2", name, "-e", "-g", "1", "-m", "1"});
    ASSERT_EQ(run.exit_status, 0) << run.out;
    // Every state the recording passed through, in the order it was shown:
    // each result line moves the line on by one timed run, however the
    // results arrived together.
    const std::vector<std::string> expected = {"run 1 of 2: FIXflow Copy (1 of 4)\033[K",
                                               "run 1 of 2: FIXflow Scale (2 of 4), ",
                                               " left\033[K",
                                               "run 1 of 2: FIXflow Add (3 of 4), ",
                                               "run 1 of 2: FIXflow Triad (4 of 4), ",
                                               "vantrel-record: saved " + name + "-1.txt and " + name + "-1.machine",
                                               "run 2 of 2: FIXflow Copy (1 of 4), ",
                                               "run 2 of 2: FIXflow Scale (2 of 4), ",
                                               "run 2 of 2: FIXflow Add (3 of 4), ",
                                               "run 2 of 2: FIXflow Triad (4 of 4), ",
                                               "vantrel-record: saved " + name + "-2.txt and " + name + "-2.machine"};
    std::size_t shown_at = 0;
    for (const std::string& seen : expected) {
        const std::size_t found = run.out.find(seen, shown_at);
        ASSERT_NE(found, std::string::npos) << seen << " not in what followed the state before it in\n" << run.out;
        shown_at = found + seen.size();
    }
    // vantrel's output is not on the screen, only in the files.
    EXPECT_EQ(run.out.find("Mb/s"), std::string::npos) << run.out;

    const ProgramRun direct = run_child(vantrel_command({"-e", "-g", "1", "-m", "1"}));
    ASSERT_EQ(direct.exit_status, 0);
    for (const char* saved : {"-1.txt", "-2.txt"}) {
        const std::string text = read_file(name + saved);
        // A terminal would have made every "\n" a "\r\n".
        EXPECT_EQ(text.find('\r'), std::string::npos);
        EXPECT_EQ(rates_hidden(text), rates_hidden(direct.out)) << saved;
    }
}

TEST(Terminal, ShowsEachResultOfAReadThatCarriesSeveral)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/burst";
    const ProgramRun run
        = run_on_terminal({"--vantrel", std::string(RECORD_FIXTURES) + "/burst-vantrel", "--runs", "1", name, "-e"});
    ASSERT_EQ(run.exit_status, 0) << run.out;
    std::size_t shown_at = 0;
    for (const char* state : {"FIXflow Copy (1 of 4)\033[K", "FIXflow Scale (2 of 4), ", "FIXflow Add (3 of 4), ",
                              "FIXflow Triad (4 of 4), ", "run 1 of 1, "}) {
        const std::size_t found = run.out.find(state, shown_at);
        ASSERT_NE(found, std::string::npos) << state << " not in what followed the state before it in\n" << run.out;
        shown_at = found;
    }
}

TEST(Terminal, KeepsWhatAnInterruptedRunMeasured)
{
    ScratchDirectory dir;
    const std::string name = dir.path + "/tty";
    bool measuring = false;
    const ProgramRun run = run_on_terminal({"--runs", "2", name, "-i", "-m", "1", "-g", "8"}, [&](pid_t recorder) {
        measuring = wait_for_result_line(dir.path);
        kill(recorder, measuring ? SIGINT : SIGKILL);
    });
    ASSERT_TRUE(measuring) << run.out;
    EXPECT_EQ(run.signal, SIGINT) << run.out;
    for (const std::string& seen :
         {std::string("\033[Kvantrel-record: stopped by SIGINT; run 1 of 2 was interrupted: its "),
          " kept in " + name + "-1.txt, with " + name + "-1.machine; run 2 of 2 not started"}) {
        EXPECT_NE(run.out.find(seen), std::string::npos) << seen << " not in\n" << run.out;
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
    const ProgramRun run = run_on_terminal({"--runs", "1", dir.path + "/box", "-i", "-m", "99999"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_NE(run.out.find("\033[Kvantrel: "), std::string::npos) << run.out; // after clearing the line
    EXPECT_NE(run.out.find("vantrel-record: vantrel failed with exit status 1; run 1 of 1 not saved"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(file_names(dir.path).empty());
}

} // namespace
