// The block sweeps FIXsweep and REALsweep. Between the two clock readings of
// a timed run there is the step loop and nothing else.
#include "sweep/sweep.h"

#include <cstdlib>

#include "format/facts.h"
#include "format/geometry.h"
#include "format/result_lines.h"
#include "runtime/access.h"
#include "runtime/failure.h"
#include "runtime/output.h"
#include "timing/rate.h"

namespace {

constexpr std::uint32_t step_elements = 64;

// 64 stores of the immediate 32-bit 0 at byte offsets 0, 4, ... 252.
inline void write_zero_step(volatile std::uint32_t* step)
{
    unrolled<64>([&](std::uint32_t k) { store(step + k, std::uint32_t{0}); });
}

// 64 doubles of +0.0, each as two 4-byte stores of zero, the lower address
// first: 128 stores at byte offsets 0, 4, ... 508, as wide as the integer
// sweep's, and no floating-point instruction. The block is malloc'd memory
// read back as doubles; the file is built without strict aliasing for that.
inline void write_zero_step(volatile double* step)
{
    auto* words = reinterpret_cast<volatile std::uint32_t*>(step);
    unrolled<128>([&](std::uint32_t k) { store(words + k, std::uint32_t{0}); });
}

// 64 loads of 4 bytes at byte offsets 0, 4, ... 252 into one variable, each
// replacing the one before; the values are made for their traffic alone.
inline void read_step(volatile std::uint32_t* step)
{
    std::uint32_t value = 0;
    unrolled<64>([&](std::uint32_t k) { value = load(step + k); });
    (void)value;
}

// 64 loads of 8 bytes into a floating-point register at byte offsets 0, 8,
// ... 504, each value dropped before the next load.
inline void read_step(volatile double* step)
{
    double value = 0;
    unrolled<64>([&](std::uint32_t k) { value = load(step + k); });
    (void)value;
}

// The shape of every timed loop of the sweeps: repetitions tested before
// each walk, the end of the block before each step and never inside one.
// The walk moves a pointer, which every access of a step takes as its base:
// computing each step's address from an index costs a few percent at the
// rates of the first cache level.
template <typename Element, typename Step>
inline void run_passes(volatile Element* block, std::uint32_t elements, std::uint32_t repetitions, Step step)
{
    volatile Element* const end = block + elements;
    for (std::uint32_t repetition = 0; repetition < repetitions; ++repetition) {
        for (volatile Element* at = block; at < end; at += step_elements) {
            step(at);
        }
    }
}

template <typename Element>
using passes = void (*)(volatile Element*, std::uint32_t, std::uint32_t);

// One sweep: for b = 1, 2, 4, ... Kb up to the working block, the label,
// then one timed run of `timed_loop`, then its rate.
template <typename Element>
void sweep_block_sizes(volatile Element* block, std::uint32_t megabytes_per_array, std::uint32_t gigabytes_per_pass,
                       RowKey row, passes<Element> timed_loop)
{
    const std::uint32_t megabytes_moved = gigabytes_per_pass * sweep_megabytes_per_gigabyte;
    for (const std::uint64_t size_kb : sweep_block_sizes_kb(megabytes_per_array)) {
        const auto block_kb = static_cast<std::uint32_t>(size_kb); // m megabytes at most, within 32 bits
        row.block_kb = block_kb;
        print("%s", result_label(row).c_str());
        const std::uint32_t repetitions = sweep_repetitions(gigabytes_per_pass, block_kb);
        const std::uint32_t elements = block_elements(block_kb, sizeof(Element));
        const Extended rate = timed_rate(megabytes_moved, [&] { timed_loop(block, elements, repetitions); });
        print("%s\n", rate_ending(extended_to_double(rate)).c_str());
    }
}

template <typename Element>
void sweep(std::int32_t megabytes_per_array, std::int32_t gigabytes_per_pass, Benchmark benchmark)
{
    const auto m = static_cast<std::uint32_t>(megabytes_per_array);
    const auto g = static_cast<std::uint32_t>(gigabytes_per_pass);
    auto* block = static_cast<Element*>(allocate_megabytes(m));
    if (allocation_failed(block, m)) {
        fail("%s cannot allocate its working block of %u megabytes", benchmark_name(benchmark), m);
    }
    sweep_block_sizes<Element>(block, m, g, {benchmark, Operation::writing, 0}, write_passes);
    sweep_block_sizes<Element>(block, m, g, {benchmark, Operation::reading, 0}, read_passes);
    std::free(block);
}

} // namespace

// The timed loops are functions of their own, never inlined, so that the
// program and the tests run the same machine code and it can be inspected;
// their C names (declared in the header) stay the same whatever their types.
[[gnu::noinline]] void fix_write_passes(volatile std::uint32_t* block, std::uint32_t elements,
                                        std::uint32_t repetitions)
{
    run_passes(block, elements, repetitions, [](volatile std::uint32_t* step) { write_zero_step(step); });
}

[[gnu::noinline]] void fix_read_passes(volatile std::uint32_t* block, std::uint32_t elements, std::uint32_t repetitions)
{
    run_passes(block, elements, repetitions, [](volatile std::uint32_t* step) { read_step(step); });
}

[[gnu::noinline]] void real_write_passes(volatile double* block, std::uint32_t elements, std::uint32_t repetitions)
{
    run_passes(block, elements, repetitions, [](volatile double* step) { write_zero_step(step); });
}

[[gnu::noinline]] void real_read_passes(volatile double* block, std::uint32_t elements, std::uint32_t repetitions)
{
    run_passes(block, elements, repetitions, [](volatile double* step) { read_step(step); });
}

void fix_sweep(std::int32_t megabytes_per_array, std::int32_t gigabytes_per_pass)
{
    sweep<std::uint32_t>(megabytes_per_array, gigabytes_per_pass, Benchmark::fix_sweep);
}

void real_sweep(std::int32_t megabytes_per_array, std::int32_t gigabytes_per_pass)
{
    sweep<double>(megabytes_per_array, gigabytes_per_pass, Benchmark::real_sweep);
}
