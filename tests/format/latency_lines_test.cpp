// vantrel-latency's lines written and read back: the header and the result
// lines of every page mode, their exact text, and what the reader refuses.
#include <cmath>

#include <gtest/gtest.h>

#include "format/latency_lines.h"

namespace {

// The seed is 2^64 - 1, the largest 64-bit value, so passing it through a signed or narrower type
// would show. The clock of 3.125 GHz has exactly the three decimals its line prints and reads back
// unchanged.
const LatencyHeader header{18446744073709551615U, 64, 4096, 1, 3.125, 5};

// The tests pick these rows by position, and the cut run relies on there being four, so add new
// ones with care. The cycles are the time multiplied by the header's 3.125 GHz, rounded to two
// decimals: 1.25 ns gives 3.90625, hence 3.91. Just the huge rows carry a share of huge pages.
std::vector<LatencyRow> rows()
{
    return {
        {PageMode::base, 1, 1.25, 0.001, 0.5, 3.91, std::nullopt},
        {PageMode::page_ordered, 4096, 12.375, 0.25, 10.75, 38.67, std::nullopt},
        {PageMode::huge, 65536 * 1024, 105.5, 0.0, 2.0, 329.69, 100.0},
        {PageMode::huge, 2, 1.0, 1.5, 0.0, 3.13, 0.0},
    };
}

// Puts a whole run together: banner, blank line, header lines, blank line, results. The line
// functions return text without a line end, so it is added here.
std::string output_text()
{
    std::string text = latency_banner_line("1.21") + "\n\n";
    for (const std::string& line : latency_header_lines(header)) {
        text += line + "\n";
    }
    text += "\n";
    for (const LatencyRow& row : rows()) {
        text += latency_line(row) + "\n";
    }
    return text;
}

TEST(LatencyLines, WritesTheirForms)
{
    EXPECT_EQ(latency_banner_line("1.21"), "Vantrel latency v1.21 - how long one load waits, block by block");
    EXPECT_EQ(latency_header_lines(header),
              (std::vector<std::string>{"seed: 18446744073709551615", "line size: 64 bytes", "page size: 4096 bytes",
                                        "clock resolution: 1 ns", "core clock: 3.125 GHz (estimated)", "rounds: 5"}));
    EXPECT_EQ(latency_line(rows()[0]),
              "LATENCY base               1 Kb block:     1.250 ns, clock +-0.001 %, "
              "spread 0.50 %, 3.91 cycles (estimated)");
    EXPECT_EQ(latency_line(rows()[2]),
              "LATENCY huge        67108864 Kb block:   105.500 ns, clock +-0.000 %, "
              "spread 2.00 %, 329.69 cycles (estimated), huge pages 100 %");
    // Values that are not finite are written as words, and Inf is padded to the same column as a
    // number.
    LatencyRow infinite = rows()[1];
    infinite.ns_per_load = HUGE_VAL;
    infinite.cycles_per_load = std::nan("");
    EXPECT_EQ(latency_line(infinite),
              "LATENCY page-ordered    4096 Kb block:       Inf ns, clock +-0.250 %, "
              "spread 10.75 %, NaN cycles (estimated)");
}

TEST(LatencyLines, ReadBackWhatTheyWrite)
{
    const auto output = read_latency_output(output_text());
    ASSERT_TRUE(output);
    EXPECT_EQ(output->version, "1.21");
    EXPECT_EQ(output->header, header);
    EXPECT_EQ(output->rows, rows());

    // A run cut short keeps its complete lines and drops a partial last one.
    const std::string text = output_text();
    // Twenty characters take away the line end and part of the last result, so the fourth row is
    // incomplete and three remain.
    const auto cut = read_latency_output(text.substr(0, text.size() - 20));
    ASSERT_TRUE(cut);
    const std::vector<LatencyRow> all = rows();
    EXPECT_EQ(cut->rows, std::vector<LatencyRow>(all.begin(), all.begin() + 3));
    LatencyRow infinite = rows()[1];
    infinite.ns_per_load = HUGE_VAL;
    const LatencyLineReading reading = read_latency_line(latency_line(infinite));
    ASSERT_EQ(reading.kind, LatencyLineKind::result);
    EXPECT_TRUE(std::isinf(reading.row.ns_per_load));
}

TEST(LatencyLines, RefuseWhatTheyNeverWrite)
{
    const std::string good = latency_line(rows()[0]);
    const std::string huge = latency_line(rows()[2]);
    // The reader takes the writer's exact form and nothing near it: 1.25 ns is refused because a
    // time has three decimals, and 18446744073709551616 is one past the largest seed.
    const std::string foreign[] = {
        "LATENCY tiny               1 Kb block:     1.250 ns, clock +-0.001 %, spread 0.50 %, 3.91 cycles (estimated)",
        good.substr(0, good.size() - 1),
        good + " ",
        good + ", huge pages 100 %", // only huge pages say so
        huge.substr(0, huge.find(", huge")), // and they always do
        "LATENCY base               1 Kb block:     1.25 ns, clock +-0.001 %, spread 0.50 %, 3.91 cycles (estimated)",
        "LATENCY base               x Kb block:     1.250 ns, clock +-0.001 %, spread 0.50 %, 3.91 cycles (estimated)",
        "seed: -1",
        "seed: 18446744073709551616",
        "line size: 64",
        "core clock: 3.1 GHz (estimated)",
        "rounds: 5 ",
        "Vantrel latency v - how long one load waits, block by block",
        "INTEGER | WRITING      1 Kb block: 12345.67 Mb/s",
    };
    for (const std::string& line : foreign) {
        EXPECT_EQ(read_latency_line(line).kind, LatencyLineKind::foreign) << line;
    }
    // An empty line is not foreign, which lets the blank lines between the parts of a run pass.
    EXPECT_EQ(read_latency_line("").kind, LatencyLineKind::other);
    // A single complete line that cannot be read refuses the whole output, unlike the partial last
    // line of a cut run.
    EXPECT_FALSE(read_latency_output(output_text() + "rounds: x\n"));
    EXPECT_FALSE(read_latency_output(output_text().substr(output_text().find('\n') + 1))); // no banner
    EXPECT_FALSE(read_latency_output(""));
    EXPECT_EQ(page_mode_named("page-ordered"), PageMode::page_ordered);
    EXPECT_FALSE(page_mode_named("Base"));
}

} // namespace
