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

struct Scalar : OperatorLane<std::uint64_t> {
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
};

} // namespace

#if defined(__x86_64__)
VANTREL_WIDTH_LOOPS(Scalar, scalar, "64-bit general-purpose registers")
#else
VANTREL_WIDTH_LOOPS_ORDINARY(Scalar, scalar, "64-bit general-purpose registers")
#endif
