// The sse2 loops: 16-byte loads and stores of SSE2 registers, with movntdq for the non-temporal ones.
// Built with the program's own flags: every x86-64 CPU has SSE2.
// The build compiles this unit for x86-64 alone; for any other target (a
// static check of every source, say) it is empty.
#if defined(__x86_64__)
#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#include "bandwidth/loop_shapes.h"
#include "bandwidth/loops.h"

namespace {

struct Sse2 {
    using Vector = __m128i;
    static void stream(Vector* p, Vector value) { _mm_stream_si128(p, value); }
    static void fence() { _mm_sfence(); }
    static Vector combine(Vector sum, Vector value) { return _mm_xor_si128(sum, value); }
    static Vector filled(std::uint64_t word) { return _mm_set1_epi64x(static_cast<long long>(word)); }
};

} // namespace

VANTREL_WIDTH_LOOPS(Sse2, sse2, "SSE2")

#endif // __x86_64__
