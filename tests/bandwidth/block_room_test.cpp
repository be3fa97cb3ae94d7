// The threads' blocks checked against the room before a run: what fits,
// what does not under each bound, and counts too large to multiply.
#include <gtest/gtest.h>

#include "bandwidth/block_room.h"

namespace {

constexpr std::uint64_t megabyte = std::uint64_t{1} << 20;

MemoryRoom room_of(MemoryBound bound, std::uint64_t megabytes)
{
    MemoryRoom room;
    room.bound = bound;
    room.megabytes = megabytes;
    room.limit_megabytes = megabytes + 100;
    room.used_megabytes = 100;
    room.control_group = "/box/job";
    return room;
}

TEST(ThreadsMemory, BlocksThatFitAndBlocksThatDoNot)
{
    const MemoryRoom available = room_of(MemoryBound::available, 1000);
    EXPECT_EQ(threads_memory_shortfall(15, 64 * megabyte, std::nullopt), std::nullopt);
    EXPECT_EQ(threads_memory_shortfall(10, 100 * megabyte, available), std::nullopt);
    EXPECT_EQ(threads_memory_shortfall(0, 100 * megabyte, available), std::nullopt);

    const struct {
        std::uint32_t threads;
        std::uint64_t bytes_per_thread;
        MemoryBound bound;
        std::uint64_t room_megabytes;
        std::string message;
    } refusals[] = {
        {11, 100 * megabyte, MemoryBound::available, 1000,
         "11 threads need 1100 megabytes (11 x 100), more than the 1000 megabytes the system has available"},
        // Part of a megabyte counts as a whole one, for every thread.
        {10, 99 * megabyte + 1, MemoryBound::control_group, 999,
         "10 threads need 1000 megabytes (10 x 100), more than the 999 megabytes left under the memory limit of "
         "control group /box/job (1099 megabytes, 100 in use)"},
        {2, 600 * megabyte, MemoryBound::address_space, 1000,
         "2 threads need 1200 megabytes (2 x 600), more than the 1000 megabytes left under the address-space limit "
         "(1100 megabytes, 100 already mapped)"},
        // A product past 2^64 megabytes is said to be so, not wrapped.
        {UINT32_MAX, UINT64_MAX, MemoryBound::available, 1000,
         "4294967295 threads need more than 18446744073709551615 megabytes (4294967295 x 17592186044416), more "
         "than the 1000 megabytes the system has available"},
    };
    for (const auto& refusal : refusals) {
        const Outcome shortfall = threads_memory_shortfall(refusal.threads, refusal.bytes_per_thread,
                                                           room_of(refusal.bound, refusal.room_megabytes));
        ASSERT_TRUE(shortfall) << refusal.message;
        EXPECT_EQ(shortfall->message, refusal.message);
        EXPECT_EQ(shortfall->exit_status, usage_error_status);
    }
}

} // namespace
