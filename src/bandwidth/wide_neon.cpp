// The neon loops: 16-byte loads and stores of Advanced SIMD registers (ldr q, str q),
// stnp for the non-temporal ones. Every aarch64 CPU has Advanced SIMD: built with the program's own flags.
// The build compiles this unit for aarch64 alone; for any other target (a
// static check of every source, say) it is empty.
#if defined(__aarch64__)
#include <arm_neon.h>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "bandwidth/loop_shapes.h"
#include "bandwidth/loops.h"

namespace {

struct Neon {
    using Vector = uint64x2_t;
    // stnp: the one non-temporal store of aarch64, of a pair of registers.
    // Neither compiler has an intrinsic for it (clang++'s nontemporal
    // builtin splits a vector into two 8-byte halves), hence the one asm
    // statement of the loops; it stores the 32 bytes at p, and its memory
    // clobber keeps every access of the step in program order around it.
    static void stream_pair(Vector* p, Vector low, Vector high)
    {
        asm volatile("stnp %q1, %q2, [%0]" : : "r"(p), "w"(low), "w"(high) : "memory");
    }
    // dmb ish: the non-temporal stores are ordered before what follows.
    static void fence() { std::atomic_thread_fence(std::memory_order_seq_cst); }
    static Vector combine(Vector sum, Vector value) { return veorq_u64(sum, value); }
    static Vector filled(std::uint64_t word) { return vdupq_n_u64(word); }
};

} // namespace

VANTREL_WIDTH_LOOPS(Neon, neon, "Advanced SIMD")

#endif // __aarch64__
