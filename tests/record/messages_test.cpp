// The recorder's message table: each message at its own place, and its
// slots filled as they are numbered.
#include <gtest/gtest.h>

#include "record/messages.h"

namespace {

TEST(Messages, EachIsFoundAtItsOwnPlaceInTheTable)
{
    for (std::size_t at = 0; at < std::size(message_table); ++at) {
        EXPECT_EQ(static_cast<std::size_t>(message_table[at].said), at) << message_table[at].words;
        EXPECT_FALSE(message_table[at].words.empty()) << at;
    }
    EXPECT_EQ(static_cast<std::size_t>(Said::runs_finished) + 1, std::size(message_table))
        << "the last one has its place";
}

TEST(Messages, SlotsAreFilledByTheirNumbers)
{
    EXPECT_EQ(say(Said::run_name, {"2", "3"}), "run 2 of 3");
    // A slot used twice, and one left empty.
    EXPECT_EQ(say(Said::name_is_directory, {"runs", "/"}),
              "NAME runs is a directory; give the saved runs a name in it, as in runs/mybox");
    EXPECT_EQ(say(Said::name_is_directory, {"runs/", ""}),
              "NAME runs/ is a directory; give the saved runs a name in it, as in runs/mybox");
    EXPECT_EQ(say(Said::one_run_not_started, {"3"}), "; run 3 of 3 not started");
    // A message without slots, and a slot's own braces kept as they came.
    EXPECT_EQ(say(Said::not_on_path), "not found on PATH");
    EXPECT_EQ(say(Said::chosen_because, {"{1} stays"}), "chosen because {1} stays");
    // A slot not given is left empty rather than read past the slots.
    EXPECT_EQ(say(Said::saved, {"a.txt"}), "saved a.txt and ");
}

} // namespace
