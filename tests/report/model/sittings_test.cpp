// Telling groups recorded apart by their machine files' dates, and pairing
// alternated runs by their names.
#include <gtest/gtest.h>

#include "report/model/sittings.h"

namespace {

TEST(DateSeconds, ReadsTheMachineFilesUtcDateOnly)
{
    EXPECT_EQ(date_seconds("1970-01-01T00:00:00Z"), 0);
    EXPECT_EQ(date_seconds("2026-12-24T20:56:34Z"), 1798145794);
    // A leap day, and the day after it.
    EXPECT_EQ(*date_seconds("2024-03-01T00:00:00Z") - *date_seconds("2024-02-28T00:00:00Z"), 2 * 86400);
    // 2023 has no 29 February, so the same two dates lie one day apart instead of two.
    EXPECT_EQ(*date_seconds("2023-03-01T00:00:00Z") - *date_seconds("2023-02-28T00:00:00Z"), 86400);
    // In order: empty, a space for the T, no Z, month 13, hour 24, a letter among the digits, and
    // a sign where a digit belongs.
    for (const char* bad : {"", "2026-12-24 20:56:34", "2026-12-24T20:56:34", "2026-13-24T20:56:34Z",
                            "2026-12-24T24:00:00Z", "2026-12-2xT20:56:34Z", "+026-12-24T20:56:34Z"}) {
        EXPECT_EQ(date_seconds(bad), std::nullopt) << bad;
    }
}

// One machine per date, with nothing but the date set. Each entry holds a machine; a run without
// one has to be added by hand, as the next test does.
std::vector<std::optional<MachineFacts>> dated(const std::vector<std::string>& dates)
{
    std::vector<std::optional<MachineFacts>> machines;
    for (const std::string& date : dates) {
        MachineFacts machine;
        machine.date = date;
        machines.emplace_back(machine);
    }
    return machines;
}

TEST(RecordedApart, GroupsWithAPauseLongerThanTwiceTheirRunsAreApart)
{
    // Given out of order: sorted, the starts are 20:56:34, 20:57:07 and 20:57:40, two gaps of 33
    // s. Groups are therefore apart only after a pause of more than 66 s.
    const Sitting gcc = *sitting_of(dated({"2026-12-24T20:57:07Z", "2026-12-24T20:56:34Z", "2026-12-24T20:57:40Z"}));
    EXPECT_EQ(gcc.first_date, "2026-12-24T20:56:34Z");
    EXPECT_EQ(gcc.last_date, "2026-12-24T20:57:40Z");
    EXPECT_EQ(gcc.longest_gap_seconds, 33);
    struct Case {
        const char* what;
        std::vector<std::string> other;
        bool apart;
    };
    // The pause runs from the end of one group to the start of the other. Counted from 20:57:40, a
    // start at 20:58:46 is 66 s on and still together, and one at 20:58:47 is apart. Groups that
    // overlap have no pause between them.
    const Case cases[] = {
        {"right after it, 31 s on", {"2026-12-24T20:58:11Z", "2026-12-24T20:58:40Z", "2026-12-24T20:59:17Z"}, false},
        {"a pause of 66 s is twice the longest gap", {"2026-12-24T20:58:46Z", "2026-12-24T20:59:19Z"}, false},
        {"and 67 s more", {"2026-12-24T20:58:47Z", "2026-12-24T20:59:19Z"}, true},
        {"an hour later", {"2026-12-24T21:57:00Z", "2026-12-24T21:57:30Z", "2026-12-24T21:58:00Z"}, true},
        {"before it", {"2026-12-24T19:00:00Z", "2026-12-24T19:00:30Z"}, true},
        {"interleaved", {"2026-12-24T20:56:50Z", "2026-12-24T20:57:20Z", "2026-12-24T20:57:50Z"}, false},
    };
    for (const Case& one : cases) {
        EXPECT_EQ(recorded_apart(gcc, *sitting_of(dated(one.other))), one.apart) << one.what;
        EXPECT_EQ(recorded_apart(*sitting_of(dated(one.other)), gcc), one.apart) << one.what << ", either way";
    }
    // Two single runs: apart after single_runs_apart_seconds.
    const Sitting one = *sitting_of(dated({"2026-12-24T20:00:00Z"}));
    // A single run has no gap to double, so a fixed limit decides: 600 s is still together, 601 s
    // is apart.
    EXPECT_FALSE(recorded_apart(one, *sitting_of(dated({"2026-12-24T20:10:00Z"}))));
    EXPECT_TRUE(recorded_apart(one, *sitting_of(dated({"2026-12-24T20:10:01Z"}))));
    // A run without a dated machine file leaves the group's time unknown.
    std::vector<std::optional<MachineFacts>> partly = dated({"2026-12-24T20:00:00Z"});
    // Adds an empty optional. One such run is enough to leave the whole group without a sitting.
    partly.emplace_back();
    EXPECT_EQ(sitting_of(partly), std::nullopt);
    EXPECT_EQ(sitting_of(dated({"yesterday"})), std::nullopt);
}

TEST(AlternatePairs, PairsEachSidesRunsByNameAndNumber)
{
    // The side and the number are taken from the end of the name, so the stem keeps its directory.
    const auto name = alternate_name("dir/base-b-12.txt");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->stem, "dir/base");
    EXPECT_EQ(name->side, 'b');
    EXPECT_EQ(name->pair, 12u);
    // Refused are a side other than a or b, the number 0, a leading zero, a missing suffix, a
    // missing number, an empty stem, a letter after the digits, no dash before the side, and a
    // number beyond 32 bits.
    for (const char* other : {"base-c-1.txt", "base-a-0.txt", "base-a-01.txt", "base-a-1", "base-a-.txt", "-a-1.txt",
                              "base-a-1x.txt", "basea-1.txt", "base-a-99999999999.txt"}) {
        EXPECT_EQ(alternate_name(other), std::nullopt) << other;
    }
    using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
    // Each pair holds an index into the first list, then one into the second.
    EXPECT_EQ(alternate_pairs({"x-a-1.txt", "x-a-2.txt", "x-a-3.txt"}, {"x-b-1.txt", "x-b-2.txt", "x-b-3.txt"}),
              (Pairs{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(alternate_pairs({"x-b-1.txt", "x-b-2.txt"}, {"x-a-2.txt", "x-a-1.txt"}), (Pairs{{0, 1}, {1, 0}}))
        << "side b first, in any order";
    // The pairing is all or nothing: x-a-1 and x-b-1 would match here, yet the unmatched 2 and 3
    // leave the result empty.
    EXPECT_EQ(alternate_pairs({"x-a-1.txt", "x-a-2.txt"}, {"x-b-1.txt", "x-b-3.txt"}), Pairs{}) << "no partner";
    EXPECT_EQ(alternate_pairs({"x-a-1.txt", "x-a-2.txt"}, {"y-b-1.txt", "y-b-2.txt"}), Pairs{}) << "another name";
    EXPECT_EQ(alternate_pairs({"x-a-1.txt", "x-b-2.txt"}, {"x-b-1.txt", "x-a-2.txt"}), Pairs{}) << "mixed sides";
    EXPECT_EQ(alternate_pairs({"x-a-1.txt", "x-a-1.txt"}, {"x-b-1.txt", "x-b-2.txt"}), Pairs{}) << "one number twice";
    EXPECT_EQ(alternate_pairs({"x-a-1.txt"}, {"x-b-1.txt", "x-b-2.txt"}), Pairs{}) << "counts differ";
}

} // namespace
