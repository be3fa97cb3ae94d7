// vantrel-report run as a child on outputs of vantrel-latency and
// vantrel-bandwidth, alone and beside vantrel's: what it prints, refuses and
// draws.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/files.h"
#include "report/read/text.h"
#include "report_run.h"

namespace {

// Counts matches that do not overlap, since each search resumes after the whole of the last match:
// "aa" is found once in "aaa". `part` must not be empty, or the search would stay at one position
// for ever. A `part` that begins with a newline counts rows by their first word, and misses one on
// the very first line of `text`.
std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

TEST(CompanionInputs, EachProgramsReportFollowsVantrels)
{
    const std::string vantrel = fixture("gcc-1.txt");
    const std::string latency = fixture("latency-1.txt");
    const std::string bandwidth = fixture("bandwidth-1.txt");
    // Given in any order, the report is vantrel's, then the latency's, then
    // the bandwidth's, then each level as all of them measured it.
    const ProgramRun run = run_report({bandwidth, latency, vantrel});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Each section is located by a phrase from its heading, so rewording a heading in the report
    // means changing it here too. The offsets serve twice: to check the order, and to cut the
    // output into sections below.
    const std::size_t vantrel_at = run.out.find("benchmark  operation  block KiB");
    const std::size_t latency_at = run.out.find("vantrel-latency: how long one load waits");
    const std::size_t bandwidth_at = run.out.find("vantrel-bandwidth: one core's wide reads");
    const std::size_t levels_at = run.out.find("Each level as every program measured it");
    // A heading that is absent gives npos, the largest size_t. In this chain of comparisons that
    // fails for each of the first three, but a missing last heading would still compare as
    // greater, so `levels_at` alone needs the explicit check against npos.
    EXPECT_LT(vantrel_at, latency_at);
    EXPECT_LT(latency_at, bandwidth_at);
    EXPECT_LT(bandwidth_at, levels_at);
    EXPECT_NE(levels_at, std::string::npos) << run.out;
    const std::string levels = run.out.substr(levels_at);
    // The rows are matched with their exact padding, so a change of column width breaks them. Only
    // the first row of a level carries its name; the others have ten spaces there. Each rate is
    // printed in both units: 19617.68 MiB/s times 1.048576 is 20570.6 MB/s, shown as 20.57 GB/s.
    for (const char* row : {"  L1d     one core's scalar 4-byte stores (FIXsweep)   19617.68 MiB/s   20.57 GB/s",
                            "          one core's scalar 8-byte loads (REALsweep)   49698.13 MiB/s   52.11 GB/s",
                            "          one core's wide read (avx512)                370947.8 MiB/s  388.97 GB/s",
                            "          latency of one load, base pages                    1.079 ns  2.20 cycles"}) {
        EXPECT_NE(levels.find(row), std::string::npos) << row << "\n" << levels;
    }
    // A table row per block of every page mode and operation.
    EXPECT_EQ(count_of(run.out.substr(latency_at, bandwidth_at - latency_at), "\nhuge "), 11u);
    // The second argument of substr is a length, hence the subtraction. Counting inside one
    // section keeps rows of the other sections that begin with the same word out of the total.
    EXPECT_EQ(count_of(run.out.substr(bandwidth_at, levels_at - bandwidth_at), "\ncopy "), 11u);
}

TEST(CompanionInputs, TwoLatencyRunsAreComparedWithHigherSlower)
{
    // Two inputs of one program become columns [1] and [2] of a single table. Unlike a rate, a
    // smaller figure is the better one here, so the report has to spell out which way a ratio
    // reads.
    const ProgramRun run = run_report({fixture("latency-1.txt"), fixture("latency-2.txt")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.out.find("pages         block KiB  [1] ns  cycles  clock +/-%  spread %  huge %  [2] ns"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("A latency is a time: a ratio above 1 is slower, below 1 faster.\n"), std::string::npos);
    EXPECT_NE(run.out.find("[2] against [1]: faster in "), std::string::npos);
    EXPECT_NE(run.out.find("Latency per cache level: the median ns per load"), std::string::npos)
        << "one program's levels come with its own report";
}

TEST(CompanionInputs, TheCsvCarriesEveryBlockInColumnsAddedAtTheEnd)
{
    const ProgramRun run
        = run_report({"--csv", fixture("machine-a.txt"), fixture("latency-1.txt"), fixture("bandwidth-1.txt")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_FALSE(lines.empty());
    // The first 11 names are the whole header when only vantrel's outputs are given, as the CSV
    // case in command_test.cpp expects. The companions add 10 after them, so a reader that picks
    // columns by position keeps working.
    EXPECT_EQ(lines.front(),
              "input,benchmark,operation,block_kb,rate_mb_per_s,clock_units,rate_low,rate_high,cpu_model,cpu,noise,"
              "ns_per_load,ns_low,ns_high,cycles_per_load,bytes_per_cycle,spread_percent,huge_percent,width,cores,"
              "fairness_percent");
    // One more than the number of commas. A comma inside a field would be counted as a separator
    // too, so the fixtures' paths and CPU names must hold none.
    const auto fields = [](const std::string& line) { return std::count(line.begin(), line.end(), ',') + 1; };
    std::size_t latency = 0;
    std::size_t bandwidth = 0;
    for (const std::string& line : lines) {
        // 11 old columns and 10 new ones make 21. The header and vantrel's own rows are held to it
        // as well: a row leaves a column that does not apply to it empty rather than dropping it.
        EXPECT_EQ(fields(line), 21) << line;
        latency += line.find(",vantrel-latency,") != std::string::npos ? 1 : 0;
        bandwidth += line.find(",vantrel-bandwidth,") != std::string::npos ? 1 : 0;
    }
    // Three times the 11 rows that one page mode, or one operation, of these same fixtures has in
    // the table test above.
    EXPECT_EQ(latency, 33u);
    EXPECT_EQ(bandwidth, 33u);
    // The page mode stands in the operation column. The four empty fields after block 1 are the
    // rate, clock units, low and high, which a latency does not have; the text stops just before
    // ns_per_load.
    const std::string huge = fixture("latency-1.txt") + ",vantrel-latency,huge,1,,,,,AMD EPYC,7,,";
    EXPECT_NE(run.out.find(huge), std::string::npos) << run.out;
    // A whole row up to its newline. After cpu 7 come five empty fields, noise and the four
    // latency columns, then 106.88 bytes per cycle and a spread of 2.67 percent. huge_percent is
    // empty before the width, and so are cores and fairness_percent after it.
    const std::string read = fixture("bandwidth-1.txt")
        + ",vantrel-bandwidth,read,1,370947.8,,370942.6,370953.0,AMD EPYC,7,,,,,,106.88,2.67,,avx512,,\n";
    EXPECT_NE(run.out.find(read), std::string::npos) << run.out;
}

TEST(CompanionInputs, RefusalsNameTheInput)
{
    const ScratchDirectory directory;
    const std::string cut = directory.path + "/cut.txt";
    const std::string latency = read_file(fixture("latency-1.txt"));
    // Keeps only what precedes the first result line. Those opening lines are enough for the
    // report to tell whose output it is, as the expected message names vantrel-latency.
    write_file(cut, latency.substr(0, latency.find("LATENCY")));
    const std::string foreign = directory.path + "/foreign.txt";
    // A single result line of vantrel's does not start a part of its own, so it is refused as a
    // bad line of the bandwidth's output. The 39 in the message is this added line, and moves if
    // the fixture grows or shrinks.
    write_file(foreign, read_file(fixture("bandwidth-1.txt")) + "INTEGER | WRITING      1 Kb block: 1.00 Mb/s\n");
    const struct {
        std::vector<std::string> arguments;
        int exit_status;
        std::string err;
    } cases[] = {
        {{cut}, 1, "vantrel-report: " + cut + ": no result line: nothing of vantrel-latency to compare\n"},
        {{foreign},
         1,
         "vantrel-report: " + foreign
             + ":39: not vantrel-bandwidth output: \"INTEGER | WRITING      1 Kb block: 1.00 Mb/s\"\n"},
        {{"--repeats=2", fixture("latency-1.txt"), fixture("latency-2.txt"), fixture("bandwidth-1.txt"),
          fixture("bandwidth-2.txt"), fixture("gcc-1.txt"), fixture("gcc-2.txt"), fixture("gcc-3.txt"),
          fixture("clang-1.txt")},
         0,
         ""},
        {{"--repeats=2", fixture("latency-1.txt"), fixture("gcc-1.txt"), fixture("gcc-2.txt"), fixture("gcc-3.txt")},
         2,
         "vantrel-report: --repeats=2 groups each program's inputs by 2, but 3 inputs are vantrel's\n"},
    };
    // The two --repeats cases differ in how the inputs divide among the programs. The first has 2,
    // 2 and 4, each a multiple of 2, and passes. The last has 4 in all, but 1 latency and 3 of
    // vantrel's: an even total does not help, because each program is counted by itself.
    for (const auto& one : cases) {
        const ProgramRun run = run_report(one.arguments);
        EXPECT_EQ(run.exit_status, one.exit_status) << one.arguments.front();
        EXPECT_EQ(run.err, one.err);
    }
}

TEST(CompanionInputs, StandardInputMayHoldACompanionsOutput)
{
    RunSetup setup;
    setup.input = Input::file;
    setup.input_path = fixture("bandwidth-2.txt");
    const ProgramRun run = run_report({"-"}, setup);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_NE(run.out.find("[1] (standard input)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nread               1  "), std::string::npos) << run.out;
}

} // namespace

namespace {

TEST(CompanionInputs, TheFleetComparesEachHostsLatencyAndBandwidth)
{
    // The fixtures' runs on three hosts whose machine files give small
    // caches, so that their blocks reach L3 (64 Kb) and memory (512 Kb up).
    const ScratchDirectory directory;
    std::vector<std::string> inputs;
    for (const char* host : {"node1", "node2", "node3"}) {
        for (const char* program : {"latency", "bandwidth"}) {
            const std::string name = concat({directory.path, "/", host, "-", program, ".txt"});
            write_file(name, read_file(fixture(concat({program, "-1.txt"}))));
            // The machine file is looked for beside the input under the same name, so the four
            // characters of ".txt" make way for ".machine".
            write_file(name.substr(0, name.size() - 4) + ".machine",
                       concat({"host: ", host,
                               "\nl1d cache: 4 Kb, shared by 1 cpu\nl2 cache: 16 Kb, shared by 1 cpu\n"
                               "l3 cache: 128 Kb, shared by 4 cpus\n"}));
            inputs.push_back(name);
        }
    }
    std::vector<std::string> arguments{"--fleet"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const ProgramRun run = run_report(arguments);
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("host          runs  L3 latency ns   memory latency ns   L3 read MiB/s   memory read MiB/s"),
              std::string::npos)
        << run.out;
    // Both files of a host name it in their machine files, so they fall together as 2 runs of one
    // host. Next comes the first figure column, the L3 latency.
    EXPECT_NE(run.out.find("\nnode2            2          3.814 "), std::string::npos) << run.out;
    // The hosts are copies of the same two fixtures, so their figures are equal and none can stand
    // out from the others.
    EXPECT_NE(run.out.find("No host is slow by latency or wide bandwidth.\n"), std::string::npos) << run.out;

    arguments.insert(arguments.begin(), "--csv");
    const ProgramRun csv = run_report(arguments);
    ASSERT_EQ(csv.exit_status, 0) << csv.err;
    EXPECT_EQ(lines_of(csv.out).front(),
              "host,runs,benchmark,level,operation,rate_mb_per_s,rate_low,rate_high,fleet_median_mb_per_s,"
              "threshold_mb_per_s,slow,unit");
    // One table holds both kinds of figure, so the unit column at the end of a row tells them
    // apart: the value under rate_mb_per_s is in ns for a latency.
    EXPECT_NE(csv.out.find("\nnode1,2,vantrel-latency,memory,base,"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find(",no,ns\n"), std::string::npos);
    EXPECT_NE(csv.out.find(",no,MiB/s\n"), std::string::npos);
}

} // namespace

namespace {

TEST(CompanionInputs, TheLevelSummaryNamesItsInputsAndWarnsOfTwoHosts)
{
    const ScratchDirectory directory;
    // Saves a copy of the fixture `from` as `name`.txt with a machine file beside it that puts it
    // on `host`, and returns the path to give as an input.
    const auto saved = [&](const std::string& name, const std::string& from, const std::string& host) {
        const std::string path = directory.path + "/" + name;
        write_file(path + ".txt", read_file(fixture(from + ".txt")));
        // The fixtures' machine files name no host; the host comes first.
        write_file(path + ".machine", "host: " + host + "\n" + read_file(fixture(from + ".machine")));
        return path + ".txt";
    };
    const std::string sweeps = saved("sweeps", "gcc-1", "node1");
    const std::string same = saved("latency", "latency-1", "node1");
    // The same measurements as `same`, so that the host's name is the one thing that can bring out
    // the warning.
    const std::string other = saved("other", "latency-1", "node2");
    const ProgramRun together = run_report({sweeps, same});
    ASSERT_EQ(together.exit_status, 0) << together.err;
    // One number covers an input of each program: these two files are both [1], not [1] and [2].
    EXPECT_NE(together.out.find("[1] vantrel: " + sweeps + " (8Gb per pass); vantrel-latency: " + same + "\n"),
              std::string::npos)
        << together.out;
    EXPECT_EQ(together.out.find("warning: their machine files name different hosts"), std::string::npos);
    const ProgramRun apart = run_report({sweeps, other});
    ASSERT_EQ(apart.exit_status, 0) << apart.err;
    EXPECT_NE(apart.out.find("    warning: their machine files name different hosts (node1, node2): these are not "
                             "one machine's figures\n"),
              std::string::npos)
        << apart.out;
}

} // namespace

namespace {

TEST(CompanionInputs, AFileOfEveryProgramsOutputIsReadPartByPart)
{
    // As vantrel-record saves its default plan: vantrel's output, then the
    // latency's, then the bandwidth's on many cores, in one file.
    const ScratchDirectory directory;
    const std::string combined = directory.path + "/plan.txt";
    write_file(combined,
               read_file(fixture("gcc-1.txt")) + read_file(fixture("latency-1.txt"))
                   + read_file(fixture("cores-1.txt")));
    write_file(directory.path + "/plan.machine", read_file(fixture("gcc-1.machine")));
    const ProgramRun run = run_report({combined});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The elements of a braced list in a range-for must share one type, so the literals are made
    // std::string to match what concat returns. The same path appears three times in the level
    // summary's line, once for each program whose part was read from it.
    for (const std::string& part :
         {std::string("benchmark  operation  block KiB"), std::string("vantrel-latency: how long one load waits"),
          std::string("vantrel-bandwidth --cores: the aggregate of all threads at once"),
          std::string("[1] memory read saturates at 2 cores, "),
          concat({"[1] vantrel: ", combined, " (8Gb per pass); vantrel-bandwidth --cores: ", combined,
                  "; vantrel-latency: ", combined, "\n"}),
          std::string("          all 2 cores' read (aggregate)  ")}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
    // A foreign line in the middle part is refused with the part's own line.
    write_file(combined,
               read_file(fixture("gcc-1.txt")) + read_file(fixture("latency-1.txt")) + "foreign\n"
                   + read_file(fixture("cores-1.txt")));
    const ProgramRun refused = run_report({combined});
    EXPECT_EQ(refused.exit_status, 1);
    EXPECT_EQ(refused.err,
              "vantrel-report: " + combined + ": not vantrel-latency output: a line departs from its forms\n");
}

} // namespace
