// On a console each sweep label is on the screen while its timed run goes
// on; into a pipe nothing is written until the buffer fills or the exit.
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program/run_program.h"

namespace {

using std::chrono::milliseconds;

// A first timed run that lasts minutes on any machine: 4095 gigabytes
// through a 1 Kb block.
const std::vector<std::string> long_run = {"-i", "-m1", "-g4095"};

TEST(Console, ShowsTheLabelWhileItsTimedRunGoesOn)
{
    RunSetup console;
    console.output = Sink::terminal;
    Child child = start_program(long_run, console);
    const std::string label = "INTEGER | WRITING      1 Kb block: ";
    read_output(child, milliseconds(60000), label);
    read_output(child, milliseconds(300));
    kill(child.pid, SIGKILL);
    const std::string screen = finish_child(child).out;
    EXPECT_NE(screen.find("Vantrel (DOS) v1.21"), std::string::npos) << screen;
    EXPECT_NE(screen.find("4095Gb per pass mode"), std::string::npos) << screen;
    ASSERT_NE(screen.find(label), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Mb/s"), std::string::npos) << screen; // the run is still going on
}

TEST(Console, WritesNothingIntoAPipeBeforeTheBufferFills)
{
    Child child = start_program(long_run);
    read_output(child, milliseconds(1000));
    const std::string early = child.out;
    // Still running: it started, and its silence is the buffer's.
    EXPECT_FALSE(has_ended(child));
    kill(child.pid, SIGKILL);
    finish_child(child);
    EXPECT_EQ(early, "");
}

} // namespace
