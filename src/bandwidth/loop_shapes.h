// The shape of every timed loop, written once over a Lane (the vector type
// of one width and its few operations), and the functions every loop unit
// defines from it. Included only by the loop units; nothing here reads a
// clock, allocates or prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "bandwidth/loops.h"

// Each step moves this many accesses of the lane's width, written out as
// straight-line code; a block (a multiple of 1024 bytes) holds a whole
// number of steps at every width up to 64 bytes.
inline constexpr std::size_t accesses_per_step = 8;

// A Lane provides, all inline:
//   Vector                      the access's type (sizeof is its width)
//   stream(Vector*, Vector)            one non-temporal store (where there is one)
//   stream_pair(Vector*, Vector, Vector)   or one of two adjacent vectors,
//                                      where the instruction set stores them in
//                                      pairs (aarch64 stnp); then used instead
//   fence()                            orders the non-temporal stores
//   combine(Vector, Vector)            XOR
//   filled(std::uint64_t word)         `word` in every 8-byte word
// Every Lane is declared in an unnamed namespace of its unit, so that each
// instantiation below is that unit's own, built with that unit's flags.

// A Lane for the compiler's own vector types (and a plain 8-byte word),
// whose XOR and broadcast are the language's operators: a unit declares
// its Lane as one derived from this, in its unnamed namespace.
template <typename Word>
struct OperatorLane {
    using Vector = Word;
    static Vector combine(Vector sum, Vector value) { return sum ^ value; }
    static Vector filled(std::uint64_t word) { return Vector{} + word; }
};

// One load and one store of the lane's width: every access of a loop is
// one of these or a non-temporal store.
template <typename Vector>
[[gnu::always_inline]] inline Vector wide_load(const volatile Vector* p)
{
    return *p;
}

template <typename Vector>
[[gnu::always_inline]] inline void wide_store(volatile Vector* p, Vector value)
{
    *p = value;
}

// The XOR of a vector's 8-byte words, after the last pass.
inline constexpr std::size_t word_bytes = sizeof(std::uint64_t);

template <typename Vector>
[[gnu::always_inline]] inline std::uint64_t fold_words(Vector value)
{
    std::uint64_t words[sizeof(Vector) / word_bytes];
    std::memcpy(words, &value, sizeof words);
    std::uint64_t folded = 0;
    for (const std::uint64_t word : words) {
        folded ^= word;
    }
    return folded;
}

// The word every write stores, read once before its passes from a volatile
// object: a value the compiler cannot know stays in a register, where a
// constant may be fetched anew from the program's image at every step.
inline volatile std::uint64_t written_word_source = written_word;

// Every loop reads the block's address from a volatile object at each
// pass: the compiler cannot tell one pass's block from the next, so it can
// neither drop a pass's stores as overwritten nor keep a pass's loads for
// the next (the non-temporal stores are not volatile accesses).

// Loads: each into its own accumulator, so that eight loads are in flight
// and no chain of XORs limits the rate; nothing is stored.
template <typename Lane>
[[gnu::always_inline]] inline std::uint64_t read_passes(const void* source, std::size_t block_bytes,
                                                        std::uint64_t passes)
{
    using Vector = typename Lane::Vector;
    const std::size_t steps = block_bytes / (accesses_per_step * sizeof(Vector));
    const volatile Vector* volatile block = static_cast<const volatile Vector*>(source);
    Vector sums[accesses_per_step];
    for (Vector& sum : sums) {
        sum = Lane::filled(0);
    }
    for (std::uint64_t pass = 0; pass < passes; ++pass) {
        const volatile Vector* p = block;
        for (std::size_t step = 0; step < steps; ++step, p += accesses_per_step) {
            [&]<std::size_t... k>(std::index_sequence<k...>)
            {
                ((sums[k] = Lane::combine(sums[k], wide_load(p + k))), ...);
            }
            (std::make_index_sequence<accesses_per_step>{});
        }
    }
    std::uint64_t folded = 0;
    for (const Vector& sum : sums) {
        folded ^= fold_words(sum);
    }
    return folded;
}

// Stores of one value held in a register: one store per access, nothing
// loaded.
template <typename Lane>
[[gnu::always_inline]] inline std::uint64_t write_passes(void* destination, std::size_t block_bytes,
                                                         std::uint64_t passes)
{
    using Vector = typename Lane::Vector;
    const std::size_t steps = block_bytes / (accesses_per_step * sizeof(Vector));
    volatile Vector* volatile block = static_cast<volatile Vector*>(destination);
    const Vector value = Lane::filled(written_word_source);
    for (std::uint64_t pass = 0; pass < passes; ++pass) {
        volatile Vector* p = block;
        for (std::size_t step = 0; step < steps; ++step, p += accesses_per_step) {
            [&]<std::size_t... k>(std::index_sequence<k...>)
            {
                (wide_store(p + k, value), ...);
            }
            (std::make_index_sequence<accesses_per_step>{});
        }
    }
    return 0;
}

// Each access loaded and stored at once to the same offset of the other
// block: load, store, load, store.
template <typename Lane>
[[gnu::always_inline]] inline std::uint64_t copy_passes(void* destination, const void* source, std::size_t block_bytes,
                                                        std::uint64_t passes)
{
    using Vector = typename Lane::Vector;
    const std::size_t steps = block_bytes / (accesses_per_step * sizeof(Vector));
    const volatile Vector* volatile from_block = static_cast<const volatile Vector*>(source);
    volatile Vector* volatile to_block = static_cast<volatile Vector*>(destination);
    for (std::uint64_t pass = 0; pass < passes; ++pass) {
        const volatile Vector* from = from_block;
        volatile Vector* to = to_block;
        for (std::size_t step = 0; step < steps; ++step, from += accesses_per_step, to += accesses_per_step) {
            [&]<std::size_t... k>(std::index_sequence<k...>)
            {
                (wide_store(to + k, wide_load(from + k)), ...);
            }
            (std::make_index_sequence<accesses_per_step>{});
        }
    }
    return 0;
}

// The non-temporal stores are no volatile accesses, and clang++ would
// unroll their steps by two and finish with a step outside the loop; one
// step a turn keeps every store inside the loop the proof reads.
#if defined(__clang__)
#define VANTREL_ONE_STEP_A_TURN _Pragma("clang loop unroll(disable)")
#else
#define VANTREL_ONE_STEP_A_TURN
#endif

// Whether the lane's non-temporal stores take two vectors at once.
template <typename Lane>
inline constexpr bool stores_in_pairs = requires(typename Lane::Vector* p, typename Lane::Vector v)
{
    Lane::stream_pair(p, v, v);
};

// Non-temporal stores bypass the caches; the fence after the last pass
// waits for them to be ordered, and its cost is part of the run.
template <typename Lane>
[[gnu::always_inline]] inline std::uint64_t write_nontemporal_passes(void* destination, std::size_t block_bytes,
                                                                     std::uint64_t passes)
{
    using Vector = typename Lane::Vector;
    const std::size_t steps = block_bytes / (accesses_per_step * sizeof(Vector));
    Vector* volatile block = static_cast<Vector*>(destination);
    const Vector value = Lane::filled(written_word_source);
    for (std::uint64_t pass = 0; pass < passes; ++pass) {
        Vector* p = block;
        VANTREL_ONE_STEP_A_TURN
        for (std::size_t step = 0; step < steps; ++step, p += accesses_per_step) {
            if constexpr (stores_in_pairs<Lane>) {
                [&]<std::size_t... k>(std::index_sequence<k...>)
                {
                    (Lane::stream_pair(p + 2 * k, value, value), ...);
                }
                (std::make_index_sequence<accesses_per_step / 2>{});
            } else {
                [&]<std::size_t... k>(std::index_sequence<k...>)
                {
                    (Lane::stream(p + k, value), ...);
                }
                (std::make_index_sequence<accesses_per_step>{});
            }
        }
    }
    Lane::fence();
    return 0;
}

template <typename Lane>
[[gnu::always_inline]] inline std::uint64_t copy_nontemporal_passes(void* destination, const void* source,
                                                                    std::size_t block_bytes, std::uint64_t passes)
{
    using Vector = typename Lane::Vector;
    const std::size_t steps = block_bytes / (accesses_per_step * sizeof(Vector));
    const volatile Vector* volatile from_block = static_cast<const volatile Vector*>(source);
    Vector* volatile to_block = static_cast<Vector*>(destination);
    for (std::uint64_t pass = 0; pass < passes; ++pass) {
        const volatile Vector* from = from_block;
        Vector* to = to_block;
        VANTREL_ONE_STEP_A_TURN
        for (std::size_t step = 0; step < steps; ++step, from += accesses_per_step, to += accesses_per_step) {
            if constexpr (stores_in_pairs<Lane>) {
                // Two loads, in order, then the store of the pair.
                const auto pair = [from, to](std::size_t first) {
                    const Vector low = wide_load(from + first);
                    const Vector high = wide_load(from + first + 1);
                    Lane::stream_pair(to + first, low, high);
                };
                [&]<std::size_t... k>(std::index_sequence<k...>)
                {
                    (pair(2 * k), ...);
                }
                (std::make_index_sequence<accesses_per_step / 2>{});
            } else {
                [&]<std::size_t... k>(std::index_sequence<k...>)
                {
                    (Lane::stream(to + k, wide_load(from + k)), ...);
                }
                (std::make_index_sequence<accesses_per_step>{});
            }
        }
    }
    Lane::fence();
    return 0;
}

// The functions of one width, named as the proof reads them
// (wide_<operation>_<width>), each one of the loops above for the unit's
// Lane and nothing else, and the width's table for loops.h:
// VANTREL_WIDTH_LOOPS(Lane, width, "instructions") with the non-temporal
// loops, VANTREL_WIDTH_LOOPS_ORDINARY for an instruction set without them.
#define VANTREL_ORDINARY_LOOP_FUNCTIONS(Lane, width)                                                                   \
    extern "C" std::uint64_t wide_read_##width(void* /*destination*/, const void* source, std::size_t block_bytes,     \
                                               std::uint64_t passes)                                                   \
    {                                                                                                                  \
        return read_passes<Lane>(source, block_bytes, passes);                                                         \
    }                                                                                                                  \
    extern "C" std::uint64_t wide_write_##width(void* destination, const void* /*source*/, std::size_t block_bytes,    \
                                                std::uint64_t passes)                                                  \
    {                                                                                                                  \
        return write_passes<Lane>(destination, block_bytes, passes);                                                   \
    }                                                                                                                  \
    extern "C" std::uint64_t wide_copy_##width(void* destination, const void* source, std::size_t block_bytes,         \
                                               std::uint64_t passes)                                                   \
    {                                                                                                                  \
        return copy_passes<Lane>(destination, source, block_bytes, passes);                                            \
    }

#define VANTREL_WIDTH_LOOPS(Lane, width, instructions)                                                                 \
    VANTREL_ORDINARY_LOOP_FUNCTIONS(Lane, width)                                                                       \
    extern "C" std::uint64_t wide_write_nontemporal_##width(void* destination, const void* /*source*/,                 \
                                                            std::size_t block_bytes, std::uint64_t passes)             \
    {                                                                                                                  \
        return write_nontemporal_passes<Lane>(destination, block_bytes, passes);                                       \
    }                                                                                                                  \
    extern "C" std::uint64_t wide_copy_nontemporal_##width(void* destination, const void* source,                      \
                                                           std::size_t block_bytes, std::uint64_t passes)              \
    {                                                                                                                  \
        return copy_nontemporal_passes<Lane>(destination, source, block_bytes, passes);                                \
    }                                                                                                                  \
    WidthLoops width##_loops()                                                                                         \
    {                                                                                                                  \
        return {#width,                                                                                                \
                instructions,                                                                                          \
                sizeof(Lane::Vector),                                                                                  \
                wide_read_##width,                                                                                     \
                wide_write_##width,                                                                                    \
                wide_copy_##width,                                                                                     \
                wide_write_nontemporal_##width,                                                                        \
                wide_copy_nontemporal_##width};                                                                        \
    }

#define VANTREL_WIDTH_LOOPS_ORDINARY(Lane, width, instructions)                                                        \
    VANTREL_ORDINARY_LOOP_FUNCTIONS(Lane, width)                                                                       \
    WidthLoops width##_loops()                                                                                         \
    {                                                                                                                  \
        return {#width,  instructions, sizeof(Lane::Vector), wide_read_##width, wide_write_##width, wide_copy_##width, \
                nullptr, nullptr};                                                                                     \
    }
