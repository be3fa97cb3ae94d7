// The timed loops of vantrel-bandwidth as the rest of the program sees them:
// one set of loops per access width. Declarations only; never a loop here.
#pragma once

#include <cstddef>
#include <cstdint>

// One timed run of one operation at one width: `passes` passes over a
// block of `block_bytes` (a multiple of 1024). A read loads every byte of
// `source` and gives back the XOR of all it loaded (for a sink, after the
// clock stops); a write stores every byte of `destination`; a copy loads
// every byte of `source` and stores it to the same place in `destination`.
// Writes and copies give back 0. This is the whole timed region: a thread
// runner times one call of one of these on its own block.
using BandwidthLoop
    = std::uint64_t (*)(void* destination, const void* source, std::size_t block_bytes, std::uint64_t passes);

// What every write loop stores in every 8-byte word of its block.
inline constexpr std::uint64_t written_word = 0x5a5a'0f0f'a5a5'f0f0;

// The loops of one width. The non-temporal ones are null where the
// instruction set has no non-temporal store of that width.
struct WidthLoops {
    const char* name; // as --width takes it: "avx512", "sse2", "scalar"
    const char* instructions; // the instruction set, as the output names it
    std::uint32_t access_bytes; // the width of every load and store
    BandwidthLoop read;
    BandwidthLoop write;
    BandwidthLoop copy;
    BandwidthLoop write_nontemporal;
    BandwidthLoop copy_nontemporal;
};

// The loops of each width built into this program; which of them the CPU
// can run is widths.h's business. Each lives in a unit of its own, built
// for that instruction set alone.
WidthLoops scalar_loops();
#if defined(__x86_64__)
WidthLoops sse2_loops();
WidthLoops avx2_loops();
WidthLoops avx512_loops();
#elif defined(__aarch64__)
WidthLoops neon_loops();
#elif defined(__powerpc64__)
WidthLoops vsx_loops();
#elif defined(__s390x__)
WidthLoops zvector_loops();
#endif
