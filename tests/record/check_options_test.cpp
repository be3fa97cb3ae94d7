// The check's command line: which words make it the check, every option
// read, and every refusal with its message.
#include <gtest/gtest.h>

#include "record/check_options.h"

namespace {

// Feeds word lists to the check's command-line functions and compares what comes back:
// is_check_command's yes or no, the options read_check_options fills in, or the failure it returns
// with its message and exit status. The lists are written without a program name, and this helper
// puts one in front, so the functions get their words laid out as in argv. It takes the vector by
// value, so the insertion never changes the caller's table.
std::vector<std::string> words(std::vector<std::string> after_name)
{
    after_name.insert(after_name.begin(), "vantrel-record");
    return after_name;
}

TEST(CheckOptions, TellsTheCheckFromARecording)
{
    // An option counts with its value as the next word or joined by =, and also behind other
    // options. After -- it does not count, and neither does --checking, which a plain prefix match
    // on --check would accept.
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"--check", "b"}, true},         {{"--json", "--check=b"}, true},
        {{"--check-figures", "f"}, true}, {{"--cpu", "3", "--check-figures=f"}, true},
        {{"runs/node", "-i"}, false},     {{"--", "--check", "b"}, false},
        {{"--checking"}, false},
    };
    for (const auto& [after_name, check] : cases) {
        EXPECT_EQ(is_check_command(words(after_name)), check) << after_name.front();
    }
}

TEST(CheckOptions, ReadsEveryOption)
{
    const CheckOptionReading reading = read_check_options(
        words({"--check", "base line", "--entry=xeon", "--json", "--prometheus", "/run/n.prom", "--cpu", "7",
               "--bandwidth=/opt/bw", "--latency", "/opt/lat", "--proc-dir", "/host/proc"}));
    // The message is streamed only when the assertion fails, which is just when there is a failure
    // to dereference.
    ASSERT_FALSE(reading.failure) << reading.failure->message;
    const CheckOptions& options = reading.options;
    EXPECT_EQ(options.baseline_path, "base line");
    EXPECT_EQ(options.entry, "xeon");
    EXPECT_TRUE(options.json);
    EXPECT_EQ(options.prometheus_path, "/run/n.prom");
    EXPECT_EQ(options.cpu, 7U);
    EXPECT_EQ(options.bandwidth_path, "/opt/bw");
    EXPECT_EQ(options.latency_path, "/opt/lat");
    EXPECT_EQ(options.proc_dir, "/host/proc");
    EXPECT_TRUE(options.figures_path.empty());

    const CheckOptionReading figures = read_check_options(words({"--check-figures", "f.txt", "--force"}));
    ASSERT_FALSE(figures.failure);
    EXPECT_EQ(figures.options.figures_path, "f.txt");
    EXPECT_TRUE(figures.options.force);
    // A value is the next word, whatever it is.
    EXPECT_EQ(read_check_options(words({"--check", "--json"})).options.baseline_path, "--json");
    EXPECT_TRUE(read_check_options(words({"--check=b", "--help"})).options.help);
}

TEST(CheckOptions, RefusesWhatDoesNotGoTogether)
{
    // An empty joined value is refused like a missing one. --json alone gets the message about the
    // missing mode, not the one about options that go together. In the last row the escape byte
    // must come back as ?, so that a message never passes a terminal control sequence on.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--check"}, "--check needs a value"},
        {{"--check="}, "--check needs a value"},
        {{"--check", "b", "--entry"}, "--entry needs a value"},
        {{"--check", "b", "--cpu", "seven"}, "invalid --cpu 'seven': give a CPU's number"},
        {{"--check", "b", "--cpu", "-1"}, "invalid --cpu '-1': give a CPU's number"},
        {{"--check", "b", "runs/node"}, "unknown word 'runs/node' for the check"},
        {{"--check", "b", "-i"}, "unknown word '-i' for the check"},
        {{"--check", "b", "--check-figures", "f"}, "give either --check BASELINE or --check-figures FILE"},
        {{"--json"}, "give either --check BASELINE or --check-figures FILE"},
        {{"--check-figures", "f", "--json"},
         "--entry, --json and --prometheus go with --check, not with --check-figures"},
        {{"--check-figures", "f", "--entry", "e"},
         "--entry, --json and --prometheus go with --check, not with --check-figures"},
        {{"--check", "b", "--proc-dir"}, "--proc-dir needs a value"},
        {{"--check", "b", "--force"},
         "--force goes with --check-figures: --check writes no file but its --prometheus one"},
        {{"--check", "b", "\x1b[2J"}, "unknown word '?[2J' for the check"},
    };
    for (const auto& [after_name, message] : cases) {
        const CheckOptionReading reading = read_check_options(words(after_name));
        // The expected message labels the row here, since a reading without a failure has no
        // message to show.
        ASSERT_TRUE(reading.failure) << message;
        EXPECT_EQ(reading.failure->message, message);
        EXPECT_EQ(reading.failure->exit_status, 2);
    }
}

} // namespace
