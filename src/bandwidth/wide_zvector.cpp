// The zvector loops: 16-byte loads and stores of vector-facility registers (vl, vst).
// Built with -march=z13 on this file alone; called only when the CPU has the vector facility.
// The build compiles this unit for s390x alone; for any other target (a
// static check of every source, say) it is empty.
#if defined(__s390x__)
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bandwidth/loop_shapes.h"
#include "bandwidth/loops.h"

namespace {

// The compiler's 16-byte vector type: one vector register, loaded and
// stored by one 16-byte instruction.
using Words = std::uint64_t __attribute__((vector_size(16)));

struct Zvector {
    using Vector = Words;
    static Vector load(const volatile Vector* p) { return *p; }
    static void store(volatile Vector* p, Vector value) { *p = value; }
    static Vector combine(Vector sum, Vector value) { return sum ^ value; }
    static Vector zero() { return Vector{0, 0}; }
    static Vector filled(std::uint64_t word) { return Vector{word, word}; }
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

extern "C" std::uint64_t wide_read_zvector(void* /*destination*/, const void* source, std::size_t block_bytes,
                                           std::uint64_t passes)
{
    return read_passes<Zvector>(source, block_bytes, passes);
}

extern "C" std::uint64_t wide_write_zvector(void* destination, const void* /*source*/, std::size_t block_bytes,
                                            std::uint64_t passes)
{
    return write_passes<Zvector>(destination, block_bytes, passes);
}

extern "C" std::uint64_t wide_copy_zvector(void* destination, const void* source, std::size_t block_bytes,
                                           std::uint64_t passes)
{
    return copy_passes<Zvector>(destination, source, block_bytes, passes);
}

WidthLoops zvector_loops()
{
    return {"zvector",
            "vector facility",
            sizeof(Zvector::Vector),
            wide_read_zvector,
            wide_write_zvector,
            wide_copy_zvector,
            nullptr,
            nullptr};
}

#endif // __s390x__
