// The vsx loops: 16-byte loads and stores of VSX registers.
// Every ppc64le CPU has VSX: built with the program's own flags, called when the CPU says so.
// The build compiles this unit for ppc64le alone; for any other target (a
// static check of every source, say) it is empty.
#if defined(__powerpc64__)
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bandwidth/loop_shapes.h"
#include "bandwidth/loops.h"

namespace {

// The compiler's 16-byte vector type: one vector register, loaded and
// stored by one 16-byte instruction.
using Words = std::uint64_t __attribute__((vector_size(16)));

struct Vsx {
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

extern "C" std::uint64_t wide_read_vsx(void* /*destination*/, const void* source, std::size_t block_bytes,
                                       std::uint64_t passes)
{
    return read_passes<Vsx>(source, block_bytes, passes);
}

extern "C" std::uint64_t wide_write_vsx(void* destination, const void* /*source*/, std::size_t block_bytes,
                                        std::uint64_t passes)
{
    return write_passes<Vsx>(destination, block_bytes, passes);
}

extern "C" std::uint64_t wide_copy_vsx(void* destination, const void* source, std::size_t block_bytes,
                                       std::uint64_t passes)
{
    return copy_passes<Vsx>(destination, source, block_bytes, passes);
}

WidthLoops vsx_loops()
{
    return {"vsx", "VSX", sizeof(Vsx::Vector), wide_read_vsx, wide_write_vsx, wide_copy_vsx, nullptr, nullptr};
}

#endif // __powerpc64__
