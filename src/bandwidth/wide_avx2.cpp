// The avx2 loops: 32-byte loads and stores of AVX registers, with vmovntdq for the non-temporal ones.
// Built with -mavx2 on this file alone; called only when the CPU has it.
// The build compiles this unit for x86-64 alone; for any other target (a
// static check of every source, say) it is empty.
#if defined(__x86_64__)
#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#include "bandwidth/loop_shapes.h"
#include "bandwidth/loops.h"

namespace {

struct Avx2 {
    using Vector = __m256i;
    static void stream(Vector* p, Vector value) { _mm256_stream_si256(p, value); }
    static void fence() { _mm_sfence(); }
    static Vector combine(Vector sum, Vector value) { return _mm256_xor_si256(sum, value); }
    static Vector filled(std::uint64_t word) { return _mm256_set1_epi64x(static_cast<long long>(word)); }
};

} // namespace

VANTREL_WIDTH_LOOPS(Avx2, avx2, "AVX2")

#endif // __x86_64__
