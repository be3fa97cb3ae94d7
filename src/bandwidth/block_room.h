// Whether the blocks of every thread fit in the memory this process may
// take, checked before any thread starts. Pure: the room comes from
// system/memory.
#pragma once

#include <cstdint>
#include <optional>

#include "support/failure.h"
#include "system/memory.h"

// The refusal (exit status 2, as vantrel-bandwidth refuses a block too
// large for the room) of `threads` threads holding `bytes_per_thread` each, counted in
// whole megabytes per thread, when together they need more than the room;
// none when they fit, or when nothing bounds the memory.
Outcome threads_memory_shortfall(std::uint32_t threads, std::uint64_t bytes_per_thread,
                                 const std::optional<MemoryRoom>& room);
