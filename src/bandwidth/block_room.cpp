// The check that every thread's blocks fit in the room before a run starts,
// and the message that names the bound they exceed. Pure.
#include "bandwidth/block_room.h"

#include <cinttypes>
#include <string>

#include "support/text.h"

namespace {

constexpr std::uint64_t bytes_per_megabyte = std::uint64_t{1} << 20;

std::uint64_t megabytes_rounded_up(std::uint64_t bytes)
{
    return bytes / bytes_per_megabyte + (bytes % bytes_per_megabyte != 0 ? 1 : 0);
}

} // namespace

Outcome threads_memory_shortfall(std::uint32_t threads, std::uint64_t bytes_per_thread,
                                 const std::optional<MemoryRoom>& room)
{
    if (!room) {
        return std::nullopt;
    }
    // Each thread's share in whole megabytes, the product checked so that a
    // count past 2^64 is refused, not wrapped.
    const std::uint64_t megabytes_per_thread = megabytes_rounded_up(bytes_per_thread);
    const bool too_many = megabytes_per_thread != 0 && threads > UINT64_MAX / megabytes_per_thread;
    const std::uint64_t needed_megabytes = too_many ? UINT64_MAX : threads * megabytes_per_thread;
    if (needed_megabytes <= room->megabytes) {
        return std::nullopt;
    }
    return Failure{format("%u %s %s%" PRIu64 " megabytes (%u x %" PRIu64 "), more than the %" PRIu64 " megabytes %s",
                          threads, threads == 1 ? "thread needs" : "threads need", too_many ? "more than " : "",
                          needed_megabytes, threads, megabytes_per_thread, room->megabytes,
                          room_bound_words(*room).c_str()),
                   usage_error_status};
}
