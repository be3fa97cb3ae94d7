// The neon loops: 16-byte loads and stores of Advanced SIMD registers (ldr q, str q).
// Every aarch64 CPU has Advanced SIMD: built with the program's own flags.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bandwidth/loop_shapes.h"
#include "bandwidth/loops.h"

namespace {

// The compiler's 16-byte vector type: one vector register, loaded and
// stored by one 16-byte instruction.
using Words = std::uint64_t __attribute__((vector_size(16)));

struct Neon {
    using Vector = Words;
    static Vector load(const volatile Vector* p) { return *p; }
    static void store(volatile Vector* p, Vector value) { *p = value; }
    static Vector combine(Vector sum, Vector value) { return sum ^ value; }
    static Vector zero() { return Vector{0, 0}; }
    static Vector filled() { return Vector{written_word, written_word}; }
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

extern "C" std::uint64_t wide_read_neon(void* /*destination*/, const void* source, std::size_t block_bytes,
                                        std::uint64_t passes)
{
    return read_passes<Neon>(source, block_bytes, passes);
}

extern "C" std::uint64_t wide_write_neon(void* destination, const void* /*source*/, std::size_t block_bytes,
                                         std::uint64_t passes)
{
    return write_passes<Neon>(destination, block_bytes, passes);
}

extern "C" std::uint64_t wide_copy_neon(void* destination, const void* source, std::size_t block_bytes,
                                        std::uint64_t passes)
{
    return copy_passes<Neon>(destination, source, block_bytes, passes);
}

WidthLoops neon_loops()
{
    return {"neon",  "Advanced SIMD", sizeof(Neon::Vector), wide_read_neon, wide_write_neon, wide_copy_neon,
            nullptr, nullptr};
}
