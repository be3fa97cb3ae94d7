// Blocks of elements between two guards, for tests of the timed loops: every
// element a loop must reach, and nothing beyond. Test support only.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

inline constexpr std::uint32_t guard = 64;

// A block of `elements` elements between two guards, every byte 0xA5.
template <typename Element>
std::vector<Element> guarded_block(std::uint32_t elements)
{
    std::vector<Element> block(elements + 2 * guard);
    std::memset(block.data(), 0xA5, block.size() * sizeof(Element));
    return block;
}

// Whether both guards still hold every byte 0xA5.
template <typename Element>
bool guards_untouched(const std::vector<Element>& block)
{
    std::vector<unsigned char> pattern(guard * sizeof(Element), 0xA5);
    return std::memcmp(block.data(), pattern.data(), pattern.size()) == 0
        && std::memcmp(block.data() + block.size() - guard, pattern.data(), pattern.size()) == 0;
}
