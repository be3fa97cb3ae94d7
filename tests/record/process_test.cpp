// vantrel-record as a process among others: started with standard
// descriptors closed, killed outright while vantrel runs, and every
// program's --help and --version written where nothing can be written.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "record_run.h"

namespace {

const std::string gated_vantrel = std::string(RECORD_FIXTURES) + "/gated-vantrel";

std::string shell_words(const std::vector<std::string>& command)
{
    std::string text;
    for (const std::string& word : command) {
        text += " '" + word + "'";
    }
    return text;
}

TEST(Process, RecordsWithItsStandardDescriptorsClosed)
{
    for (const std::string closed : {"<&- >&-", "<&- >&- 2>&-"}) {
        SCOPED_TRACE(closed);
        ScratchDirectory dir;
        const std::string name = dir.path + "/box";
        const ChildRun run
            = run_child({"/bin/sh", "-c",
                         "exec" + shell_words(recorder_command({name, "-e", "-g", "0", "-m", "1"})) + " " + closed});
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string saved = read_file(name + "-1.txt");
        EXPECT_TRUE(saved.starts_with("Vantrel (DOS) v1.21")) << saved;
        EXPECT_NE(saved.find("AVERAGE:"), std::string::npos) << saved;
        EXPECT_TRUE(read_file(name + "-1.machine").starts_with("cpu"));
    }
}

// The process ids whose parent is `parent`, from /proc.
std::vector<pid_t> children_of(pid_t parent)
{
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::istringstream fields(
            read_file("/proc/" + name + "/stat")
                .substr(std::min(read_file("/proc/" + name + "/stat").rfind(')') + 1, std::string::npos)));
        char state = 0;
        pid_t parent_of = 0;
        if (fields >> state >> parent_of && parent_of == parent) {
            children.push_back(std::stoi(name));
        }
    }
    return children;
}

// Whether a process has ended: gone, or a zombie its new parent has not
// reaped yet.
bool has_ended(pid_t pid)
{
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    return name_end == std::string::npos || stat.substr(name_end + 2, 1) == "Z";
}

TEST(Process, ItsVantrelEndsWhenItIsKilled)
{
    ScratchDirectory dir;
    const std::vector<std::string> command = recorder_command({"--vantrel", gated_vantrel, dir.path + "/box", "-i"});
    const pid_t recorder = fork();
    if (recorder == 0) {
        std::vector<char*> words;
        for (const std::string& word : command)
            words.push_back(const_cast<char*>(word.c_str()));
        words.push_back(nullptr);
        execv(words[0], words.data());
        _exit(127);
    }
    // The gate never opens: vantrel runs until something ends it.
    std::vector<pid_t> vantrel;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (vantrel.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        vantrel = children_of(recorder);
    }
    ASSERT_EQ(vantrel.size(), 1u);
    ASSERT_EQ(kill(recorder, SIGKILL), 0);
    int status = 0;
    waitpid(recorder, &status, 0);

    // Gone within a second, watched in small steps.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!has_ended(vantrel.front()) && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(has_ended(vantrel.front()));
    if (!has_ended(vantrel.front())) {
        kill(vantrel.front(), SIGKILL);
    }
}

TEST(Process, EveryProgramSaysWhenItsHelpCannotBeWritten)
{
    const struct {
        std::string program;
        std::string word;
        std::string name;
    } cases[] = {
        {RECORD_PROGRAM, "--help", "vantrel-record"}, {RECORD_PROGRAM, "--version", "vantrel-record"},
        {REPORT_PROGRAM, "--help", "vantrel-report"}, {REPORT_PROGRAM, "--version", "vantrel-report"},
        {VANTREL_PROGRAM, "-h", "vantrel"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name + " " + one.word);
        std::vector<std::string> command = built_program(one.program);
        command.push_back(one.word);
        const ChildRun run = run_child({"/bin/sh", "-c", "exec" + shell_words(command) + " > /dev/full"});
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, one.name + ": cannot write the output: No space left on device\n");
    }
}

} // namespace
