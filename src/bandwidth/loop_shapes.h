// The shape of every timed loop, written once over a Lane (the vector type
// of one width and its few operations). Included only by the loop units;
// nothing here reads a clock, allocates or prints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "bandwidth/loops.h"

// Each step moves this many accesses of the lane's width, written out as
// straight-line code; a block (a multiple of 1024 bytes) holds a whole
// number of steps at every width up to 64 bytes.
inline constexpr std::size_t accesses_per_step = 8;

// A Lane provides, all inline:
//   Vector                      the access's type (sizeof is its width)
//   load(const volatile Vector*)       one load of that width
//   store(volatile Vector*, Vector)    one store of that width
//   stream(Vector*, Vector)            one non-temporal store (where there is one)
//   stream_pair(Vector*, Vector, Vector)   or one of two adjacent vectors,
//                                      where the instruction set stores them in
//                                      pairs (aarch64 stnp); then used instead
//   fence()                            orders the non-temporal stores
//   combine(Vector, Vector)            XOR
//   zero()                             all zero bits
//   filled(std::uint64_t word)         `word` in every 8-byte word
//   fold(Vector)                       the XOR of its 8-byte words
// Every Lane is declared in an unnamed namespace of its unit, so that each
// instantiation below is that unit's own, built with that unit's flags.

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
        sum = Lane::zero();
    }
    for (std::uint64_t pass = 0; pass < passes; ++pass) {
        const volatile Vector* p = block;
        for (std::size_t step = 0; step < steps; ++step, p += accesses_per_step) {
            [&]<std::size_t... k>(std::index_sequence<k...>)
            {
                ((sums[k] = Lane::combine(sums[k], Lane::load(p + k))), ...);
            }
            (std::make_index_sequence<accesses_per_step>{});
        }
    }
    std::uint64_t folded = 0;
    for (const Vector& sum : sums) {
        folded ^= Lane::fold(sum);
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
                (Lane::store(p + k, value), ...);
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
                (Lane::store(to + k, Lane::load(from + k)), ...);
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
                    const Vector low = Lane::load(from + first);
                    const Vector high = Lane::load(from + first + 1);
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
                    (Lane::stream(to + k, Lane::load(from + k)), ...);
                }
                (std::make_index_sequence<accesses_per_step>{});
            }
        }
    }
    Lane::fence();
    return 0;
}
