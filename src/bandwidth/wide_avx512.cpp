// The avx512 loops: 64-byte loads and stores of AVX-512 registers, with vmovntdq for the non-temporal ones.
// Built with -mavx512f on this file alone; called only when the CPU has it.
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

struct Avx512 {
    using Vector = __m512i;
    static Vector load(const volatile Vector* p) { return *p; }
    static void store(volatile Vector* p, Vector value) { *p = value; }
    static void stream(Vector* p, Vector value) { _mm512_stream_si512(p, value); }
    static void fence() { _mm_sfence(); }
    static Vector combine(Vector sum, Vector value) { return _mm512_xor_si512(sum, value); }
    static Vector zero() { return _mm512_set1_epi64(0); }
    static Vector filled(std::uint64_t word) { return _mm512_set1_epi64(static_cast<long long>(word)); }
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

extern "C" std::uint64_t wide_read_avx512(void* /*destination*/, const void* source, std::size_t block_bytes,
                                          std::uint64_t passes)
{
    return read_passes<Avx512>(source, block_bytes, passes);
}

extern "C" std::uint64_t wide_write_avx512(void* destination, const void* /*source*/, std::size_t block_bytes,
                                           std::uint64_t passes)
{
    return write_passes<Avx512>(destination, block_bytes, passes);
}

extern "C" std::uint64_t wide_copy_avx512(void* destination, const void* source, std::size_t block_bytes,
                                          std::uint64_t passes)
{
    return copy_passes<Avx512>(destination, source, block_bytes, passes);
}

extern "C" std::uint64_t wide_write_nontemporal_avx512(void* destination, const void* /*source*/,
                                                       std::size_t block_bytes, std::uint64_t passes)
{
    return write_nontemporal_passes<Avx512>(destination, block_bytes, passes);
}

extern "C" std::uint64_t wide_copy_nontemporal_avx512(void* destination, const void* source, std::size_t block_bytes,
                                                      std::uint64_t passes)
{
    return copy_nontemporal_passes<Avx512>(destination, source, block_bytes, passes);
}

WidthLoops avx512_loops()
{
    return {"avx512",          "AVX-512",        sizeof(Avx512::Vector),        wide_read_avx512,
            wide_write_avx512, wide_copy_avx512, wide_write_nontemporal_avx512, wide_copy_nontemporal_avx512};
}

#endif // __x86_64__
