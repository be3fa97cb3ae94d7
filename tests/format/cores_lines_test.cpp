// The lines of a run on many cores, written and read back: a scaling line,
// a node-matrix line, a saturation line and the header, each exactly as
// the program prints it, and the lines a reader must not take.
#include <gtest/gtest.h>

#include "format/cores_lines.h"

namespace {

// The sample line the round trips start from. Each figure has no more decimals than the line
// prints, 70.12 with two and 66872.1 with one, so rounding loses nothing and the values read back
// can be compared with these. The matrix flag and both node fields keep their defaults, which
// makes it a scaling line until a test sets them.
CoresLine memory_read()
{
    CoresLine line;
    line.threads = 4;
    line.level = "memory";
    line.operation = "read";
    line.block_kb = 9216;
    line.width = "avx512";
    line.gigabytes_per_second = 70.12;
    line.lowest_gigabytes_per_second = 70.05;
    line.highest_gigabytes_per_second = 70.19;
    line.mebibytes_per_second = 66872.1;
    line.lowest_mebibytes_per_second = 66805.4;
    line.highest_mebibytes_per_second = 66939.0;
    line.spread_percent = 0.81;
    line.slowest_thread_gigabytes_per_second = 17.4;
    line.fastest_thread_gigabytes_per_second = 17.61;
    line.fairness_percent = 1.2;
    return line;
}

// Compares field by field, so a failure names the field that differs. The node fields are compared
// for scaling lines too: a reader must leave them as a fresh CoresLine has them when the line
// names no node.
void expect_same(const CoresLine& read, const CoresLine& written)
{
    EXPECT_EQ(read.threads, written.threads);
    EXPECT_EQ(read.level, written.level);
    EXPECT_EQ(read.matrix, written.matrix);
    EXPECT_EQ(read.cpu_node, written.cpu_node);
    EXPECT_EQ(read.memory_node, written.memory_node);
    EXPECT_EQ(read.operation, written.operation);
    EXPECT_EQ(read.block_kb, written.block_kb);
    EXPECT_EQ(read.width, written.width);
    // Both arrays must list the same figures in the same order, as the loop below pairs them by
    // index and takes its bound from this one. A failure prints just that index: 4, for example,
    // is the lowest MiB/s.
    const double read_figures[] = {
        read.gigabytes_per_second, read.lowest_gigabytes_per_second,         read.highest_gigabytes_per_second,
        read.mebibytes_per_second, read.lowest_mebibytes_per_second,         read.highest_mebibytes_per_second,
        read.spread_percent,       read.slowest_thread_gigabytes_per_second, read.fastest_thread_gigabytes_per_second,
        read.fairness_percent};
    const double written_figures[] = {written.gigabytes_per_second,
                                      written.lowest_gigabytes_per_second,
                                      written.highest_gigabytes_per_second,
                                      written.mebibytes_per_second,
                                      written.lowest_mebibytes_per_second,
                                      written.highest_mebibytes_per_second,
                                      written.spread_percent,
                                      written.slowest_thread_gigabytes_per_second,
                                      written.fastest_thread_gigabytes_per_second,
                                      written.fairness_percent};
    for (std::size_t at = 0; at < std::size(read_figures); ++at) {
        EXPECT_DOUBLE_EQ(read_figures[at], written_figures[at]) << at;
    }
}

TEST(CoresLines, ScalingAndMatrixLinesRoundTrip)
{
    const CoresLine scaling = memory_read();
    const std::string text = cores_line_text(scaling);
    // The whole text is spelt out, padding included, so a changed column width fails here even
    // when the reader has been changed to match it.
    EXPECT_EQ(text,
              "cores   4  memory  read                  9216 Kb  avx512      70.12 GB/s [70.05 70.19]      "
              "66872.1 MiB/s [66805.4 66939.0]  spread 0.81 %  threads 17.40-17.61 GB/s  fairness 1.20 %");
    const std::optional<CoresLine> read = read_cores_line(text);
    ASSERT_TRUE(read);
    expect_same(*read, scaling);

    // A matrix line names its two nodes where a scaling line opens with the cores, and has no
    // level between the cores and the operation. The level is still compared, so the reader has to
    // give back "memory" for it.
    CoresLine matrix = memory_read();
    matrix.matrix = true;
    matrix.cpu_node = 1;
    matrix.memory_node = 0;
    matrix.operation = "copy-nontemporal";
    const std::string matrix_text = cores_line_text(matrix);
    EXPECT_TRUE(matrix_text.starts_with("matrix node 1 memory 0 cores   4  copy-nontemporal      9216 Kb"))
        << matrix_text;
    const std::optional<CoresLine> matrix_read = read_cores_line(matrix_text);
    ASSERT_TRUE(matrix_read);
    expect_same(*matrix_read, matrix);

    // Each bad line but the header is the good one with a single thing wrong. "cores   4" is 9
    // characters, so substr(9) keeps what follows the count; substr(19) also skips "  memory  "
    // and starts at the operation, which leaves the node "a" as the fault.
    for (const std::string& bad : {std::string("# cores: 1 CPU 0 (1 physical core, 1 node, 1 last-level cache)"),
                                   text.substr(0, 60), "cores   0" + text.substr(9), "cores   x" + text.substr(9),
                                   text + " more", "matrix node a memory 0 cores   4  " + text.substr(19)}) {
        EXPECT_EQ(read_cores_line(bad), std::nullopt) << bad;
    }
}

TEST(CoresLines, SaturationLinesRoundTrip)
{
    // The figures fit the wording: 95 % of 70.12 is 66.61, and 6 cores reach 68.1.
    const SaturationLine line{"memory", "read", 6, 68.1, 15, 70.12};
    const std::string text = saturation_line_text(line);
    EXPECT_EQ(text, "saturation memory read: 6 cores 68.10 GB/s, within 5 % of the largest: 15 cores 70.12 GB/s");
    const std::optional<SaturationLine> read = read_saturation_line(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->level, "memory");
    EXPECT_EQ(read->operation, "read");
    EXPECT_EQ(read->cores, 6U);
    EXPECT_DOUBLE_EQ(read->gigabytes_per_second, 68.1);
    EXPECT_EQ(read->largest_cores, 15U);
    EXPECT_DOUBLE_EQ(read->largest_gigabytes_per_second, 70.12);

    // One core is written in the singular in both places, and the reader must take that form as
    // well as the plural.
    const std::string one = saturation_line_text({"L1", "write", 1, 90, 1, 90});
    EXPECT_EQ(one, "saturation L1 write: 1 core 90.00 GB/s, within 5 % of the largest: 1 core 90.00 GB/s");
    EXPECT_TRUE(read_saturation_line(one));
    EXPECT_EQ(read_saturation_line(text.substr(0, text.size() - 1)), std::nullopt);
    EXPECT_EQ(read_saturation_line("saturation memory read 6 cores"), std::nullopt);
}

TEST(CoresLines, HeaderRoundTrips)
{
    // The CPUs are out of numeric order on purpose: the list must be written and read back in the
    // order given, not sorted.
    const CoresHeader header{{0, 8, 2, 10}, 4, 2, 4};
    const std::string text = cores_header_text(header);
    EXPECT_EQ(text, "# cores: 4 CPUs 0,8,2,10 (4 physical cores, 2 nodes, 4 last-level caches)\n");
    // The reader is given several header lines and has to find its own among them.
    const std::optional<CoresHeader> read = read_cores_header("# width: avx512\n" + text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->cpus, header.cpus);
    EXPECT_EQ(read->physical_cores, 4U);
    EXPECT_EQ(read->nodes, 2U);
    EXPECT_EQ(read->cache_domains, 4U);
    EXPECT_EQ(cores_header_text({{3}, 1, 1, 1}), "# cores: 1 CPU 3 (1 physical core, 1 node, 1 last-level cache)\n");
    // The count and the list must agree: 3 CPUs are announced and two are listed, so the header is
    // refused.
    EXPECT_EQ(read_cores_header("# cores: 3 CPUs 0,1 (2 physical cores, 1 node, 1 last-level cache)\n"), std::nullopt);

    EXPECT_EQ(pages_header_text(65536, 65536), "# pages: 65536 of 65536 on their threads' own nodes\n");
    // Without a count of pages on their own nodes the line says so, and the total of 10 is not
    // printed.
    EXPECT_EQ(pages_header_text(std::nullopt, 10), "# pages: the system cannot say which node holds them\n");
}

} // namespace
