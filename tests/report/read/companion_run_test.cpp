// Tests of reading vantrel-latency's and vantrel-bandwidth's outputs: each
// told by its first line, every result kept, any foreign line refused.
#include <gtest/gtest.h>

#include "common/files.h"
#include "report/read/companion_run.h"
#include "report_run.h"

namespace {

// Checks how the outputs of the two companion programs are recognised and read. The first line
// alone decides which program wrote a text; that choice, the text and a name for messages then go
// to the reader, which returns either a run with its points or a failure message. Expected values
// come from one saved output of each program, and damaged copies of the same two texts show what
// is tolerated and what is refused.
TEST(CompanionOf, TellsEachProgramByItsFirstLine)
{
    // The refused lines include another vantrel banner and a "# vantrel-" line of a different
    // program, so a shared beginning is not enough to be recognised.
    const struct {
        std::string line;
        std::optional<Companion> program;
    } cases[] = {
        {"Vantrel latency v1.21 - how long one load waits, block by block", Companion::latency},
        {"# vantrel-bandwidth: one core, blocks of 1 Kb doubling, each read, written and copied", Companion::bandwidth},
        {"Vantrel (DOS) v1.21 - write and read rates of one core", std::nullopt},
        {"# vantrel-record", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(companion_of(one.line), one.program) << one.line;
    }
}

TEST(CompanionRun, ReadsEveryResultOfTheFixtures)
{
    const Result<CompanionRun> latency
        = read_companion_run(Companion::latency, read_file(fixture("latency-1.txt")), "latency-1.txt");
    ASSERT_TRUE(latency.value) << latency.failure.message;
    // Doubling from 1 to 1024 Kb makes 11 block sizes, and three page modes make 33 points.
    EXPECT_EQ(latency.value->points.size(), 33u) << "three page modes of 1 to 1024 Kb";
    const CompanionPoint& first = latency.value->points.front();
    EXPECT_EQ(first.kind, "base");
    EXPECT_EQ(first.block_kb, 1u);
    // Values are compared as printed text, which spares the test any tolerance for decimal
    // fractions.
    EXPECT_EQ(fixed_text(first.value, 3), "1.079");
    // Its band holds every round (a spread of 110.61 %) and the clock's interval.
    EXPECT_LE(first.low, first.value * (1 - 1.1061) + 1e-9);
    // With 1.079 and a spread of 110.61 % the band has to reach from below zero up to about 2.27.
    // The 1e-9 only absorbs rounding in the multiplication.
    EXPECT_GE(first.high, first.value * (1 + 1.1061) - 1e-9);
    EXPECT_EQ(latency.value->points.back().kind, "huge");
    EXPECT_TRUE(latency.value->points.back().huge_percent);

    const Result<CompanionRun> bandwidth
        = read_companion_run(Companion::bandwidth, read_file(fixture("bandwidth-1.txt")), "bandwidth-1.txt");
    ASSERT_TRUE(bandwidth.value) << bandwidth.failure.message;
    EXPECT_EQ(bandwidth.value->width, "avx512");
    EXPECT_EQ(bandwidth.value->points.size(), 33u) << "read, write and copy of 1 to 1024 Kb";
    const CompanionPoint& read = bandwidth.value->points.front();
    EXPECT_EQ(read.kind, "read");
    EXPECT_EQ(fixed_text(read.value, 1), "370947.8");
    // The clock's interval is kept apart from the value: here it reaches 5.2 to either side of
    // 370947.8.
    EXPECT_EQ(fixed_text(read.clock_low, 1), "370942.6");
    EXPECT_EQ(fixed_text(read.clock_high, 1), "370953.0");
    EXPECT_EQ(fixed_text(read.per_cycle, 2), "106.88");
}

TEST(CompanionRun, KeepsTheCompleteLinesOfACutOutputAndRefusesAForeignOne)
{
    const std::string latency = read_file(fixture("latency-1.txt"));
    const std::string bandwidth = read_file(fixture("bandwidth-1.txt"));
    // Cut in the middle of its last line: the line is left out.
    const std::string cut_latency = latency.substr(0, latency.size() - 20);
    const std::string cut_bandwidth = bandwidth.substr(0, bandwidth.size() - 20);
    // Only the damaged point is lost, 32 of 33, and the cut does not make the whole text fail.
    EXPECT_EQ(read_companion_run(Companion::latency, cut_latency, "l.txt").value->points.size(), 32u);
    EXPECT_EQ(read_companion_run(Companion::bandwidth, cut_bandwidth, "b.txt").value->points.size(), 32u);

    // Each text is a good output with one change: a line added at the end, the results removed, or
    // the beginning of the header removed. A foreign line is refused even after a full set of
    // results.
    const struct {
        Companion program;
        std::string text;
        std::string message;
    } refused[] = {
        {Companion::latency, latency + "INTEGER | WRITING      1 Kb block: 1.00 Mb/s\n",
         "l.txt: not vantrel-latency output: a line departs from its forms"},
        {Companion::latency, latency.substr(0, latency.find("LATENCY")),
         "l.txt: no result line: nothing of vantrel-latency to compare"},
        {Companion::bandwidth, bandwidth + "read 1 Kb\n", "l.txt:39: not vantrel-bandwidth output: \"read 1 Kb\""},
        {Companion::bandwidth, bandwidth.substr(bandwidth.find("# core clock")),
         "l.txt: not vantrel-bandwidth output: its header is incomplete"},
        {Companion::bandwidth, bandwidth.substr(0, bandwidth.find("read ")),
         "l.txt: no result line: nothing of vantrel-bandwidth to compare"},
    };
    for (const auto& one : refused) {
        // Both programs' texts are read under the same name, so the expected messages begin with
        // l.txt in either case.
        const Result<CompanionRun> run = read_companion_run(one.program, one.text, "l.txt");
        EXPECT_FALSE(run.value) << one.message;
        EXPECT_EQ(run.failure.message, one.message);
    }
}

} // namespace
