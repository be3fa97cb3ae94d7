// The built vantrel-latency as a user runs it, with tiny blocks and short
// rounds: the header and the lines of every page mode, the seed, the
// refusals, and what an interrupted run leaves. No test depends on timing.
#include <csignal>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "common/child.h"
#include "common/files.h"
#include "common/program_under_test.h"
#include "common/sanitizers.h"
#include "format/latency_lines.h"

namespace {

// Lines of 1 Kb to 1 Mb, each round a few steps, so that a run takes
// milliseconds natively and little more under an emulator.
const std::vector<std::string> tiny = {"--max-mb", "1", "--loads", "640", "--rounds", "3"};

std::vector<std::string> tiny_with(std::vector<std::string> more)
{
    more.insert(more.begin(), tiny.begin(), tiny.end());
    return more;
}

TEST(LatencyProgram, PrintsTheHeaderAndOneLinePerBlockAndPageMode)
{
    const ProgramRun run = run_program(tiny_with({"--huge", "--seed", "42", "--page-ordered", "--base"}));
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto output = read_latency_output(run.out);
    ASSERT_TRUE(output) << run.out;
    EXPECT_EQ(output->header.seed, 42U);
    EXPECT_EQ(output->header.rounds, 3U);
    EXPECT_GT(output->header.line_bytes, 0U);
    EXPECT_GE(output->header.page_bytes, 4096U);
    EXPECT_GE(output->header.clock_resolution_ns, 1U);
    EXPECT_GT(output->header.core_clock_ghz, 0);
    ASSERT_EQ(output->rows.size(), 33U);
    std::size_t at = 0;
    for (const PageMode mode : {PageMode::base, PageMode::page_ordered, PageMode::huge}) {
        for (std::uint32_t block_kb = 1; block_kb <= 1024; block_kb *= 2, ++at) {
            const LatencyRow& row = output->rows[at];
            SCOPED_TRACE(latency_line(row));
            EXPECT_EQ(row.mode, mode);
            EXPECT_EQ(row.block_kb, block_kb);
            EXPECT_GT(row.ns_per_load, 0);
            EXPECT_GE(row.spread_percent, 0);
            EXPECT_EQ(row.huge_percent.has_value(), mode == PageMode::huge);
            // Every line as the format writes it: the reader and the program agree.
            EXPECT_NE(run.out.find(latency_line(row) + "\n"), std::string::npos);
        }
    }
}

TEST(LatencyProgram, MeasuresOneBlockAloneWhenAsked)
{
    const ProgramRun run = run_program({"--block-kb", "64", "--loads", "64", "--rounds", "1", "--page-ordered"});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const auto output = read_latency_output(run.out);
    ASSERT_TRUE(output) << run.out;
    ASSERT_EQ(output->rows.size(), 1U);
    EXPECT_EQ(output->rows[0].block_kb, 64U);
    EXPECT_EQ(output->rows[0].mode, PageMode::page_ordered);
}

TEST(LatencyProgram, PrintsANewSeedWhenNoneIsGiven)
{
    const std::vector<std::string> one_block = {"--max-mb", "1", "--loads", "64", "--rounds", "1"};
    const ProgramRun first = run_program(one_block);
    const ProgramRun second = run_program(one_block);
    ASSERT_EQ(first.exit_status, 0) << first.err;
    ASSERT_EQ(second.exit_status, 0) << second.err;
    const auto first_output = read_latency_output(first.out);
    const auto second_output = read_latency_output(second.out);
    ASSERT_TRUE(first_output && second_output);
    EXPECT_NE(first_output->header.seed, second_output->header.seed);
    EXPECT_EQ(first_output->rows.size(), 11U);
}

TEST(LatencyProgram, RefusesBadValuesWithStatus2)
{
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--rounds", "0"}, "--rounds takes a whole number from 1 to 1000, not '0'"},
        {{"--max-mb", "4k"}, "--max-mb takes a whole number from 1 to 65536, not '4k'"},
        {{"--loads"}, "--loads needs a value"},
        {{"--hugepages"}, "unknown option '--hugepages'"},
        {{"-i"}, "unknown option '-i'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const ProgramRun run = run_program(c.arguments);
        EXPECT_EQ(run.exit_status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "vantrel-latency: " + c.message + "\nTry 'vantrel-latency --help' for more information.\n");
    }
    const ProgramRun help = run_program({"--help", "--rounds", "0"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_EQ(help.out.rfind("Usage: vantrel-latency [OPTION]...\n", 0), 0U) << help.out;
    const ProgramRun version = run_program({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out.rfind("vantrel-latency ", 0), 0U) << version.out;
}

TEST(LatencyProgram, RefusesABlockLargerThanTheMemoryAllowedBeforeAllocating)
{
    if (address_sanitizer_built()) {
        GTEST_SKIP() << "AddressSanitizer maps more address space than the limit allows";
    }
    if (!emulator_words().empty()) {
        GTEST_SKIP() << "under an emulator the address-space limit is the emulator's, which the program cannot read";
    }
    RunSetup limited;
    limited.address_space_megabytes = 300;
    const ProgramRun run = run_program({"--max-mb", "4096", "--rounds", "1", "--loads", "64"}, limited);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("vantrel-latency: a block of 4194304 Kb needs 4352 megabytes, more than the "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("left under the address-space limit (300 megabytes"), std::string::npos) << run.err;
}

TEST(LatencyProgram, AnInterruptedRunKeepsEveryCompleteLine)
{
    // Rounds long enough that a run lasts a while; its output goes to a
    // file, where it is held until the end, so only the signal's handler
    // can write it. The signal comes once the program has used a third of
    // the processor time of a whole run.
    ScratchDirectory directory;
    RunSetup into_file;
    into_file.output = Sink::file;
    into_file.output_path = directory.path + "/out.txt";
    const std::vector<std::string> arguments = {"--max-mb", "1", "--loads", "64000", "--rounds", "200", "--seed", "7"};
    const ProgramRun whole = run_program(arguments, into_file);
    ASSERT_EQ(whole.exit_status, 0) << whole.err;
    const auto whole_output = read_latency_output(whole.out);
    ASSERT_TRUE(whole_output);

    Child child = start_program(arguments, into_file);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (cpu_seconds_of(child.pid) < whole.cpu_seconds / 3 && std::chrono::steady_clock::now() < deadline
           && !has_ended(child)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(child.pid, SIGINT);
    const ProgramRun ended = finish_child(child);
    EXPECT_EQ(ended.signal, SIGINT) << "the run was over before its signal";
    EXPECT_EQ(ended.err, "");
    // Whole lines only, the header first: the text read back is the text.
    const auto output = read_latency_output(ended.out);
    ASSERT_TRUE(output) << ended.out;
    EXPECT_EQ(output->header.seed, 7U);
    EXPECT_EQ(ended.out.back(), '\n');
    EXPECT_LT(output->rows.size(), 11U);
    for (std::size_t at = 0; at < output->rows.size(); ++at) {
        EXPECT_EQ(output->rows[at].block_kb, whole_output->rows[at].block_kb);
    }
}

} // namespace
