// The order a chase visits a block's cache lines in: one cycle through every
// line, random, or page by page. Pure: it builds and links, and times nothing.
#pragma once

#include <cstdint>
#include <vector>

// The random numbers of an order: splitmix64, the same sequence from the
// same seed on every machine, so that a printed seed repeats a run exactly.
struct OrderRandom {
    std::uint64_t state = 0;
};
std::uint64_t next_random(OrderRandom& random);

// A number from 0 to bound - 1, each equally likely: draws below 2^64 mod
// bound are drawn again, so that no remainder is favoured.
std::uint64_t random_below(OrderRandom& random, std::uint64_t bound);

// How the lines of a block follow one another: in one random cycle, or every
// line of one page (in random order) before the next page, the pages in
// random order, so that a page's translation is used a page's lines in turn.
enum class LineOrder { random, page_ordered };

// The indices of a block's `lines` lines in the order the chase visits them;
// each line appears exactly once. `lines_per_page` matters to the page order
// only; a block smaller than a page is one page.
std::vector<std::uint32_t> line_order(LineOrder order, std::uint32_t lines, std::uint32_t lines_per_page,
                                      std::uint64_t seed);

// Writes into the first word of each visited line the address of the next
// one, the last pointing back to the first: a cycle of order.size() loads.
// `block` holds order.size() lines of `line_bytes` bytes.
void link_lines(void* block, const std::vector<std::uint32_t>& order, std::uint32_t line_bytes);
