// The harness the tests start programs with, on the shell and tools of this
// machine: each part of a setup reaches the child, and a hung child fails.
#include <csignal>
#include <cstdlib>
#include <sched.h>
#include <sys/stat.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "common/child.h"
#include "common/files.h"

namespace {

// Runs small shell commands and standard tools through run_child() and compares what comes back:
// both output streams, the exit status, the signal and the timeout flag. The first test walks a
// table whose rows pair a command with a RunSetup and the expected result; where() makes a setup
// by letting a lambda change a default one. The second test points VANTREL_EMULATOR at scripts
// that print their arguments, so the command line that was built can be read from the output. The
// third lets children outlive a one-second deadline.
std::vector<std::string> shell(const std::string& script)
{
    return {"sh", "-c", script};
}

// A setup of the defaults but what `change` sets.
template <typename Change>
RunSetup where(Change change)
{
    RunSetup setup;
    change(setup);
    return setup;
}

// Takes the lowest CPU in this process's own affinity mask, so that the affinity row pins the
// child to a CPU it may use even when the tests themselves run on a restricted set. With CPUs 4 to
// 7 allowed it returns 4.
std::uint32_t first_own_cpu()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    sched_getaffinity(0, sizeof mask, &mask);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &mask)) return static_cast<std::uint32_t>(cpu);
    }
    return 0;
}

TEST(Child, GivesEachPartOfItsSetupToTheChild)
{
    const ScratchDirectory directory;
    const std::string input_path = directory.path + "/input";
    // Serves a later row too, as the program that cannot run: a file made by a stream has no
    // execute permission.
    write_file(input_path, "from a file\n");
    const std::uint32_t cpu = first_own_cpu();
    struct Case {
        std::string what;
        std::vector<std::string> command;
        RunSetup setup;
        std::string out;
        // The defaults let a row that expects a clean run stop after `out`. A row that expects a
        // signal must spell out the empty `err` and the exit status -1 first, since the values are
        // taken in member order.
        std::string err = {};
        int exit_status = 0;
        int signal = 0;
    };
    // Where a stream is closed, the shell's own complaint goes to /dev/null and the word after ||
    // reports the failure on a stream that is still open. The file-size row uses exec so that
    // SIGXFSZ ends the child itself, not a process below a shell that would turn the signal into
    // an exit status.
    std::vector<Case> cases = {
        {"arguments as they are", {"printf", "[%s]", "a b", "", "*"}, {}, "[a b][][*]"},
        {"/dev/null as standard input", {"cat"}, {}, ""},
        {"a text as standard input",
         {"cat"},
         where([&](RunSetup& s) {
             s.input = Input::text;
             s.input_text = "a text\n";
         }),
         "a text\n"},
        {"a file as standard input",
         {"cat"},
         where([&](RunSetup& s) {
             s.input = Input::file;
             s.input_path = input_path;
         }),
         "from a file\n"},
        {"a closed standard input", shell("cat 2>/dev/null || echo closed"),
         where([&](RunSetup& s) { s.input = Input::closed; }), "closed\n"},
        {"standard output and error apart", shell("echo out; echo err >&2"), {}, "out\n", "err\n"},
        {"standard output into a file", shell("echo out"), where([&](RunSetup& s) {
             // The text is still expected in run.out, so the harness has to hand back the file's
             // content there.
             s.output = Sink::file;
             s.output_path = directory.path + "/out";
         }),
         "out\n"},
        {"a closed standard output", shell("echo out 2>/dev/null || echo closed >&2"),
         where([&](RunSetup& s) { s.output = Sink::closed; }), "", "closed\n"},
        {"a pipe nobody reads", shell("echo out; echo after"),
         where([&](RunSetup& s) { s.output = Sink::abandoned_pipe; }), "", "", -1, SIGPIPE},
        {"a terminal as every standard stream", shell("test -t 0 && test -t 1 && test -t 2 && echo terminal"),
         where([&](RunSetup& s) { s.output = Sink::terminal; }), "terminal\r\n"},
        {"variables set and unset", shell("echo ${CHILD_TEST_SET-unset} ${HOME-unset}"), where([&](RunSetup& s) {
             // ${NAME-unset} falls back only for a variable that is unset, not for an empty one,
             // so this tells removing HOME from setting it to "".
             s.environment = {{"CHILD_TEST_SET", "set"}, {"HOME", std::nullopt}};
         }),
         "set unset\n"},
        {"its CPUs",
         {"grep", "Cpus_allowed_list", "/proc/self/status"},
         where([&](RunSetup& s) { s.affinity = std::set<std::uint32_t>{cpu}; }),
         "Cpus_allowed_list:\t" + std::to_string(cpu) + "\n"},
        {"a file-size limit", shell("exec head -c 4096 /dev/zero > " + directory.path + "/big"),
         where([&](RunSetup& s) { s.file_size_bytes = 1024; }), "", "", -1, SIGXFSZ},
        {"its umask", shell("umask"), where([&](RunSetup& s) { s.file_mode_mask = 027; }), "0027\n"},
        {"the signals that stop it at their defaults", shell("kill -INT $$; echo survived"), {}, "", "", -1, SIGINT},
        {"a signal ignored", shell("kill -INT $$; echo survived"),
         where([&](RunSetup& s) { s.ignored_signals = {SIGINT}; }), "survived\n"},
        {"a program that is nowhere",
         {"no-such-program-here"},
         {},
         "",
         "cannot start no-such-program-here: not found on PATH\n",
         127},
        {"a program that cannot run",
         {input_path},
         {},
         "",
         "cannot start " + input_path + ": Permission denied\n",
         127},
    };
    // A test of a cross build runs inside qemu, which keeps RLIMIT_AS from
    // every process it starts; there the built programs get qemu's own limit.
    if (emulator_words().empty()) {
        // The shell's ulimit -v counts in kilobytes: 64 x 1024 = 65536.
        cases.push_back({"an address-space limit", shell("ulimit -v"),
                         where([&](RunSetup& s) { s.address_space_megabytes = 64; }), "65536\n"});
    }
    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        const ProgramRun run = run_child(one.command, one.setup);
        EXPECT_EQ(run.out, one.out);
        EXPECT_EQ(run.err, one.err);
        EXPECT_EQ(run.exit_status, one.exit_status);
        EXPECT_EQ(run.signal, one.signal);
        EXPECT_FALSE(run.timed_out);
    }
}

TEST(Child, GivesQemuItsOwnMemoryLimitAndRefusesAnotherEmulator)
{
    const ScratchDirectory directory;
    const std::string qemu = directory.path + "/qemu-test";
    write_file(qemu, "#!/bin/sh\necho \"$@\"\n");
    const std::string other = directory.path + "/other-emulator";
    write_file(other, "#!/bin/sh\necho \"$@\"\n");
    // write_file() gives no execute permission, and without it neither script could be started
    // through its #! line.
    ASSERT_EQ(chmod(qemu.c_str(), 0755), 0);
    ASSERT_EQ(chmod(other.c_str(), 0755), 0);
    // Copied into a string, because the setenv calls below may invalidate what getenv returned. An
    // unset variable is put back as an empty one, which emulator_words() splits into no words just
    // the same.
    const char* saved = std::getenv("VANTREL_EMULATOR");
    const std::string emulator = saved != nullptr ? saved : "";

    // The ASSERTs that can leave the test early stand before this first change, so the variable is
    // not left altered by them.
    setenv("VANTREL_EMULATOR", (qemu + " -L /sysroot").c_str(), 1);
    // The limit goes in as -R 300M after the emulator's own words and before the program, since
    // whatever follows the program's name belongs to the program, as -h does here.
    EXPECT_EQ(
        run_child(command_for("program", {"-h"}), where([&](RunSetup& s) { s.address_space_megabytes = 300; })).out,
        "-L /sysroot -R 300M program -h\n");
    EXPECT_EQ(run_child(command_for("program", {"-h"})).out, "-L /sysroot program -h\n");
    setenv("VANTREL_EMULATOR", other.c_str(), 1);
    const ProgramRun refused
        = run_child(command_for("program"), where([&](RunSetup& s) { s.address_space_megabytes = 300; }));
    EXPECT_EQ(refused.exit_status, 127);
    EXPECT_EQ(refused.err, "cannot limit the memory of a program run under " + other + "\n");
    setenv("VANTREL_EMULATOR", emulator.c_str(), 1);
}

// EXPECT_NONFATAL_FAILURE passes only if its statement yields exactly one non-fatal failure
// containing the given text, so the failure that run_child() reports at the deadline is what this
// test wants.
TEST(Child, KillsAChildStillRunningAtItsDeadlineAndFailsTheTest)
{
    // Statics: the failure is caught in a scope that sees no local.
    static ProgramRun run;
    static RunSetup one_second;
    one_second.timeout = std::chrono::seconds(1);
    EXPECT_NONFATAL_FAILURE(run = run_child({"sleep", "60"}, one_second), "still ran after 1 seconds; killed");
    EXPECT_TRUE(run.timed_out);
    EXPECT_EQ(run.signal, SIGKILL);
    // Also when it has closed its output and only the waiting is left.
    EXPECT_NONFATAL_FAILURE(run = run_child(shell("exec >&- 2>&-; exec sleep 60"), one_second), "killed");
    // Here the output ends at once while sleep still has its 60 seconds to run. The exec makes
    // sleep the child itself, so the kill hits it directly.
    EXPECT_TRUE(run.timed_out);
    EXPECT_EQ(run.signal, SIGKILL);
}

} // namespace
