// The memory the chosen benchmarks need, refused with the arrays they hold
// at once and the bound that the room came from.
#include <string>

#include <gtest/gtest.h>

#include "common/failures.h"
#include "common/options.h"
#include "driver/limits.h"

namespace {

// Checks memory_shortfall() against a table of benchmark letters, megabytes per array and the room
// found, expecting the exact refusal or "" where the arrays fit. room() builds the MemoryRoom; its
// limit, use and control group default to nothing because the message for available memory does
// not print them. Sweeps need one array and flows three, and the largest need counts, not the sum:
// "ie" at 32 asks for 96, not 128.
MemoryRoom room(MemoryBound bound, std::uint64_t megabytes, std::uint64_t limit = 0, std::uint64_t used = 0,
                const char* control_group = "")
{
    return {bound, megabytes, limit, used, control_group};
}

TEST(MemoryShortfall, CountsTheArraysHeldAtOnceAndNamesTheBound)
{
    // A need equal to the room fits: 3 x 1000 passes with 3000 megabytes and is refused with 2999.
    const struct {
        const char* letters;
        std::int32_t m;
        MemoryRoom room;
        std::string message;
    } cases[] = {
        {"if", 1000, room(MemoryBound::available, 1000), ""},
        {"e", 1000, room(MemoryBound::available, 3000), ""},
        {"ip", 1000, room(MemoryBound::available, 2999),
         "REALflow needs 3000 megabytes (3 x 1000), more than the 2999 megabytes the system has "
         "available"},
        {"i", 1000, room(MemoryBound::available, 999),
         "FIXsweep needs 1000 megabytes (1 x 1000), more than the 999 megabytes the system has "
         "available"},
        {"ie", 32, room(MemoryBound::control_group, 40, 64, 24, "/box/job"),
         "FIXflow needs 96 megabytes (3 x 32), more than the 40 megabytes left under the memory limit of "
         "control group /box/job (64 megabytes, 24 in use)"},
        {"f", 500, room(MemoryBound::address_space, 290, 300, 10),
         "REALsweep needs 500 megabytes (1 x 500), more than the 290 megabytes left under the "
         "address-space limit (300 megabytes, 10 already mapped)"},
        {"p", 0, room(MemoryBound::address_space, 0, 8, 9), ""}, // nothing needed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(message_of(memory_shortfall(chosen(c.letters, c.m, 4), c.room)), c.message)
            << "-" << c.letters << " -m " << c.m;
    }
}

} // namespace
