// The built program under real limits and real signals: a working set that
// cannot fit is refused before anything runs, and a run ended by a signal
// leaves in its output file every line it completed.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/files.h"
#include "common/rates.h"
#include "common/sanitizers.h"
#include "program/run_program.h"

namespace {

const std::string banner = "Vantrel (DOS) v1.21 - write and read rates of one core\n\n";

// Writes a control group's file, which exists already; errno says why not.
bool write_control_file(const std::string& path, const std::string& text)
{
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) return false;
    const bool written = write_all(fd, text);
    return close(fd) == 0 && written;
}

// A run of vantrel with its standard output and error in files of their
// own, in a directory that lasts as long as the run.
struct FileRun {
    ScratchDirectory directory;
    Child child;
};

void start_into_files(FileRun& run, const std::vector<std::string>& arguments, RunSetup setup = {})
{
    setup.output = Sink::file;
    setup.output_path = run.directory.path + "/out.txt";
    setup.error = Sink::file;
    setup.error_path = run.directory.path + "/err.txt";
    run.child = start_program(arguments, setup);
}

ProgramRun run_into_files(const std::vector<std::string>& arguments, const RunSetup& setup = {})
{
    FileRun run;
    start_into_files(run, arguments, setup);
    return finish_child(run.child);
}

// The program's part of the refusal: the benchmark, what it needs, and a
// room that is the limit less what is used.
void expect_refused_under(const ProgramRun& run, const std::string& benchmark_needs, const std::string& bound,
                          long limit_megabytes, const std::string& used)
{
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out.find("Mb/s"), std::string::npos) << run.out; // nothing ran
    const std::regex refusal("vantrel: " + benchmark_needs + ", more than the ([0-9]+) megabytes left under the "
                             + bound + " \\(([0-9]+) megabytes, ([0-9]+) " + used + "\\)\n");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(run.err, parts, refusal)) << run.err;
    EXPECT_EQ(std::stol(parts[2]), limit_megabytes);
    EXPECT_EQ(std::stol(parts[1]), std::stol(parts[2]) - std::stol(parts[3])) << run.err;
}

TEST(Limits, RefusesWhatTheAddressSpaceLimitLeavesNoRoomFor)
{
    if (address_sanitizer_built()) {
        GTEST_SKIP() << "AddressSanitizer maps more address space than the limit allows";
    }
    RunSetup limited;
    limited.address_space_megabytes = 300;
    // Under qemu the limit is the emulator's own (-R), which the program
    // cannot read: there the allocation itself is refused, and `refused`
    // is its message.
    const bool emulated = !emulator_words().empty();
    const struct {
        std::vector<std::string> arguments;
        std::string needs; // empty: the run fits
        std::string refused;
    } cases[] = {
        {{"-i", "-m", "1000"},
         "FIXsweep needs 1000 megabytes \\(1 x 1000\\)",
         "FIXsweep cannot allocate its working block of 1000 megabytes"},
        {{"-f", "-m", "1000"},
         "REALsweep needs 1000 megabytes \\(1 x 1000\\)",
         "REALsweep cannot allocate its working block of 1000 megabytes"},
        {{"-e", "-m", "120"},
         "FIXflow needs 360 megabytes \\(3 x 120\\)",
         "FIXflow cannot allocate its array C of 120 megabytes"},
        {{"-p", "-m", "1000"},
         "REALflow needs 3000 megabytes \\(3 x 1000\\)",
         "REALflow cannot allocate its array A of 1000 megabytes"},
        {{"-ep", "-m", "1000"},
         "FIXflow needs 3000 megabytes \\(3 x 1000\\)",
         "FIXflow cannot allocate its array A of 1000 megabytes"},
        {{"-if", "-m", "250", "-g", "0"}, "", ""}, // one block at a time
        {{"-e", "-m", "32", "-g", "0"}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[2]);
        const ProgramRun run = run_program(c.arguments, limited);
        if (c.needs.empty()) {
            EXPECT_EQ(run.exit_status, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_NE(run.out.find("Mb/s"), std::string::npos);
        } else if (emulated) {
            EXPECT_EQ(run.signal, 0);
            EXPECT_EQ(run.exit_status, 1);
            EXPECT_EQ(run.out, banner + "4Gb per pass mode\n\n");
            EXPECT_EQ(run.err, "vantrel: " + c.refused + "\n");
        } else {
            expect_refused_under(run, c.needs, "address-space limit", 300, "already mapped");
        }
    }
}

// A child control group of the unified hierarchy's root with a memory
// limit; empty, with the reason in `why_not`, where the machine has none.
std::string limited_control_group(long limit_megabytes, std::string& why_not)
{
    const std::string root = "/sys/fs/cgroup/";
    if (geteuid() != 0) {
        why_not = "making a control group needs root";
        return {};
    }
    const std::string controllers = read_file(root + "cgroup.controllers");
    const std::string enabled = read_file(root + "cgroup.subtree_control");
    const std::regex memory("(^| )memory( |\n|$)");
    if (!std::regex_search(controllers, memory) || !std::regex_search(enabled, memory)) {
        why_not = "no cgroup v2 memory controller for the groups under " + root
            + " (a v1 memory hierarchy is read by the program, but this test makes its group only under v2)";
        return {};
    }
    const std::string group = root + "vantrel-test-" + std::to_string(getpid());
    if (mkdir(group.c_str(), 0755) != 0) {
        why_not = "cannot make " + group + ": " + std::strerror(errno);
        return {};
    }
    if (!write_control_file(group + "/memory.max", std::to_string(limit_megabytes << 20) + "\n")) {
        why_not = "cannot set " + group + "/memory.max: " + std::strerror(errno);
        rmdir(group.c_str());
        return {};
    }
    return group;
}

void remove_control_group(const std::string& group)
{
    // The group empties once its last process has been waited for; the
    // kernel may take a moment to see that.
    for (int attempt = 0; attempt < 100 && rmdir(group.c_str()) != 0 && errno == EBUSY; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TEST(Limits, RefusesWhatTheControlGroupLimitLeavesNoRoomFor)
{
    std::string why_not;
    const std::string group = limited_control_group(128, why_not);
    if (group.empty()) {
        GTEST_SKIP() << why_not;
    }
    RunSetup joined;
    joined.control_group = group;
    const ProgramRun refused = run_into_files({"-e", "-m", "64"}, joined);
    const ProgramRun fits = run_into_files({"-e", "-m", "4", "-g", "0"}, joined);
    remove_control_group(group);

    const std::string path = group.substr(std::string("/sys/fs/cgroup").size());
    expect_refused_under(refused, "FIXflow needs 192 megabytes \\(3 x 64\\)", "memory limit of control group " + path,
                         128, "in use");
    EXPECT_EQ(fits.exit_status, 0) << fits.err;
    EXPECT_NE(fits.out.find("INTEGER   AVERAGE:"), std::string::npos) << fits.out;
}

// The labels of FIXsweep over 1 megabyte, in the order they are printed.
std::vector<std::string> fix_sweep_labels()
{
    std::vector<std::string> labels;
    for (const char* access : {"WRITING", "READING"}) {
        for (int block_kb = 1; block_kb <= 1024; block_kb *= 2) {
            char label[64];
            std::snprintf(label, sizeof label, "INTEGER | %s %6d Kb block: ", access, block_kb);
            labels.emplace_back(label);
        }
    }
    return labels;
}

// The processor time of a whole FIXsweep over 1 megabyte with 1 gigabyte
// per line, on this machine, natively or emulated; 0 if it failed.
double one_gigabyte_sweep_cpu_seconds()
{
    static const double seconds = [] {
        const ProgramRun calibration = run_into_files({"-i", "-m", "1", "-g", "1"});
        return calibration.exit_status == 0 ? calibration.cpu_seconds : 0.0;
    }();
    return seconds;
}

// Waits until the child has used `cpu_seconds` of processor time (or has
// ended, or ten minutes have passed), then sends it the signal.
void signal_after(const Child& child, double cpu_seconds, int signal_number)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (cpu_seconds_of(child.pid) < cpu_seconds && std::chrono::steady_clock::now() < deadline
           && !has_ended(child)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child.pid, signal_number);
}

TEST(Signals, AnInterruptedRunLeavesEveryCompleteLineAndTheLabelUnderWay)
{
    // A run of 16 gigabytes per line is sent its signal after about three of
    // its lines, an eighth of the time it would take in all.
    const double calibration_seconds = one_gigabyte_sweep_cpu_seconds();
    ASSERT_GT(calibration_seconds, 0.0) << "the calibration run failed";
    const double signal_after_cpu_seconds = 2 * calibration_seconds;

    const std::vector<std::string> labels = fix_sweep_labels();
    const struct {
        int signal_number;
        int shell_status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal_number));
        FileRun run;
        start_into_files(run, {"-i", "-m", "1", "-g", "16"});
        signal_after(run.child, signal_after_cpu_seconds, c.signal_number);
        const ProgramRun ended = finish_child(run.child);

        EXPECT_EQ(ended.exit_status, -1) << "the run was over before its signal";
        EXPECT_EQ(ended.signal, c.signal_number);
        EXPECT_EQ(128 + ended.signal, c.shell_status);
        EXPECT_EQ(ended.err, "");
        // The header, then whole lines in their order, then at most the
        // label of the run under way: nothing cut, nothing else.
        std::string expected = banner + "16Gb per pass mode\n\n";
        std::string text = rates_hidden(ended.out);
        std::size_t complete_lines = 0;
        while (complete_lines < labels.size() && text.rfind(expected + labels[complete_lines] + "# Mb/s\n", 0) == 0) {
            expected += labels[complete_lines++] + "# Mb/s\n";
        }
        if (text != expected && complete_lines < labels.size()) {
            expected += labels[complete_lines];
        }
        EXPECT_EQ(text, expected);
        EXPECT_GE(complete_lines, 1U) << ended.out;
    }
}

TEST(Signals, ASignalIgnoredAtTheStartStaysIgnored)
{
    // As under nohup, or for a background job of a shell without job
    // control: the run goes on to its end.
    const double calibration_seconds = one_gigabyte_sweep_cpu_seconds();
    ASSERT_GT(calibration_seconds, 0.0) << "the calibration run failed";
    RunSetup ignoring;
    ignoring.ignored_signals = {SIGINT};
    FileRun run;
    start_into_files(run, {"-i", "-m", "1", "-g", "1"}, ignoring);
    signal_after(run.child, calibration_seconds / 4, SIGINT);
    const ProgramRun ended = finish_child(run.child);
    EXPECT_EQ(ended.signal, 0);
    EXPECT_EQ(ended.exit_status, 0);
    EXPECT_NE(ended.out.find("INTEGER | READING   1024 Kb block: "), std::string::npos) << ended.out;
}

} // namespace
