// vantrel-bandwidth --cores as a user runs it, with tiny blocks: every
// level, thread count and operation in order, each line read back by the
// format module, the CPUs it was given, the saturation lines, the pages'
// nodes; the refusals of CPUs it may not use and of blocks beyond the
// memory allowed, before anything runs; the lines an interruption leaves.
#include <chrono>
#include <csignal>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bandwidth/widths.h"
#include "common/child.h"
#include "common/program_under_test.h"
#include "common/sanitizers.h"
#include "format/cores_lines.h"
#include "system/cpus.h"

namespace {

using std::chrono::milliseconds;

// The first `count` CPUs this process may use; fewer if it has fewer.
std::set<std::uint32_t> some_cpus(std::size_t count)
{
    const CpuSet allowed = read_cpu_facts(SystemRoots{}).allowed;
    std::set<std::uint32_t> cpus;
    for (auto at = allowed.begin(); at != allowed.end() && cpus.size() < count; ++at) {
        cpus.insert(*at);
    }
    return cpus;
}

struct CoresOutput {
    std::vector<CoresLine> lines;
    std::vector<SaturationLine> saturations;
    std::vector<std::string> comments;
};

// Every line of an output is a "# " line, a cores line or a saturation line.
CoresOutput read_output_lines(const std::string& out)
{
    CoresOutput output;
    std::size_t start = 0;
    for (std::size_t end = out.find('\n'); end != std::string::npos; end = out.find('\n', start)) {
        std::string line = out.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.starts_with("# ")) {
            output.comments.push_back(line);
        } else if (const std::optional<CoresLine> cores = read_cores_line(line)) {
            output.lines.push_back(*cores);
        } else if (const std::optional<SaturationLine> saturation = read_saturation_line(line)) {
            output.saturations.push_back(*saturation);
        } else {
            ADD_FAILURE() << "not a line of a run on many cores: " << line;
        }
    }
    return output;
}

TEST(CoresProgram, TwoThreadsRunEveryLevelCountAndOperationInOrder)
{
    const std::set<std::uint32_t> cpus = some_cpus(2);
    if (cpus.size() < 2) {
        GTEST_SKIP() << "this process may use one CPU";
    }
    RunSetup two;
    two.affinity = cpus;
    const ProgramRun run = run_program({"--cores", "all", "--max-mb", "2", "--rounds", "1"}, two);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::optional<CoresHeader> header = read_cores_header(run.out);
    ASSERT_TRUE(header) << run.out;
    EXPECT_EQ(header->cpus, std::vector<std::uint32_t>(cpus.begin(), cpus.end()));

    const CoresOutput output = read_output_lines(run.out);
    ASSERT_FALSE(output.lines.empty()) << run.out;
    const WidthLoops widest = usable_widths().front();
    const std::vector<std::string> cache_operations{"read", "write", "copy"};
    std::vector<std::string> memory_operations = cache_operations;
    if (widest.write_nontemporal != nullptr) {
        memory_operations.push_back("write-nontemporal");
        memory_operations.push_back("copy-nontemporal");
    }
    // Level by level, the last main memory: one thread's operations, then
    // two threads'; a copy's blocks half a read's; the memory working set
    // (2 Mb) shared out, so 2048 Kb for one thread and 1024 Kb each for two.
    std::vector<std::string> levels;
    std::size_t at = 0;
    while (at < output.lines.size()) {
        const std::string level = output.lines[at].level;
        levels.push_back(level);
        const std::vector<std::string>& operations = level == "memory" ? memory_operations : cache_operations;
        for (const std::uint32_t threads : {1U, 2U}) {
            for (const std::string& operation : operations) {
                ASSERT_LT(at, output.lines.size()) << run.out;
                const CoresLine& line = output.lines[at++];
                EXPECT_EQ(line.level, level);
                EXPECT_EQ(line.threads, threads) << level << " " << operation;
                EXPECT_EQ(line.operation, operation);
                EXPECT_EQ(line.width, widest.name);
                EXPECT_FALSE(line.matrix);
                // The finer of the two printed figures: under an emulator a
                // rate can be under the 0.01 GB/s its GB/s figure shows.
                EXPECT_GT(line.mebibytes_per_second, 0) << run.out;
                EXPECT_LE(line.slowest_thread_gigabytes_per_second, line.fastest_thread_gigabytes_per_second);
                if (threads == 1) {
                    EXPECT_EQ(line.fairness_percent, 0);
                }
                if (level == "memory") {
                    EXPECT_EQ(line.block_kb, (2048 / threads) / (operation.starts_with("copy") ? 2 : 1)) << operation;
                }
            }
        }
    }
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.back(), "memory");
    EXPECT_EQ(levels.front().substr(0, 1), "L") << "the caches come first";

    // One saturation line for each level and operation, naming a count run.
    std::size_t saturations_expected = 0;
    for (const std::string& level : levels) {
        saturations_expected += (level == "memory" ? memory_operations : cache_operations).size();
    }
    EXPECT_EQ(output.saturations.size(), saturations_expected);
    for (const SaturationLine& saturation : output.saturations) {
        EXPECT_TRUE(saturation.cores == 1 || saturation.cores == 2) << saturation.level;
        EXPECT_GE(saturation.gigabytes_per_second, 0.95 * saturation.largest_gigabytes_per_second);
    }
    // Each thread's two blocks of the memory level, at 1 and at 2 threads:
    // every page on its thread's node (on a machine of one node, node 0).
    const std::string pages = "# pages: ";
    bool pages_said = false;
    for (const std::string& comment : output.comments) {
        if (comment.starts_with(pages)) {
            pages_said = true;
            const std::size_t of = comment.find(" of ");
            ASSERT_NE(of, std::string::npos) << comment;
            EXPECT_EQ(comment.substr(pages.size(), of - pages.size()),
                      comment.substr(of + 4, comment.find(' ', of + 4) - of - 4))
                << comment;
        }
    }
    EXPECT_TRUE(pages_said) << run.out;
}

TEST(CoresProgram, CpusItMayNotUseAndMemoryItMayNotTakeAreRefusedFirst)
{
    const std::set<std::uint32_t> one = some_cpus(1);
    const std::uint32_t cpu = *one.begin();
    // An online CPU beside it, which the pinned run may not use: the one
    // before it when it is the last (a suite pinned to the last CPU).
    const std::optional<CpuSet> online = read_cpu_facts(SystemRoots{}).online;
    const std::uint32_t other = online && online->count(cpu + 1) == 0 && cpu > 0 ? cpu - 1 : cpu + 1;
    const std::string pair = std::to_string(std::min(cpu, other)) + "-" + std::to_string(std::max(cpu, other));
    RunSetup pinned;
    pinned.affinity = one;
    const std::string usable = "this process may use 1 (" + std::to_string(cpu) + ")";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"--cores", "2"}, "--cores 2: more threads than the CPUs " + usable},
        {{"--cores", pair},
         "--cores " + pair + ": CPU " + std::to_string(other) + " is outside this process's affinity; " + usable},
        {{"--cores", "1,"}, "--cores 1,: not a count, all, or a list of CPUs such as 0-3,8 (5-5 for CPU 5 alone)"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = run_program(c.arguments, pinned);
        EXPECT_EQ(run.exit_status, 2) << c.message;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "vantrel-bandwidth: " + c.message + "\nTry 'vantrel-bandwidth --help' for more information.\n");
    }

    // A working set of 4 Gb for the one thread: two blocks of 4096 Mb cannot
    // be taken in an address space of 512 Mb. Under qemu that limit is the
    // emulator's own (-R), which the program cannot read, and
    // AddressSanitizer's shadow memory alone outgrows it: what the system
    // has available bounds the run there, and 2 Tb is beyond that.
    RunSetup limited = pinned;
    limited.address_space_megabytes = 512;
    const bool limit_unseen = !emulator_words().empty() || address_sanitizer_built();
    const ProgramRun run = limit_unseen ? run_program({"--cores", "1", "--max-mb", "1048576"}, pinned)
                                        : run_program({"--cores", "1", "--max-mb", "4096"}, limited);
    EXPECT_EQ(run.exit_status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string needs = limit_unseen ? "2097152 megabytes (1 x 2097152)" : "8192 megabytes (1 x 8192)";
    EXPECT_EQ(run.err.rfind("vantrel-bandwidth: 1 thread needs " + needs + ", more than the ", 0), 0U) << run.err;
    EXPECT_NE(run.err.find(limit_unseen ? "the system has available" : "address-space limit"), std::string::npos)
        << run.err;
}

// Interrupted, the program leaves every line it completed, each whole, and
// ends by the signal.
TEST(CoresProgram, AnInterruptionKeepsEveryCompleteLine)
{
    RunSetup console;
    console.output = Sink::terminal;
    console.affinity = some_cpus(1);
    Child child = start_program({"--cores", "1", "--max-mb", "1", "--rounds", "100"}, console);
    ASSERT_TRUE(read_output(child, milliseconds(600000), "fairness")) << child.out;
    kill(child.pid, SIGINT);
    const ProgramRun run = finish_child(child);
    EXPECT_EQ(run.signal, SIGINT);
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back(), '\n') << "a line was cut: " << run.out;
    const CoresOutput output = read_output_lines(run.out);
    ASSERT_GE(output.lines.size(), 1U) << run.out;
    EXPECT_EQ(output.lines[0].operation, "read");
}

} // namespace
