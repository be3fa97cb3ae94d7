// The avx512 loops: 64-byte loads and stores of AVX-512 registers, with vmovntdq for the non-temporal ones.
// Built with -mavx512f on this file alone; called only when the CPU has it.
// The build compiles this unit for x86-64 alone; for any other target (a
// static check of every source, say) it is empty.
#if defined(__x86_64__)
#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#include "bandwidth/loop_shapes.h"
#include "bandwidth/loops.h"

namespace {

struct Avx512 {
    using Vector = __m512i;
    static void stream(Vector* p, Vector value) { _mm512_stream_si512(p, value); }
    static void fence() { _mm_sfence(); }
    static Vector combine(Vector sum, Vector value) { return _mm512_xor_si512(sum, value); }
    static Vector filled(std::uint64_t word) { return _mm512_set1_epi64(static_cast<long long>(word)); }
};

} // namespace

VANTREL_WIDTH_LOOPS(Avx512, avx512, "AVX-512")

#endif // __x86_64__
