// vantrel-record's command line: its own options, NAME, and vantrel's
// options handed on untouched.
#include <gtest/gtest.h>

#include "common/failures.h"
#include "record/options.h"

namespace {

// Feeds command lines to vantrel-record's option reader and checks either the options it fills in
// or the refusal it returns. The helper hands each list of words to read_record_options, and the
// tests walk tables of such lists, comparing field by field. An accepted line must give an empty
// message_of(reading.failure); a refused one must give its exact message, so rewording a message
// means changing it here too. The tests share no state and start no program: paths such as
// /opt/vantrel are only compared as text.
RecordOptionReading read(std::vector<std::string> words)
{
    // The program's name takes the first place, as in argv, so the tests list only what follows
    // it. The parameter is a copy, so a table's row stays as written and can still be printed when
    // a check fails.
    words.insert(words.begin(), "vantrel-record");
    return read_record_options(words);
}

using Words = std::vector<std::string>;

TEST(RecordOptions, TakeOwnOptionsThenNameThenVantrelsWords)
{
    struct Case {
        Words words;
        // Optional, so that choosing CPU 0 differs from choosing none: the "--cpu=0" row expects
        // 0, the rows without --cpu expect nullopt.
        std::optional<std::uint32_t> cpu;
        std::uint32_t runs;
        std::string vantrel_path;
        bool force;
        std::string name;
        // A "--" right after NAME is dropped, so "box -- -i" leaves {"-i"}. Once a word for
        // vantrel has come, a later "--" is kept like any other word, as the "-h" row shows.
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
        // Names the row in any failed check below; the checks are EXPECTs, so one bad row does not
        // hide the next.
        SCOPED_TRACE(testing::PrintToString(c.words));
        EXPECT_EQ(message_of(reading.failure), "");
        EXPECT_EQ(reading.options.cpu, c.cpu);
        EXPECT_EQ(reading.options.runs, c.runs);
        EXPECT_EQ(reading.options.vantrel_path, c.vantrel_path);
        EXPECT_EQ(reading.options.force, c.force);
        EXPECT_EQ(reading.options.name, c.name);
        EXPECT_EQ(reading.options.vantrel_words, c.vantrel_words);
    }
}

// The short plan stands in only when no words for vantrel are given.
TEST(RecordOptions, EveryCpuRunsTheShortPlanUnlessGivenOne)
{
    RecordOptionReading reading = read({"--every-cpu", "box"});
    EXPECT_EQ(message_of(reading.failure), "");
    EXPECT_TRUE(reading.options.every_cpu);
    EXPECT_EQ(reading.options.vantrel_words, (Words{"-i", "-g", "8", "-m", "256"}));
    EXPECT_EQ(reading.options.runs, default_runs) << "one run can dip on a healthy CPU";
    // Given words replace the short plan whole instead of adding to it: "-f -g 1" comes back
    // without the plan's "-m 256".
    reading = read({"--runs", "2", "--every-cpu", "box", "--", "-f", "-g", "1"});
    EXPECT_EQ(message_of(reading.failure), "");
    EXPECT_TRUE(reading.options.every_cpu);
    EXPECT_EQ(reading.options.vantrel_words, (Words{"-f", "-g", "1"}));
    EXPECT_FALSE(read({"box", "-i"}).options.every_cpu);
    // The clash must be found whichever option comes first, in both spellings of --cpu, and with
    // or without words for vantrel.
    for (const Words& words :
         {Words{"--every-cpu", "--cpu", "1", "box"}, Words{"--cpu=1", "--every-cpu", "box", "-i"}}) {
        EXPECT_EQ(message_of(read(words).failure),
                  "--every-cpu runs on each CPU in turn; it cannot be given with --cpu");
    }
}

// Unlike --every-cpu, this choice puts no plan into vantrel_words; they stay empty when none are
// given.
TEST(RecordOptions, EverySocketKeepsTheDefaultPlanAndNoOtherCpuChoice)
{
    const RecordOptionReading reading = read({"--every-socket", "box"});
    EXPECT_EQ(message_of(reading.failure), "");
    EXPECT_TRUE(reading.options.every_socket);
    EXPECT_TRUE(reading.options.vantrel_words.empty()) << "the recorder's own plan, calibrated once";
    const std::pair<Words, std::string> refusals[] = {
        {{"--every-socket", "--cpu", "1", "box"},
         "--every-socket chooses one CPU of each socket; it cannot be given with --cpu"},
        {{"--every-cpu", "--every-socket", "box"},
         "--every-socket chooses one CPU of each socket; it cannot be given with --every-cpu"},
        {{"--alternate", "--every-socket", "ab"},
         "--alternate runs two sides in turn on one CPU; it cannot be given with --every-socket"},
    };
    for (const auto& [words, message] : refusals) {
        EXPECT_EQ(message_of(read(words).failure), message) << testing::PrintToString(words);
    }
}

// --latency or --bandwidth right after NAME gives the rest of the words to
// that program; anywhere else, or after "--", it is a word for vantrel.
TEST(RecordOptions, LatencyOrBandwidthAfterNameChoosesTheProgramOfTheWords)
{
    // The choice depends on position alone: the same "--latency" selects a program right after
    // NAME, yet is passed on as a word after "--".
    const struct {
        Words words;
        Program program;
        Words program_words;
    } cases[] = {
        {{"box", "--latency"}, Program::latency, {}},
        {{"box", "--latency", "--huge", "--max-mb", "64"}, Program::latency, {"--huge", "--max-mb", "64"}},
        {{"box", "--bandwidth", "--cores", "all"}, Program::bandwidth, {"--cores", "all"}},
        {{"box", "--", "--latency"}, Program::vantrel, {"--latency"}},
        {{"box", "-i", "--bandwidth"}, Program::vantrel, {"-i", "--bandwidth"}},
        {{"--every-cpu", "box", "--latency"}, Program::latency, {}}, // its own default, not the survey's plan
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const RecordOptionReading reading = read(c.words);
        EXPECT_EQ(message_of(reading.failure), "");
        EXPECT_EQ(reading.options.program, c.program);
        // vantrel_words carries the words of whichever program was chosen, less the word that
        // chose it: "box --latency --huge --max-mb 64" leaves {"--huge", "--max-mb", "64"}.
        EXPECT_EQ(reading.options.vantrel_words, c.program_words);
        EXPECT_EQ(reading.options.name, "box");
    }
    // Each program's path has its own field, and giving one does not need that program to be
    // chosen.
    const RecordOptions paths
        = read({"--vantrel-latency", "/opt/l", "--vantrel-bandwidth=/opt/b", "--vantrel", "/opt/v", "box"}).options;
    EXPECT_EQ(paths.latency_path, "/opt/l");
    EXPECT_EQ(paths.bandwidth_path, "/opt/b");
    EXPECT_EQ(paths.vantrel_path, "/opt/v");
}

TEST(RecordOptions, RefuseWhatCannotBeRun)
{
    // 0 and 1001 lie just outside the range of --runs. 99999999999 is past the 4294967295 that the
    // 32-bit cpu field can hold, and gets the same message as a word that is no number. "-1" is
    // read as the value of --cpu, not as an option. An empty value ("--vantrel=") and a missing
    // one ("--vantrel-bandwidth" at the end) have different messages.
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
        {{"--vantrel-latency="}, "--vantrel-latency needs the path of a vantrel-latency program"},
        {{"--vantrel-bandwidth"}, "--vantrel-bandwidth needs a value"},
        {{"--alternate", "box", "--latency"},
         "--alternate records two builds or option sets of vantrel; it cannot be given with --latency"},
        {{"--cpus", "2", "box", "-i"}, "unknown option '--cpus'"},
        {{"-i", "box"}, "unknown option '-i'"},
    };
    for (const auto& [words, error] : cases) {
        const RecordOptionReading reading = read(words);
        // ASSERT, because the next two checks dereference the failure; a row wrongly accepted ends
        // the test here.
        ASSERT_TRUE(reading.failure) << testing::PrintToString(words);
        EXPECT_EQ(reading.failure->message, error) << testing::PrintToString(words);
        EXPECT_EQ(reading.failure->exit_status, usage_error_status);
    }
}

TEST(RecordOptions, HelpAndVersionStopReading)
{
    // Reading ends at -h, so the unknown "--bogus" behind it does not keep help from being set.
    EXPECT_TRUE(read({"--runs", "3", "-h", "--bogus"}).options.help);
    EXPECT_TRUE(read({"--help"}).options.help);
    EXPECT_TRUE(read({"--version"}).options.version);
    // Help needs no NAME, though other lines without one are refused.
    EXPECT_EQ(message_of(read({"--help"}).failure), "");
    // After NAME, -h is vantrel's.
    EXPECT_FALSE(read({"box", "-h"}).options.help);
}

TEST(RecordOptions, AlternateTakesTwoSides)
{
    // Two builds with the same words.
    RecordOptionReading reading = read({"--alternate", "--vantrel", "old", "--vantrel-b=new", "ab", "-i", "-g", "8"});
    EXPECT_EQ(message_of(reading.failure), "");
    EXPECT_TRUE(reading.options.alternate);
    EXPECT_EQ(reading.options.vantrel_path, "old");
    EXPECT_EQ(reading.options.vantrel_b_path, "new");
    EXPECT_EQ(reading.options.vantrel_words, (Words{"-i", "-g", "8"}));
    // Unset, not empty, when there is no --versus: both sides then share vantrel_words.
    EXPECT_FALSE(reading.options.vantrel_words_b);
    // Six pairs unless --runs says how many, before or after --alternate.
    EXPECT_EQ(reading.options.runs, 6u);
    // An explicit 3 equals the plain default, yet must not become 6, so the reader has to tell a
    // given --runs from a default one by more than its value.
    EXPECT_EQ(read({"--runs", "3", "--alternate", "ab"}).options.runs, 3u);
    EXPECT_EQ(read({"--alternate", "--runs=2", "ab"}).options.runs, 2u);
    EXPECT_EQ(read({"ab"}).options.runs, 3u);
    // Two option sets of one build.
    reading = read({"--alternate", "ab", "--", "-i", "-g", "8", "--versus", "-i", "-g", "16"});
    EXPECT_EQ(message_of(reading.failure), "");
    // Neither the leading "--" nor "--versus" itself ends up in a side's words.
    EXPECT_EQ(reading.options.vantrel_words, (Words{"-i", "-g", "8"}));
    EXPECT_EQ(reading.options.vantrel_words_b, (Words{"-i", "-g", "16"}));
    // Without --alternate, --versus is only a word for vantrel.
    EXPECT_EQ(read({"ab", "-i", "--versus", "-f"}).options.vantrel_words, (Words{"-i", "--versus", "-f"}));

    const std::string both = "--versus stands once between side a's vantrel options and side b's, both given";
    // The three --versus rows leave side a empty, leave side b empty, and give the separator
    // twice; all get the same message.
    const std::pair<Words, std::string> refusals[] = {
        {{"--vantrel-b", "new", "ab", "-i"}, "--vantrel-b names side b's vantrel of --alternate; give --alternate too"},
        {{"--alternate", "--every-cpu", "ab"},
         "--alternate runs two sides in turn on one CPU; it cannot be given with --every-cpu"},
        {{"--alternate", "ab", "--versus", "-i"}, both},
        {{"--alternate", "ab", "-i", "--versus"}, both},
        {{"--alternate", "ab", "-i", "--versus", "-f", "--versus", "-e"}, both},
        {{"--alternate", "--vantrel-b", "", "ab"}, "--vantrel-b needs the path of a vantrel program"},
    };
    for (const auto& [words, message] : refusals) {
        const RecordOptionReading refused = read(words);
        EXPECT_EQ(message_of(refused.failure), message) << testing::PrintToString(words);
        // A row wrongly accepted counts as status 0 and fails the check without dereferencing an
        // empty failure, so the remaining rows are still tried.
        EXPECT_EQ(refused.failure ? refused.failure->exit_status : 0, 2);
    }
}

} // namespace
