// The 8-byte loops: one general-purpose register per access, the width every
// 64-bit target has, and the narrowest --width. Built with the program's
// own flags; nothing but the loops of loop_shapes.h and their table here.
#include <cstddef>
#include <cstdint>

#include "bandwidth/loop_shapes.h"
#include "bandwidth/loops.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

struct Scalar {
    using Vector = std::uint64_t;
    static Vector load(const volatile Vector* p) { return *p; }
    static void store(volatile Vector* p, Vector value) { *p = value; }
#if defined(__x86_64__)
    // movnti: the non-temporal store of a general-purpose register.
    static void stream(Vector* p, Vector value)
    {
        _mm_stream_si64(reinterpret_cast<long long*>(p), static_cast<long long>(value));
    }
    static void fence()
    {
        _mm_sfence();
    }
#endif
    static Vector combine(Vector sum, Vector value)
    {
        return sum ^ value;
    }
    static Vector zero()
    {
        return 0;
    }
    static Vector filled(std::uint64_t word)
    {
        return word;
    }
    static std::uint64_t fold(Vector value)
    {
        return value;
    }
};

} // namespace

extern "C" std::uint64_t wide_read_scalar(void* /*destination*/, const void* source, std::size_t block_bytes,
                                          std::uint64_t passes)
{
    return read_passes<Scalar>(source, block_bytes, passes);
}

extern "C" std::uint64_t wide_write_scalar(void* destination, const void* /*source*/, std::size_t block_bytes,
                                           std::uint64_t passes)
{
    return write_passes<Scalar>(destination, block_bytes, passes);
}

extern "C" std::uint64_t wide_copy_scalar(void* destination, const void* source, std::size_t block_bytes,
                                          std::uint64_t passes)
{
    return copy_passes<Scalar>(destination, source, block_bytes, passes);
}
#if defined(__x86_64__)

extern "C" std::uint64_t wide_write_nontemporal_scalar(void* destination, const void* /*source*/,
                                                       std::size_t block_bytes, std::uint64_t passes)
{
    return write_nontemporal_passes<Scalar>(destination, block_bytes, passes);
}

extern "C" std::uint64_t wide_copy_nontemporal_scalar(void* destination, const void* source, std::size_t block_bytes,
                                                      std::uint64_t passes)
{
    return copy_nontemporal_passes<Scalar>(destination, source, block_bytes, passes);
}
#endif

WidthLoops scalar_loops()
{
#if defined(__x86_64__)
    return {"scalar",
            "64-bit general-purpose registers",
            sizeof(Scalar::Vector),
            wide_read_scalar,
            wide_write_scalar,
            wide_copy_scalar,
            wide_write_nontemporal_scalar,
            wide_copy_nontemporal_scalar};
#else
    return {"scalar",
            "64-bit general-purpose registers",
            sizeof(Scalar::Vector),
            wide_read_scalar,
            wide_write_scalar,
            wide_copy_scalar,
            nullptr,
            nullptr};
#endif
}
