// The array kernels FIXflow and REALflow. Between the two clock readings of
// a timed run there is the kernel loop and nothing else.
#include "kernels/flow.h"

#include <algorithm>
#include <cstdlib>

#include "format/facts.h"
#include "format/geometry.h"
#include "format/result_lines.h"
#include "runtime/access.h"
#include "runtime/failure.h"
#include "runtime/output.h"
#include "timing/rate.h"

namespace {

constexpr std::uint32_t step_elements = 32;

// The per-element bodies. Each load is a statement of its own, so the loads
// come in the order written (the operands of + are unsequenced), and all of
// an element's loads come before its store.
// Copy, C = A: loads A, stores C; two arrays, g × copy_scale_megabytes_per_gigabyte
// megabytes moved.
template <typename Element>
inline void copy_element(volatile Element* a, volatile Element* c)
{
    store(c, load(a));
}

// Scale, B = s × C: loads C, stores B; two arrays, g ×
// copy_scale_megabytes_per_gigabyte megabytes moved.
template <typename Element, typename Scalar>
inline void scale_element(volatile Element* b, volatile Element* c, Scalar s)
{
    const Element from_c = load(c);
    store(b, static_cast<Element>(s * from_c));
}

// Add, C = A + B: loads A then B, stores C; three arrays, g ×
// add_triad_megabytes_per_gigabyte megabytes moved.
template <typename Element>
inline void add_element(volatile Element* a, volatile Element* b, volatile Element* c)
{
    const Element from_a = load(a);
    const Element from_b = load(b);
    store(c, static_cast<Element>(from_a + from_b));
}

// Triad, A = C + s × B: loads B then C, stores A; three arrays, g ×
// add_triad_megabytes_per_gigabyte megabytes moved.
template <typename Element, typename Scalar>
inline void triad_element(volatile Element* a, volatile Element* b, volatile Element* c, Scalar s)
{
    const Element from_b = load(b);
    const Element from_c = load(c);
    store(a, static_cast<Element>(from_c + s * from_b));
}

// The shape of every kernel loop: repetitions tested before each walk, the
// index bound before each 32-element step, the step straight-line code in
// which every access is the step's base in its array plus a fixed offset.
template <typename Element, typename Body>
inline void run_kernel(volatile Element* a, volatile Element* b, volatile Element* c, std::uint32_t elements,
                       std::uint32_t repetitions, Body element_body)
{
    for (std::uint32_t repetition = 0; repetition < repetitions; ++repetition) {
        for (std::uint32_t j = 0; j < elements; j += step_elements) {
            volatile Element* const a_step = a + j;
            volatile Element* const b_step = b + j;
            volatile Element* const c_step = c + j;
            unrolled<step_elements>([&](std::uint32_t k) { element_body(a_step + k, b_step + k, c_step + k); });
        }
    }
}

template <typename Element>
using kernel_passes = void (*)(volatile Element*, volatile Element*, volatile Element*, std::uint32_t, std::uint32_t);

template <typename Element>
struct Arrays {
    volatile Element* a;
    volatile Element* b;
    volatile Element* c;
    std::uint32_t elements;
};

template <typename Element>
Extended timed_kernel(kernel_passes<Element> kernel, const Arrays<Element>& arrays, std::uint32_t repetitions,
                      std::uint32_t megabytes_moved)
{
    return timed_rate(megabytes_moved, [&] { kernel(arrays.a, arrays.b, arrays.c, arrays.elements, repetitions); });
}

void print_kernel_line(Benchmark benchmark, Operation kernel, double rate)
{
    print("%s\n", result_line({benchmark, kernel, 0}, rate).c_str());
}

// Fills A, then times the four kernels and prints their lines and average.
template <typename Element>
void flow_on_arrays(Element* a, Element* b, Element* c, std::uint32_t m, std::uint32_t g, Benchmark benchmark)
{
    const std::uint32_t repetitions = flow_repetitions(g, m);
    const Arrays<Element> arrays{a, b, c, array_elements(m, sizeof(Element))};
    std::fill_n(a, arrays.elements, Element{5}); // only A is touched before timing

    // Copy and Scale touch two arrays, Add and Triad three; the figures are
    // nominal, whatever the repetitions actually moved.
    const std::uint32_t two_arrays = g * copy_scale_megabytes_per_gigabyte;
    const std::uint32_t three_arrays = g * add_triad_megabytes_per_gigabyte;
    const double copy = extended_to_double(timed_kernel<Element>(copy_passes, arrays, repetitions, two_arrays));
    print_kernel_line(benchmark, Operation::copy, copy);
    const double scale = extended_to_double(timed_kernel<Element>(scale_passes, arrays, repetitions, two_arrays));
    print_kernel_line(benchmark, Operation::scale, scale);
    const double add = extended_to_double(timed_kernel<Element>(add_passes, arrays, repetitions, three_arrays));
    print_kernel_line(benchmark, Operation::add, add);
    const Extended triad = timed_kernel<Element>(triad_passes, arrays, repetitions, three_arrays);
    print_kernel_line(benchmark, Operation::triad, extended_to_double(triad));
    print("%s\n", flow_rule_line.data());
    print_kernel_line(benchmark, Operation::average, flow_average(copy, scale, add, triad));
    print("\n");
}

template <typename Element>
void flow(std::int32_t megabytes_per_array, std::int32_t gigabytes_per_pass, Benchmark benchmark)
{
    const auto m = static_cast<std::uint32_t>(megabytes_per_array);
    const auto g = static_cast<std::uint32_t>(gigabytes_per_pass);

    auto* a = static_cast<Element*>(allocate_megabytes(m));
    auto* b = allocation_failed(a, m) ? nullptr : static_cast<Element*>(allocate_megabytes(m));
    auto* c = allocation_failed(b, m) ? nullptr : static_cast<Element*>(allocate_megabytes(m));
    if (allocation_failed(c, m)) {
        const char* missing = allocation_failed(a, m) ? "A" : allocation_failed(b, m) ? "B" : "C";
        std::free(b);
        std::free(a);
        fail("%s cannot allocate its array %s of %u megabytes", benchmark_name(benchmark), missing, m);
    }
    flow_on_arrays(a, b, c, m, g, benchmark);
    std::free(c);
    std::free(b);
    std::free(a);
}

} // namespace

const volatile double real_scalar = 3.141593;

double flow_average(double copy, double scale, double add, Extended triad)
{
    const double copy_and_scale = copy + scale;
    const Extended sum
        = extended_add(extended_add(extended_from_double(copy_and_scale), extended_from_double(add)), triad);
    return extended_to_double(extended_quarter(sum));
}

// The timed loops are functions of their own, never inlined, so that the
// program and the tests run the same machine code and it can be inspected;
// their C names (declared in the header) stay the same whatever their types.
// Integer kernels: 32-bit moves in general-purpose registers, factor 3.
[[gnu::noinline]] void fix_copy_passes(volatile std::uint32_t* a, volatile std::uint32_t* b, volatile std::uint32_t* c,
                                       std::uint32_t elements, std::uint32_t repetitions)
{
    run_kernel(a, b, c, elements, repetitions, [](auto* ai, auto*, auto* ci) { copy_element(ai, ci); });
}

[[gnu::noinline]] void fix_scale_passes(volatile std::uint32_t* a, volatile std::uint32_t* b, volatile std::uint32_t* c,
                                        std::uint32_t elements, std::uint32_t repetitions)
{
    run_kernel(a, b, c, elements, repetitions, [](auto*, auto* bi, auto* ci) { scale_element(bi, ci, 3U); });
}

[[gnu::noinline]] void fix_add_passes(volatile std::uint32_t* a, volatile std::uint32_t* b, volatile std::uint32_t* c,
                                      std::uint32_t elements, std::uint32_t repetitions)
{
    run_kernel(a, b, c, elements, repetitions, [](auto* ai, auto* bi, auto* ci) { add_element(ai, bi, ci); });
}

[[gnu::noinline]] void fix_triad_passes(volatile std::uint32_t* a, volatile std::uint32_t* b, volatile std::uint32_t* c,
                                        std::uint32_t elements, std::uint32_t repetitions)
{
    run_kernel(a, b, c, elements, repetitions, [](auto* ai, auto* bi, auto* ci) { triad_element(ai, bi, ci, 3U); });
}

// Double kernels: 8-byte loads and stores through floating-point registers,
// Copy included; Scale and Triad read the scalar once, then keep it in a
// register.
[[gnu::noinline]] void real_copy_passes(volatile double* a, volatile double* b, volatile double* c,
                                        std::uint32_t elements, std::uint32_t repetitions)
{
    run_kernel(a, b, c, elements, repetitions, [](auto* ai, auto*, auto* ci) { copy_element(ai, ci); });
}

[[gnu::noinline]] void real_scale_passes(volatile double* a, volatile double* b, volatile double* c,
                                         std::uint32_t elements, std::uint32_t repetitions)
{
    const double s = real_scalar;
    run_kernel(a, b, c, elements, repetitions, [s](auto*, auto* bi, auto* ci) { scale_element(bi, ci, s); });
}

[[gnu::noinline]] void real_add_passes(volatile double* a, volatile double* b, volatile double* c,
                                       std::uint32_t elements, std::uint32_t repetitions)
{
    run_kernel(a, b, c, elements, repetitions, [](auto* ai, auto* bi, auto* ci) { add_element(ai, bi, ci); });
}

[[gnu::noinline]] void real_triad_passes(volatile double* a, volatile double* b, volatile double* c,
                                         std::uint32_t elements, std::uint32_t repetitions)
{
    const double s = real_scalar;
    run_kernel(a, b, c, elements, repetitions, [s](auto* ai, auto* bi, auto* ci) { triad_element(ai, bi, ci, s); });
}

void fix_flow(std::int32_t megabytes_per_array, std::int32_t gigabytes_per_pass)
{
    flow<std::uint32_t>(megabytes_per_array, gigabytes_per_pass, Benchmark::fix_flow);
}

void real_flow(std::int32_t megabytes_per_array, std::int32_t gigabytes_per_pass)
{
    flow<double>(megabytes_per_array, gigabytes_per_pass, Benchmark::real_flow);
}

void fix_flow_on_arrays(std::uint32_t* a, std::uint32_t* b, std::uint32_t* c, std::uint32_t megabytes_per_array,
                        std::uint32_t gigabytes_per_pass)
{
    flow_on_arrays(a, b, c, megabytes_per_array, gigabytes_per_pass, Benchmark::fix_flow);
}

void real_flow_on_arrays(double* a, double* b, double* c, std::uint32_t megabytes_per_array,
                         std::uint32_t gigabytes_per_pass)
{
    flow_on_arrays(a, b, c, megabytes_per_array, gigabytes_per_pass, Benchmark::real_flow);
}
