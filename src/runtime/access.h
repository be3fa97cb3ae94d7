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
    [&]<std::uint32_t... index>(std::integer_sequence<std::uint32_t, index...>) {
        (access(index), ...);
    }(std::make_integer_sequence<std::uint32_t, count>{});
}
