// The built vantrel-bandwidth as a user runs it, with tiny blocks: its
// header and lines as the format module reads them, every width the CPU
// has, every refusal with its message and status, the memory check before
// anything is allocated, and the lines an interruption leaves.
#include <chrono>
#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "bandwidth/options.h"
#include "bandwidth/widths.h"
#include "common/child.h"
#include "common/program_under_test.h"
#include "common/sanitizers.h"
#include "format/bandwidth_lines.h"
#include "format/version.h"
#include "support/failure.h"

namespace {

using std::chrono::milliseconds;

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The result lines of an output; every line is a header line or one.
std::vector<BandwidthLine> results_of(const std::string& out)
{
    std::vector<BandwidthLine> results;
    for (const std::string& line : lines_of(out)) {
        if (line.rfind("# ", 0) == 0) {
            continue;
        }
        const std::optional<BandwidthLine> result = read_bandwidth_line(line);
        EXPECT_TRUE(result) << "not a result line: " << line;
        if (result) {
            results.push_back(*result);
        }
    }
    return results;
}

// One run per width this CPU can run: blocks of 1 Kb doubling to 1 Mb, each
// read, written and copied in that order at that width, with rates whose
// intervals hold them.
TEST(BandwidthProgram, ATinyRunAtEveryWidthGivesEveryBlockAndOperation)
{
    const std::vector<WidthLoops> usable = usable_widths();
    for (const WidthLoops& width : usable) {
        const ProgramRun run = run_program({"--max-mb", "1", "--rounds", "2", "--width", width.name});
        EXPECT_EQ(run.exit_status, 0) << width.name << run.err;
        EXPECT_EQ(run.err, "") << width.name;
        const std::optional<BandwidthHeader> header = read_bandwidth_header(run.out);
        ASSERT_TRUE(header) << run.out;
        EXPECT_EQ(header->width, width.name);
        EXPECT_EQ(header->widest, usable.front().name);
        EXPECT_EQ(header->access_bytes, width.access_bytes);
        EXPECT_EQ(header->rounds, 2U);
        EXPECT_GT(header->core_gigahertz, 0);
        const std::vector<BandwidthLine> results = results_of(run.out);
        ASSERT_EQ(results.size(), 11U * 3) << run.out;
        for (std::size_t i = 0; i < results.size(); ++i) {
            const BandwidthLine& line = results[i];
            EXPECT_EQ(line.block_kb, std::uint64_t{1} << (i / 3)) << i;
            EXPECT_EQ(line.operation, bandwidth_operations[i % 3]) << i;
            EXPECT_EQ(line.width, width.name);
            EXPECT_GT(line.gigabytes_per_second, 0) << i;
            EXPECT_LE(line.lowest_gigabytes_per_second, line.gigabytes_per_second) << i;
            EXPECT_GE(line.highest_gigabytes_per_second, line.gigabytes_per_second) << i;
            EXPECT_NEAR(line.mebibytes_per_second * bytes_per_mebibyte, line.gigabytes_per_second * bytes_per_gigabyte,
                        0.01 * bytes_per_gigabyte)
                << i;
            EXPECT_GE(line.spread_percent, 0) << i;
            EXPECT_GT(line.bytes_per_cycle, 0) << i;
        }
    }
}

TEST(BandwidthProgram, ReadAtGivesOneReadLinePerBlockListed)
{
    const ProgramRun run = run_program({"--read-at", "1024,16", "--rounds", "2"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(read_bandwidth_header(run.out)) << run.out;
    const std::vector<BandwidthLine> results = results_of(run.out);
    ASSERT_EQ(results.size(), 2U) << run.out;
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].operation, "read") << i;
        EXPECT_EQ(results[i].block_kb, i == 0 ? 16U : 1024U) << i;
        EXPECT_GT(results[i].mebibytes_per_second, 0) << i;
    }
}

TEST(BandwidthProgram, WithoutAWidthTheWidestRuns)
{
    const ProgramRun run = run_program({"--max-mb=1", "--rounds=1"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    const std::optional<BandwidthHeader> header = read_bandwidth_header(run.out);
    ASSERT_TRUE(header) << run.out;
    EXPECT_EQ(header->width, usable_widths().front().name);
    EXPECT_EQ(header->note, missing_width_note());
}

TEST(BandwidthProgram, HelpAndVersionPrintAndRunNothing)
{
    for (const char* word : {"-h", "--help"}) {
        const ProgramRun run = run_program({word});
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.out, bandwidth_usage_text());
        EXPECT_EQ(run.err, "");
    }
    // The version, as the recorder writes beside the reference it took.
    const ProgramRun version = run_program({"--read-at", "24", "--cores", "1", "--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out, std::string("vantrel-bandwidth ") + vantrel_version + "\n");
    EXPECT_EQ(version.err, "");
}

TEST(BandwidthProgram, BadCommandLinesExitWithStatusTwoAndOneMessage)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--max-mb", "0"}, "--max-mb 0: not a whole number from 1 to 1048576"},
        {{"--rounds", "many"}, "--rounds many: not a whole number from 1 to 1000"},
        {{"--width"}, "--width needs a value"},
        {{"--width", "wide", "--max-mb", "1"}, "--width wide: not a width of this program (it has: "},
        {{"--cores", "0"}, "--cores 0: at least one thread is needed"},
        {{"--cores", "x"}, "--cores x: not a count, all, or a list of CPUs such as 0-3,8"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = run_program(c.arguments);
        EXPECT_EQ(run.exit_status, 2) << c.message;
        EXPECT_EQ(run.out, "") << c.message;
        // The message on one line, then the companions' pointer to the usage.
        EXPECT_EQ(run.err.rfind("vantrel-bandwidth: " + c.message, 0), 0U) << run.err;
        const std::string try_help = try_help_line("vantrel-bandwidth");
        ASSERT_GT(run.err.size(), try_help.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - try_help.size()), try_help) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - try_help.size() - 1) << run.err;
    }
}

// A width built into the program that this CPU lacks is refused by name.
TEST(BandwidthProgram, AWidthTheCpuLacksIsRefused)
{
    const std::vector<WidthLoops> usable = usable_widths();
    for (const WidthLoops& width : built_widths()) {
        bool runs = false;
        for (const WidthLoops& other : usable) {
            runs = runs || std::string_view(other.name) == width.name;
        }
        if (runs) {
            continue;
        }
        const ProgramRun run = run_program({"--width", width.name, "--max-mb", "1"});
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_NE(run.err.find("this CPU cannot run it"), std::string::npos) << run.err;
    }
}

// Two blocks of 4 Gb cannot be taken within an address space of 512 Mb: the
// run is refused before anything is allocated or printed. Under qemu the
// limit is the emulator's own (-R), which the program cannot read: there
// the allocation itself is refused, before anything is printed too.
TEST(BandwidthProgram, BlocksBeyondTheMemoryAllowedAreRefusedFirst)
{
    if (address_sanitizer_built()) {
        GTEST_SKIP() << "AddressSanitizer maps more address space than the limit allows";
    }
    RunSetup limited;
    limited.address_space_megabytes = 512;
    const ProgramRun run = run_program({"--max-mb", "4096"}, limited);
    EXPECT_EQ(run.out, "");
    if (!emulator_words().empty()) {
        EXPECT_EQ(run.exit_status, 1) << run.err;
        EXPECT_EQ(run.err.rfind("vantrel-bandwidth: cannot allocate two blocks of 4294967296 bytes", 0), 0U) << run.err;
        return;
    }
    EXPECT_EQ(run.exit_status, 2) << run.err;
    EXPECT_EQ(run.err.rfind("vantrel-bandwidth: the largest copy needs 8192 megabytes", 0), 0U) << run.err;
    EXPECT_NE(run.err.find("address-space limit"), std::string::npos) << run.err;
}

// Interrupted, the program leaves every line it completed, each whole, and
// ends by the signal.
TEST(BandwidthProgram, AnInterruptionKeepsEveryCompleteLine)
{
    RunSetup console;
    console.output = Sink::terminal;
    Child child = start_program({"--max-mb", "1", "--rounds", "100"}, console);
    ASSERT_TRUE(read_output(child, milliseconds(600000), "bytes/cycle")) << child.out;
    kill(child.pid, SIGINT);
    const ProgramRun run = finish_child(child);
    EXPECT_EQ(run.signal, SIGINT);
    ASSERT_FALSE(run.out.empty());
    const std::vector<BandwidthLine> results = results_of(run.out.substr(0, run.out.rfind('\n') + 1));
    ASSERT_GE(results.size(), 1U) << run.out;
    EXPECT_LT(results.size(), 11U * 3) << run.out;
    EXPECT_EQ(results[0].operation, "read");
    EXPECT_EQ(run.out.back(), '\n') << "a line was cut: " << run.out;
}

} // namespace
