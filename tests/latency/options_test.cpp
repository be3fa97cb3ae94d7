// Reading vantrel-latency's command line: each option's values and forms,
// the page modes, and every refusal with its message and exit status 2.
#include <gtest/gtest.h>

#include "latency/options.h"

namespace {

// Builds the word list a command line would give, with the program's name first, so a test writes
// only the options. `words` is taken by value, so the insertion changes this call's own copy.
LatencyOptionReading read(std::vector<std::string> words)
{
    words.insert(words.begin(), "vantrel-latency");
    return read_latency_options(words);
}

TEST(LatencyOptions, ReadsEveryOptionInBothForms)
{
    const LatencyOptions defaults = read({}).options;
    EXPECT_FALSE(defaults.max_mb || defaults.loads || defaults.seed);
    EXPECT_EQ(defaults.rounds, default_rounds);
    // With no mode option given, the list is not empty: the base mode runs alone.
    EXPECT_EQ(chosen_modes(defaults), std::vector<PageMode>{PageMode::base});

    // A value may be the next word or follow `=` in the same word; this one command line mixes
    // both forms with the mode flags, which take no value.
    const LatencyOptionReading reading
        = read({"--max-mb", "16", "--rounds=9", "--loads", "1000", "--seed=0", "--huge", "--base"});
    // Stops the test here with the refusal's message, before any option of a failed reading is
    // compared.
    ASSERT_FALSE(reading.failure) << reading.failure->message;
    const LatencyOptions& options = reading.options;
    EXPECT_EQ(options.max_mb, 16U);
    EXPECT_EQ(options.rounds, 9U);
    EXPECT_EQ(options.loads, 1000U);
    EXPECT_EQ(options.seed, 0U);
    // The modes run in their own order, whatever the order of the options.
    EXPECT_EQ(chosen_modes(options), (std::vector<PageMode>{PageMode::base, PageMode::huge}));
    EXPECT_EQ(chosen_modes(read({"--huge", "--page-ordered", "--base"}).options),
              (std::vector<PageMode>{PageMode::base, PageMode::page_ordered, PageMode::huge}));
    // 2^64 - 1, the largest 64-bit value, so a seed may use the full range.
    EXPECT_EQ(read({"--seed", "18446744073709551615"}).options.seed, 18446744073709551615U);
    EXPECT_EQ(read({"--max-mb", "65536", "--rounds", "1"}).options.max_mb, most_max_mb);
    // 67108864 Kb is 65536 Mb × 1024, the same ceiling as the largest `--max-mb`.
    EXPECT_EQ(read({"--block-kb=67108864"}).options.block_kb, most_block_kb);
    EXPECT_EQ(read({"--block-kb", "1"}).options.block_kb, 1U);

    EXPECT_TRUE(read({"--help", "--bogus"}).options.help); // nothing after it is read
    EXPECT_TRUE(read({"-h"}).options.help);
    EXPECT_TRUE(read({"--version"}).options.version);
}

TEST(LatencyOptions, RefusesWhatItCannotUse)
{
    // Numeric bounds are tried one step outside: 2^64 for the seed must be refused, not wrapped to
    // 0. An empty value after `=` is a bad number, while an option ending the line has no value at
    // all. For `--block-kb` the range is judged before the power of two: 134217728 is 2^27 yet
    // gets the range message, and 3 is in range but gets the other. `--hug` shows that a shortened
    // name is not completed.
    const struct {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"--rounds", "0"}, "--rounds takes a whole number from 1 to 1000, not '0'"},
        {{"--rounds=1001"}, "--rounds takes a whole number from 1 to 1000, not '1001'"},
        {{"--max-mb", "0"}, "--max-mb takes a whole number from 1 to 65536, not '0'"},
        {{"--max-mb", "65537"}, "--max-mb takes a whole number from 1 to 65536, not '65537'"},
        {{"--max-mb", "-4"}, "--max-mb takes a whole number from 1 to 65536, not '-4'"},
        {{"--max-mb", " 4"}, "--max-mb takes a whole number from 1 to 65536, not ' 4'"},
        {{"--max-mb="}, "--max-mb takes a whole number from 1 to 65536, not ''"},
        {{"--loads", "2147483649"}, "--loads takes a whole number from 1 to 2147483648, not '2147483649'"},
        {{"--seed", "18446744073709551616"},
         "--seed takes a whole number from 0 to 18446744073709551615, not '18446744073709551616'"},
        {{"--seed", "0x10"}, "--seed takes a whole number from 0 to 18446744073709551615, not '0x10'"},
        {{"--rounds"}, "--rounds needs a value"},
        {{"--huge", "--seed"}, "--seed needs a value"},
        {{"--hug"}, "unknown option '--hug'"},
        {{"--roundsx=3"}, "unknown option '--roundsx=3'"},
        {{"-x"}, "unknown option '-x'"},
        {{"8"}, "unexpected word '8'"},
        {{"--block-kb", "3"}, "--block-kb takes a power of two from 1 to 67108864, not '3'"},
        {{"--block-kb", "0"}, "--block-kb takes a whole number from 1 to 67108864, not '0'"},
        {{"--block-kb", "134217728"}, "--block-kb takes a whole number from 1 to 67108864, not '134217728'"},
        {{"--block-kb", "4", "--max-mb", "1"}, "--block-kb and --max-mb exclude each other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words[0]);
        const LatencyOptionReading reading = read(c.words);
        // An assertion, not an expectation, since the next lines dereference `failure`; a case
        // wrongly accepted ends the whole test.
        ASSERT_TRUE(reading.failure);
        EXPECT_EQ(reading.failure->message, c.message);
        EXPECT_EQ(reading.failure->exit_status, 2);
    }
}

TEST(LatencyOptions, TheUsageTextQuotesTheLimits)
{
    const std::string usage = latency_usage();
    // The run of spaces is part of the text sought, so realigning the usage columns fails here, as
    // does changing a limit without changing this text.
    EXPECT_NE(usage.find("--max-mb N      the largest block in Mb, 1 to 65536"), std::string::npos) << usage;
    EXPECT_NE(usage.find("timed rounds per block, 1 to 1000 (default 5)"), std::string::npos) << usage;
    EXPECT_NE(usage.find("enough for 20 ms a round"), std::string::npos) << usage;
}

} // namespace
