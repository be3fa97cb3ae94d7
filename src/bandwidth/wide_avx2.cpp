// The avx2 loops: 32-byte loads and stores of AVX registers, with vmovntdq for the non-temporal ones.
// Built with -mavx2 on this file alone; called only when the CPU has it.
// The build compiles this unit for x86-64 alone; for any other target (a
// static check of every source, say) it is empty.
#if defined(__x86_64__)
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "bandwidth/loop_shapes.h"
#include "bandwidth/loops.h"

namespace {

struct Avx2 {
    using Vector = __m256i;
    static Vector load(const volatile Vector* p) { return *p; }
    static void store(volatile Vector* p, Vector value) { *p = value; }
    static void stream(Vector* p, Vector value) { _mm256_stream_si256(p, value); }
    static void fence() { _mm_sfence(); }
    static Vector combine(Vector sum, Vector value) { return _mm256_xor_si256(sum, value); }
    static Vector zero() { return _mm256_set1_epi64x(0); }
    static Vector filled(std::uint64_t word) { return _mm256_set1_epi64x(static_cast<long long>(word)); }
    static std::uint64_t fold(Vector value)
    {
        std::uint64_t words[sizeof(Vector) / sizeof(std::uint64_t)];
        std::memcpy(words, &value, sizeof words);
        std::uint64_t folded = 0;
        for (const std::uint64_t word : words) {
            folded ^= word;
        }
        return folded;
    }
};

} // namespace

extern "C" std::uint64_t wide_read_avx2(void* /*destination*/, const void* source, std::size_t block_bytes,
                                        std::uint64_t passes)
{
    return read_passes<Avx2>(source, block_bytes, passes);
}

extern "C" std::uint64_t wide_write_avx2(void* destination, const void* /*source*/, std::size_t block_bytes,
                                         std::uint64_t passes)
{
    return write_passes<Avx2>(destination, block_bytes, passes);
}

extern "C" std::uint64_t wide_copy_avx2(void* destination, const void* source, std::size_t block_bytes,
                                        std::uint64_t passes)
{
    return copy_passes<Avx2>(destination, source, block_bytes, passes);
}

extern "C" std::uint64_t wide_write_nontemporal_avx2(void* destination, const void* /*source*/, std::size_t block_bytes,
                                                     std::uint64_t passes)
{
    return write_nontemporal_passes<Avx2>(destination, block_bytes, passes);
}

extern "C" std::uint64_t wide_copy_nontemporal_avx2(void* destination, const void* source, std::size_t block_bytes,
                                                    std::uint64_t passes)
{
    return copy_nontemporal_passes<Avx2>(destination, source, block_bytes, passes);
}

WidthLoops avx2_loops()
{
    return {"avx2",          "AVX2",         sizeof(Avx2::Vector),        wide_read_avx2,
            wide_write_avx2, wide_copy_avx2, wide_write_nontemporal_avx2, wide_copy_nontemporal_avx2};
}

#endif // __x86_64__
