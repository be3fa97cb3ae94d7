// vantrel-bandwidth's command line: every option in both spellings, the
// limits of each value, and the words of every refusal.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bandwidth/options.h"

namespace {

// Each row gives one command line and what every option must hold afterwards, including those it
// never names, so an option that disturbs another's value fails too. A repeated option replaces
// the earlier value: --rounds 1 then --rounds=1000 leaves 1000, and a second --read-at replaces
// the first list rather than adding to it.
TEST(BandwidthOptions, ValuesAreReadInBothSpellingsTheLastOneWinning)
{
    struct Case {
        // The arguments without the program's name: the first word is already read as an option.
        std::vector<std::string> words;
        // 0 means --max-mb was not given, which leaves the top block to the cache size. It cannot
        // be mistaken for a typed value, since a typed 0 is refused.
        std::uint32_t max_megabytes;
        std::uint32_t rounds;
        // Kept as typed: whether such a width exists is not checked at this stage, so even -h
        // passes as a name.
        std::string width;
        bool help;
        // The defaults let most rows stop at help. Rows are filled by position, so one that lists
        // read_at_kb must spell out an empty cores first.
        std::string cores = {};
        std::vector<std::uint64_t> read_at_kb = {};
    };
    const Case cases[] = {
        {{}, 0, default_bandwidth_rounds, "", false},
        {{"--cores", "all", "--max-mb", "8"}, 8, default_bandwidth_rounds, "", false, "all"},
        {{"--cores=0-3,8", "--cores", "4"}, 0, default_bandwidth_rounds, "", false, "4"},
        {{"--max-mb", "64"}, 64, default_bandwidth_rounds, "", false},
        {{"--max-mb=1"}, 1, default_bandwidth_rounds, "", false},
        {{"--max-mb", "1048576"}, most_block_megabytes, default_bandwidth_rounds, "", false},
        {{"--rounds", "1", "--rounds=1000"}, 0, 1000, "", false},
        {{"--width", "sse2", "--max-mb", "2"}, 2, default_bandwidth_rounds, "sse2", false},
        {{"--width=scalar"}, 0, default_bandwidth_rounds, "scalar", false},
        {{"--width", "-h"}, 0, default_bandwidth_rounds, "-h", false}, // a value, not the option
        {{"-h"}, 0, default_bandwidth_rounds, "", true},
        {{"--rounds", "3", "--help"}, 0, 3, "", true},
        {{"--read-at", "24,131072"}, 0, default_bandwidth_rounds, "", false, "", {24, 131072}},
        {{"--read-at=1048576", "--read-at", "8"}, 0, default_bandwidth_rounds, "", false, "", {8}},
        {{"--read-at", "1073741824"}, 0, default_bandwidth_rounds, "", false, "", {1073741824}},
    };
    for (const Case& c : cases) {
        const BandwidthOptionReading reading = read_bandwidth_options(c.words);
        // An empty refusal is how the reader reports success.
        EXPECT_EQ(reading.refusal, "") << testing::PrintToString(c.words);
        EXPECT_EQ(reading.options.max_megabytes, c.max_megabytes) << testing::PrintToString(c.words);
        EXPECT_EQ(reading.options.rounds, c.rounds) << testing::PrintToString(c.words);
        EXPECT_EQ(reading.options.width, c.width) << testing::PrintToString(c.words);
        EXPECT_EQ(reading.options.help, c.help) << testing::PrintToString(c.words);
        EXPECT_EQ(reading.options.cores, c.cores) << testing::PrintToString(c.words);
        EXPECT_EQ(reading.options.read_at_kb, c.read_at_kb) << testing::PrintToString(c.words);
    }
}

// Messages are compared whole, so any rewording must be made here as well.
TEST(BandwidthOptions, BadCommandLinesAreRefusedWithTheirReason)
{
    struct Case {
        std::vector<std::string> words;
        // The value is quoted as typed after a space in either spelling, so --max-mb= gives
        // "--max-mb :" with nothing between.
        std::string refusal;
    };
    // Values just outside each range, 0 and 1048577 for --max-mb, pin its ends. The twenty nines
    // exceed 64 bits and must be refused, not wrapped into range. One bad item refuses a whole
    // list, as in 16,1073741825. The last two rows hold values valid alone but refused together.
    const Case cases[] = {
        {{"--max-mb", "0"}, "--max-mb 0: not a whole number from 1 to 1048576"},
        {{"--max-mb", "1048577"}, "--max-mb 1048577: not a whole number from 1 to 1048576"},
        {{"--max-mb", "-4"}, "--max-mb -4: not a whole number from 1 to 1048576"},
        {{"--max-mb", "4k"}, "--max-mb 4k: not a whole number from 1 to 1048576"},
        {{"--max-mb", "99999999999999999999"}, "--max-mb 99999999999999999999: not a whole number from 1 to 1048576"},
        {{"--max-mb="}, "--max-mb : not a whole number from 1 to 1048576"},
        {{"--rounds", "0"}, "--rounds 0: not a whole number from 1 to 1000"},
        {{"--rounds", "1001"}, "--rounds 1001: not a whole number from 1 to 1000"},
        {{"--max-mb"}, "--max-mb needs a value"},
        {{"--width"}, "--width needs a value"},
        {{"--width="}, "--width needs a width's name"},
        {{"--cores"}, "--cores needs a value"},
        {{"--cores="}, "--cores needs a count, all, or a list of CPUs"},
        {{"-m", "2"}, "unknown option -m"},
        {{"64"}, "unknown option 64"},
        {{"--help=yes"}, "unknown option --help=yes"},
        {{"--read-at"}, "--read-at needs a value"},
        {{"--read-at="}, "--read-at : not a list of block sizes in Kb, each from 1 to 1073741824"},
        {{"--read-at", "24,"}, "--read-at 24,: not a list of block sizes in Kb, each from 1 to 1073741824"},
        {{"--read-at", ",24"}, "--read-at ,24: not a list of block sizes in Kb, each from 1 to 1073741824"},
        {{"--read-at", "0"}, "--read-at 0: not a list of block sizes in Kb, each from 1 to 1073741824"},
        {{"--read-at", "16,1073741825"},
         "--read-at 16,1073741825: not a list of block sizes in Kb, each from 1 to 1073741824"},
        {{"--read-at", "16 Kb"}, "--read-at 16 Kb: not a list of block sizes in Kb, each from 1 to 1073741824"},
        {{"--read-at", "16", "--cores", "2"}, "--read-at measures one core: not with --cores"},
        {{"--max-mb", "4", "--read-at", "16"}, "--read-at names the blocks itself: not with --max-mb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_bandwidth_options(c.words).refusal, c.refusal) << testing::PrintToString(c.words);
    }
}

TEST(BandwidthOptions, UsageNamesEveryOptionAndItsLimits)
{
    const std::string usage = bandwidth_usage_text();
    // The limits are spelled out as digits, not built from the constants, so a limit changed in
    // the usage text must be changed here too.
    for (const char* word : {"--max-mb N", "--width NAME", "--rounds N", "--read-at KB[,KB...]", "-h, --help",
                             "1 to 1048576", "1 to 1000", "1 to 1073741824", "default 5"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
    // The program's --help output must equal this text exactly, so the text has to end its own
    // last line.
    EXPECT_EQ(usage.back(), '\n');
}

} // namespace
