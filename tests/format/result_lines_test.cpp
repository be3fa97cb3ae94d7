// vantrel's lines written and read back: every row with every kind of rate,
// its label alone and every line cut short; the other lines and the facts.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "format/facts.h"
#include "format/rate_text.h"
#include "format/result_lines.h"
#include "format/usage.h"
#include "timing/rate.h"

namespace {

// Every result line vantrel can write: each block of both sweeps, writing
// and reading, up to the largest block m allows, and each kernel line and
// average of both flows.
std::vector<RowKey> every_row()
{
    std::vector<RowKey> rows;
    const auto largest_block_kb = static_cast<std::uint32_t>(highest_sweep_megabytes) * kb_per_megabyte;
    for (const Benchmark benchmark : {Benchmark::fix_sweep, Benchmark::real_sweep}) {
        for (const Operation operation : {Operation::writing, Operation::reading}) {
            for (std::uint32_t block_kb = 1; block_kb <= largest_block_kb; block_kb <<= 1) {
                rows.push_back({benchmark, operation, block_kb});
            }
        }
    }
    for (const Benchmark benchmark : {Benchmark::fix_flow, Benchmark::real_flow}) {
        for (const Operation operation :
             {Operation::copy, Operation::scale, Operation::add, Operation::triad, Operation::average}) {
            rows.push_back({benchmark, operation, 0});
        }
    }
    return rows;
}

// A number, both words, the largest figure vantrel can print and the
// smallest it prints above nothing (one megabyte over the longest run).
const double every_kind_of_rate[] = {
    12345.67,
    std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
    largest_rate_mb_per_s,
    clock_units_per_second / static_cast<double>(largest_count),
    0.0,
};

TEST(ResultLines, ReadBackEveryRowWithEveryKindOfRate)
{
    const std::vector<RowKey> rows = every_row();
    ASSERT_EQ(rows.size(), 4u * 22u + 10u);
    for (const RowKey& key : rows) {
        for (const double rate : every_kind_of_rate) {
            const std::string line = result_line(key, rate);
            SCOPED_TRACE(line);
            const LineReading reading = read_line(line);
            ASSERT_EQ(reading.kind, LineKind::result);
            EXPECT_EQ(reading.key, key);
            EXPECT_EQ(reading.rate_text, rate_text(rate));
            EXPECT_EQ(rate_text(reading.rate_mb_per_s), rate_text(rate));
            EXPECT_EQ(std::isnan(reading.rate_mb_per_s), std::isnan(rate));
            EXPECT_EQ(is_timed_result(reading), key.operation != Operation::average);
        }
    }
}

// A run stopped during a timed run ends with the label alone; a line cut
// short anywhere else is truncated, never read as another line.
TEST(ResultLines, ReadTheLabelAloneAndEveryLineCutShort)
{
    for (const RowKey& key : every_row()) {
        const std::string label = result_label(key);
        const LineReading alone = read_line(label);
        EXPECT_EQ(alone.kind, LineKind::label) << label;
        EXPECT_EQ(alone.key, key) << label;
        const std::string line = result_line(key, largest_rate_mb_per_s);
        for (std::size_t length = 1; length < line.size(); ++length) {
            if (length != label.size()) {
                EXPECT_EQ(read_line(line.substr(0, length)).kind, LineKind::truncated) << line.substr(0, length);
            }
        }
    }
}

TEST(ResultLines, WriteTheWidthsOfTheirLabels)
{
    EXPECT_EQ(result_line({Benchmark::fix_sweep, Operation::writing, 1}, 24441.7),
              "INTEGER | WRITING      1 Kb block: 24441.70 Mb/s");
    EXPECT_EQ(result_line({Benchmark::real_sweep, Operation::reading, 2097152}, 0),
              "FL-POINT | READING 2097152 Kb block: 0.00 Mb/s");
    EXPECT_EQ(result_line({Benchmark::fix_flow, Operation::copy, 0}, std::nan("")), "INTEGER   Copy:      NaN Mb/s");
    EXPECT_EQ(result_label({Benchmark::real_flow, Operation::average, 0}), "FL-POINT  AVERAGE:   ");
}

TEST(ResultLines, RefuseRatesVantrelCannotWrite)
{
    const std::string label = result_label({Benchmark::fix_flow, Operation::add, 0});
    for (const char* rate : {"390842023845.01", "1000000000000.00", "-1.00", "1.5", "01.00", "inf", "-nan"}) {
        EXPECT_EQ(read_line(label + rate + " Mb/s").kind, LineKind::foreign) << rate;
    }
    const std::string sweep = "INTEGER | WRITING ";
    for (const char* block : {"     3", "     0", "    01", "16777216", "   1024", " 1024"}) {
        EXPECT_EQ(read_line(sweep + block + " Kb block: 1.00 Mb/s").kind, LineKind::foreign) << block;
    }
}

TEST(OtherLines, ReadBackAsVantrelsOwn)
{
    for (const char* version : {"1.21", "2.0"}) {
        const std::string banner = banner_line(version);
        EXPECT_EQ(read_line(banner).kind, LineKind::other);
        EXPECT_EQ(version_from_banner(banner + "\n\n4Gb per pass mode\n"), version);
    }
    EXPECT_EQ(banner_line("1.21"), "Vantrel (DOS) v1.21 - write and read rates of one core");
    EXPECT_EQ(version_from_banner("Usage: vantrel\n"), "");
    for (const std::int64_t g :
         {std::int64_t{0}, std::int64_t{4}, std::int64_t{-3}, std::int64_t{std::numeric_limits<std::int32_t>::max()},
          std::int64_t{std::numeric_limits<std::int32_t>::min()}}) {
        const LineReading reading = read_line(gigabytes_per_pass_line(g));
        EXPECT_EQ(reading.kind, LineKind::gigabytes_per_pass) << g;
        EXPECT_EQ(reading.gigabytes_per_pass, g);
    }
    std::vector<std::string> others(usage_lines().begin(), usage_lines().end());
    others.insert(others.end(), no_benchmark_lines.begin(), no_benchmark_lines.end());
    others.emplace_back(flow_rule_line);
    others.emplace_back("");
    for (const std::string& line : others) {
        EXPECT_EQ(read_line(line).kind, LineKind::other) << line;
    }
}

TEST(UsageText, HasTheLinesWithTheDefaultsAndOneEmptyLine)
{
    EXPECT_EQ(usage_lines()[5], "g [value] -- specifies # of gigabytes per pass (default is 4)");
    EXPECT_EQ(usage_lines()[6], "m [value] -- specifies # of megabytes per memory array (default is 16)");
    const std::string text = usage_text();
    EXPECT_EQ(text.find("\n\n"), text.find("Note:") - 2);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
}

// The facts behind the lines: what each line is rated from, the limits that
// keep those figures in 32 bits, and the largest rate the arithmetic gives.
TEST(Facts, AgreeWithTheArithmeticTheyDescribe)
{
    EXPECT_EQ(megabytes_per_gigabyte_of(Operation::writing), 1024u);
    EXPECT_EQ(megabytes_per_gigabyte_of(Operation::scale), 2048u);
    EXPECT_EQ(megabytes_per_gigabyte_of(Operation::triad), 3072u);
    EXPECT_EQ(megabytes_per_gigabyte_of(Operation::average), 0u);
    EXPECT_EQ(highest_flow_gigabytes, 1398101);
    EXPECT_LE(std::uint64_t{highest_flow_gigabytes} * add_triad_megabytes_per_gigabyte, largest_count);
    EXPECT_GT(std::uint64_t{highest_flow_gigabytes + 1} * add_triad_megabytes_per_gigabyte, largest_count);
    EXPECT_EQ(highest_sweep_gigabytes, 4095);
    EXPECT_GT(std::uint64_t{highest_sweep_gigabytes + 1} << 20, largest_count);
    EXPECT_EQ(extended_to_double(compute_rate(largest_count, 0, 1)), largest_rate_mb_per_s);
    EXPECT_EQ(rate_text(largest_rate_mb_per_s), "390842023845.00");
    EXPECT_EQ(rate_text(extended_to_double(compute_rate(1, 0, largest_count))), "0.00");
}

} // namespace
