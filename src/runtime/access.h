// The one way a timed loop touches memory: a load or a store through a
// pointer to volatile, so that every access reaches memory as written.
#pragma once

#include <cstdint>
#include <utility>

// A volatile access is never removed, merged with its neighbours, widened,
// vectorised or turned into a library fill or copy; the compiler keeps each
// one, in program order, with the width of its type.
template <typename Element>
inline Element load(const volatile Element* element)
{
    return *element;
}

// A double is loaded into a floating-point register: an 8-byte
// floating-point load, which a store of it then writes from that register.
// Compilers for x86-64, aarch64 and riscv64 choose one by themselves. For
// s390x, g++ reads a double it drops or only copies into a general register
// (lg, stg), and clang++ for ppc64le copies doubles through one (ld, std).
// There an empty asm statement whose operand must be a floating-point
// register ("f") holds the value in one: it emits no instruction, and being
// volatile it stays when the value is dropped.
#if defined(__powerpc64__) || defined(__s390x__)
inline double load(const volatile double* element)
{
    double value = *element;
    asm volatile("" : "+f"(value));
    return value;
}
#endif

template <typename Element>
inline void store(volatile Element* element, Element value)
{
    *element = value;
}

// Calls access(0), access(1), ... access(count - 1) as straight-line code,
// in ascending order; the indices are constants, so each access gets a
// fixed offset from the step's first element.
template <std::uint32_t count, typename Access>
inline void unrolled(Access access)
{
    [&]<std::uint32_t... index>(std::integer_sequence<std::uint32_t, index...>)
    {
        (access(index), ...);
    }
    (std::make_integer_sequence<std::uint32_t, count>{});
}
