// The short reference taken just before and just after each run: one core's
// reads inside the L1d and in main memory with vantrel-bandwidth, on the
// run's CPU, outside every timed run of the run itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/machine_file.h"
#include "support/result.h"

// A few rounds of each block: with vantrel-bandwidth's shortest timed run
// of 10 ms, one reference takes about a quarter of a second on a machine
// with a 32 Mb l3, most of it touching the memory block.
inline constexpr std::uint32_t reference_rounds = 3;
inline constexpr double reference_seconds = 0.3;
inline constexpr double references_per_run = 2; // before and after
// Inside the L1d: half of it, so that the stack and the loop's own lines
// never push the block out; this when the machine does not say its L1d.
inline constexpr std::uint64_t assumed_l1d_kb = 32;

// The two blocks, from the caches of the run's CPU: half the L1d, and the
// block the sweeps and the bandwidth program take for main memory (4 times
// the last-level cache).
struct ReferenceBlocks {
    std::uint64_t l1d_kb = 0;
    std::uint64_t memory_kb = 0;
};
ReferenceBlocks reference_blocks(const std::vector<Cache>& caches);

// vantrel-bandwidth's words for the reference.
std::vector<std::string> reference_words(const ReferenceBlocks& blocks);

// The read rates of the two blocks in vantrel-bandwidth's output; nothing
// when either line is missing or its rate is not finite and above zero.
std::optional<ReferenceReads> reference_reads(std::string_view output, const ReferenceBlocks& blocks);

// One reference taken: its reads, or why there are none; `interruption`
// the signal that asked the recording to stop while it ran, then passed
// on to vantrel-bandwidth.
struct ReferenceTaking {
    std::optional<ReferenceReads> reads;
    std::string why_none;
    int interruption = 0;
};

// Runs vantrel-bandwidth at `path` with the reference's words pinned to
// `cpu`, its output held in memory. Pure words are above; this runs.
ReferenceTaking take_reference(const std::string& path, const ReferenceBlocks& blocks, std::uint32_t cpu,
                               int signal_fd);
