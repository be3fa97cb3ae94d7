// vantrel-record's command line: its own options, NAME, and vantrel's
// options handed on untouched.
#include <gtest/gtest.h>

#include "record/options.h"

namespace {

RecordOptionReading read(std::vector<std::string> words)
{
    words.insert(words.begin(), "vantrel-record");
    return read_record_options(words);
}

using Words = std::vector<std::string>;

TEST(RecordOptions, TakeOwnOptionsThenNameThenVantrelsWords)
{
    struct Case {
        Words words;
        std::optional<std::uint32_t> cpu;
        std::uint32_t runs;
        std::string vantrel_path;
        bool force;
        std::string name;
        Words vantrel_words;
    };
    const Case cases[] = {
        {{"box", "-i"}, std::nullopt, 3, "", false, "box", {"-i"}},
        // No words for vantrel: the default plan.
        {{"runs/box"}, std::nullopt, 3, "", false, "runs/box", {}},
        {{"box", "--"}, std::nullopt, 3, "", false, "box", {}},
        {{"--cpu", "3", "--runs=5", "--vantrel", "/opt/vantrel", "--force", "runs/box", "-ie", "-g", "32"},
         3,
         5,
         "/opt/vantrel",
         true,
         "runs/box",
         {"-ie", "-g", "32"}},
        {{"--cpu=0", "--runs", "1", "box", "--", "-i"}, 0, 1, "", false, "box", {"-i"}},
        // Words after NAME are vantrel's, even those that look like ours.
        {{"box", "-i", "--runs", "2", "--", "-h"},
         std::nullopt,
         3,
         "",
         false,
         "box",
         {"-i", "--runs", "2", "--", "-h"}},
        // "--" before NAME lets a NAME begin with a dash.
        {{"--", "-odd", "-f"}, std::nullopt, 3, "", false, "-odd", {"-f"}},
    };
    for (const Case& c : cases) {
        const RecordOptionReading reading = read(c.words);
        SCOPED_TRACE(testing::PrintToString(c.words));
        EXPECT_EQ(reading.error, "");
        EXPECT_EQ(reading.options.cpu, c.cpu);
        EXPECT_EQ(reading.options.runs, c.runs);
        EXPECT_EQ(reading.options.vantrel_path, c.vantrel_path);
        EXPECT_EQ(reading.options.force, c.force);
        EXPECT_EQ(reading.options.name, c.name);
        EXPECT_EQ(reading.options.vantrel_words, c.vantrel_words);
    }
}

TEST(RecordOptions, RefuseWhatCannotBeRun)
{
    const std::pair<Words, std::string> cases[] = {
        {{}, "no NAME: give the name the saved runs take, then vantrel's options"},
        {{"--force"}, "no NAME: give the name the saved runs take, then vantrel's options"},
        {{"--runs", "0", "box", "-i"}, "--runs takes 1 to 1000 runs, not 0"},
        {{"--runs=1001", "box", "-i"}, "--runs takes 1 to 1000 runs, not 1001"},
        {{"--runs", "2x", "box", "-i"}, "--runs takes a whole number, not \"2x\""},
        {{"--cpu", "-1", "box", "-i"}, "--cpu takes a whole number, not \"-1\""},
        {{"--cpu", "99999999999", "box", "-i"}, "--cpu takes a whole number, not \"99999999999\""},
        {{"--cpu"}, "--cpu needs a value"},
        {{"--vantrel="}, "--vantrel needs the path of a vantrel program"},
        {{"--cpus", "2", "box", "-i"}, "unknown option '--cpus'"},
        {{"-i", "box"}, "unknown option '-i'"},
    };
    for (const auto& [words, error] : cases) {
        EXPECT_EQ(read(words).error, error) << testing::PrintToString(words);
    }
}

TEST(RecordOptions, HelpAndVersionStopReading)
{
    EXPECT_TRUE(read({"--runs", "3", "-h", "--bogus"}).options.help);
    EXPECT_TRUE(read({"--help"}).options.help);
    EXPECT_TRUE(read({"--version"}).options.version);
    EXPECT_EQ(read({"--help"}).error, "");
    // After NAME, -h is vantrel's.
    EXPECT_FALSE(read({"box", "-h"}).options.help);
}

} // namespace
