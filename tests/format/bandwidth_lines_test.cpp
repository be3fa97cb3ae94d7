// vantrel-bandwidth's lines written and read back: every result line and
// the header survive the round trip, and lines of any other shape are not
// taken for results.
#include <string>

#include <gtest/gtest.h>

#include "format/bandwidth_lines.h"

namespace {

// The eight figures all differ, so a reader that swaps two fields cannot pass. None has more
// decimals than the line prints for it (two for GB/s, spread and bytes per cycle, one for MiB/s),
// so the text loses nothing and the values read can be held against these.
BandwidthLine sample_line(const char* operation, std::uint64_t block_kb, const char* width)
{
    BandwidthLine line;
    line.operation = operation;
    line.block_kb = block_kb;
    line.width = width;
    line.gigabytes_per_second = 451.25;
    line.lowest_gigabytes_per_second = 451.24;
    line.highest_gigabytes_per_second = 451.26;
    line.mebibytes_per_second = 430344.8;
    line.lowest_mebibytes_per_second = 430344.1;
    line.highest_mebibytes_per_second = 430345.5;
    line.spread_percent = 1.57;
    line.bytes_per_cycle = 122.79;
    return line;
}

// Compares field by field, so that a failure names the field and the rest are still checked. A
// field added to the line needs its own comparison here, or the round trip stops covering it.
void expect_same(const BandwidthLine& read, const BandwidthLine& written)
{
    EXPECT_EQ(read.operation, written.operation);
    EXPECT_EQ(read.block_kb, written.block_kb);
    EXPECT_EQ(read.width, written.width);
    EXPECT_DOUBLE_EQ(read.gigabytes_per_second, written.gigabytes_per_second);
    EXPECT_DOUBLE_EQ(read.lowest_gigabytes_per_second, written.lowest_gigabytes_per_second);
    EXPECT_DOUBLE_EQ(read.highest_gigabytes_per_second, written.highest_gigabytes_per_second);
    EXPECT_DOUBLE_EQ(read.mebibytes_per_second, written.mebibytes_per_second);
    EXPECT_DOUBLE_EQ(read.lowest_mebibytes_per_second, written.lowest_mebibytes_per_second);
    EXPECT_DOUBLE_EQ(read.highest_mebibytes_per_second, written.highest_mebibytes_per_second);
    EXPECT_DOUBLE_EQ(read.spread_percent, written.spread_percent);
    EXPECT_DOUBLE_EQ(read.bytes_per_cycle, written.bytes_per_cycle);
}

TEST(BandwidthLines, EveryOperationAndWidthSurvivesTheRoundTrip)
{
    const char* widths[] = {"avx512", "sse2", "scalar", "zvector"};
    for (const std::string_view operation : bandwidth_operations) {
        for (const char* width : widths) {
            // Sizes of one, six and ten digits (1 << 30 is 1073741824), so that the size is found
            // whatever its length does to the padding around it.
            for (const std::uint64_t kb : {std::uint64_t{1}, std::uint64_t{131072}, std::uint64_t{1} << 30}) {
                // A string_view need not end in a null character, so a temporary string supplies
                // the const char* that sample_line takes; it lives until the call has returned.
                const BandwidthLine written = sample_line(std::string(operation).c_str(), kb, width);
                const std::string text = bandwidth_line_text(written);
                const std::optional<BandwidthLine> read = read_bandwidth_line(text);
                ASSERT_TRUE(read) << text;
                expect_same(*read, written);
                // Writing the line again catches a difference that expect_same lets through, such
                // as one within the few last-place units EXPECT_DOUBLE_EQ allows.
                EXPECT_EQ(bandwidth_line_text(*read), text);
            }
        }
    }
}

TEST(BandwidthLines, TheLineReadsAsDocumented)
{
    // The round trip would still pass if writer and reader changed together; this literal holds
    // the spacing, decimals and units themselves.
    EXPECT_EQ(bandwidth_line_text(sample_line("read", 16, "avx512")),
              "read                    16 Kb  avx512     451.25 GB/s [451.24 451.26]     430344.8 MiB/s [430344.1 "
              "430345.5]  spread 1.57 %  122.79 bytes/cycle");
    // A copy counts both the block it reads and the block it writes, the other operations one
    // block; the nontemporal form of an operation counts like the plain one.
    EXPECT_EQ(streams_counted("copy"), 2U);
    EXPECT_EQ(streams_counted("copy-nontemporal"), 2U);
    EXPECT_EQ(streams_counted("read"), 1U);
    EXPECT_EQ(streams_counted("write-nontemporal"), 1U);
}

TEST(BandwidthLines, OtherLinesAreNotResults)
{
    const std::string good = bandwidth_line_text(sample_line("copy", 64, "avx2"));
    // After an empty line and a header line come six result lines with one fault each: an unknown
    // operation, Mb for Kb, a negative size, MB/s for GB/s, a word for a number, and the range
    // without its brackets. The negative size matters because C's unsigned conversions accept a
    // minus sign and wrap round. The last two start from a good line: cutting 12 characters takes
    // off " bytes/cycle" and leaves the number, and the other has a word too many.
    const std::string others[] = {
        "",
        "# width: avx512 64-byte accesses (AVX-512); widest on this CPU: avx512",
        "move                    16 Kb  avx512     451.25 GB/s [451.24 451.26]     430344.8 MiB/s [430344.1 430345.5]  "
        "spread 1.57 %  122.79 bytes/cycle",
        "read                    16 Mb  avx512     451.25 GB/s [451.24 451.26]     430344.8 MiB/s [430344.1 430345.5]  "
        "spread 1.57 %  122.79 bytes/cycle",
        "read                    -1 Kb  avx512     451.25 GB/s [451.24 451.26]     430344.8 MiB/s [430344.1 430345.5]  "
        "spread 1.57 %  122.79 bytes/cycle",
        "read                    16 Kb  avx512     451.25 MB/s [451.24 451.26]     430344.8 MiB/s [430344.1 430345.5]  "
        "spread 1.57 %  122.79 bytes/cycle",
        "read                    16 Kb  avx512     fast GB/s [451.24 451.26]     430344.8 MiB/s [430344.1 430345.5]  "
        "spread 1.57 %  122.79 bytes/cycle",
        "read                    16 Kb  avx512     451.25 GB/s 451.24 451.26     430344.8 MiB/s [430344.1 430345.5]  "
        "spread 1.57 %  122.79 bytes/cycle",
        good.substr(0, good.size() - 12),
        good + " extra",
    };
    for (const std::string& other : others) {
        EXPECT_FALSE(read_bandwidth_line(other)) << other;
    }
    // The control: the cut and the lengthened line were refused for what was done to them, not
    // because the line they came from cannot be read.
    EXPECT_TRUE(read_bandwidth_line(good));
}

TEST(BandwidthLines, HeaderSurvivesTheRoundTripWithAndWithoutItsNote)
{
    BandwidthHeader written;
    written.width = "sse2";
    written.widest = "avx512";
    written.instructions = "SSE2";
    written.access_bytes = 16;
    written.core_gigahertz = 3.675;
    written.clock_step_ns = 20;
    written.shortest_run_ms = 10;
    written.rounds = 5;
    // The second note holds a colon and spaces of its own, and must come back whole rather than
    // end at the colon.
    for (const std::string note : {"", "the vector extension's loops are not built: 64-bit scalar"}) {
        written.note = note;
        // A result line follows the header, as in a program's output, so the reader must stop
        // where the header ends and keep the result out of the note.
        const std::string text = bandwidth_header_text(written) + bandwidth_line_text(sample_line("read", 1, "sse2"));
        const std::optional<BandwidthHeader> read = read_bandwidth_header(text);
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(read->width, written.width);
        EXPECT_EQ(read->widest, written.widest);
        EXPECT_EQ(read->instructions, written.instructions);
        EXPECT_EQ(read->access_bytes, written.access_bytes);
        EXPECT_DOUBLE_EQ(read->core_gigahertz, written.core_gigahertz);
        EXPECT_EQ(read->clock_step_ns, written.clock_step_ns);
        EXPECT_DOUBLE_EQ(read->shortest_run_ms, written.shortest_run_ms);
        EXPECT_EQ(read->rounds, written.rounds);
        EXPECT_EQ(read->note, note);
        EXPECT_EQ(bandwidth_header_text(*read), bandwidth_header_text(written));
    }
    // Multi-word instruction sets keep their words.
    written.instructions = "64-bit general-purpose registers";
    // Here the header stands alone, still with the second note from the loop, so reading it does
    // not depend on a result line coming after.
    const std::optional<BandwidthHeader> read = read_bandwidth_header(bandwidth_header_text(written));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->instructions, written.instructions);
    EXPECT_FALSE(read_bandwidth_header(bandwidth_line_text(sample_line("read", 1, "sse2"))));
}

} // namespace
