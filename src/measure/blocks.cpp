// The blocks of a single-core run. Pure: no machine facts, no memory.
#include "measure/blocks.h"

std::vector<std::uint64_t> doubling_blocks_kb(std::uint64_t largest_kb)
{
    std::vector<std::uint64_t> sizes;
    for (std::uint64_t block_kb = 1; block_kb <= largest_kb; block_kb *= 2) {
        sizes.push_back(block_kb);
    }
    return sizes;
}
