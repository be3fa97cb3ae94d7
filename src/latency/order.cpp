// The order a chase visits a block's cache lines in. Pure: it builds and
// links, and times nothing.
#include "latency/order.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>

namespace {

// Fisher-Yates from the last element down, each swap partner drawn from
// the elements not yet placed.
void shuffle(std::uint32_t* first, std::uint32_t count, OrderRandom& random)
{
    for (std::uint32_t left = count; left > 1; --left) {
        const auto partner = static_cast<std::uint32_t>(random_below(random, left));
        std::swap(first[left - 1], first[partner]);
    }
}

} // namespace

std::uint64_t next_random(OrderRandom& random)
{
    random.state += 0x9e3779b97f4a7c15U;
    std::uint64_t mixed = random.state;
    mixed = (mixed ^ (mixed >> 30U)) * 0xbf58476d1ce4e5b9U;
    mixed = (mixed ^ (mixed >> 27U)) * 0x94d049bb133111ebU;
    return mixed ^ (mixed >> 31U);
}

std::uint64_t random_below(OrderRandom& random, std::uint64_t bound)
{
    const std::uint64_t rejected_below = (0 - bound) % bound; // 2^64 mod bound
    for (;;) {
        const std::uint64_t drawn = next_random(random);
        if (drawn >= rejected_below) {
            return drawn % bound;
        }
    }
}

std::vector<std::uint32_t> line_order(LineOrder order, std::uint32_t lines, std::uint32_t lines_per_page,
                                      std::uint64_t seed)
{
    OrderRandom random{seed};
    std::vector<std::uint32_t> visits(lines);
    if (order == LineOrder::random || lines_per_page <= 1 || lines <= lines_per_page) {
        std::iota(visits.begin(), visits.end(), 0U);
        shuffle(visits.data(), lines, random);
        return visits;
    }
    // The pages first, then the lines of each page in its turn; the last
    // page may be partial when the block does not end on a page boundary.
    const std::uint32_t pages = (lines + lines_per_page - 1) / lines_per_page;
    std::vector<std::uint32_t> page_visits(pages);
    std::iota(page_visits.begin(), page_visits.end(), 0U);
    shuffle(page_visits.data(), pages, random);
    std::uint32_t at = 0;
    for (const std::uint32_t page : page_visits) {
        const std::uint32_t first_line = page * lines_per_page;
        const std::uint32_t page_lines = std::min(lines_per_page, lines - first_line);
        std::iota(visits.begin() + at, visits.begin() + at + page_lines, first_line);
        shuffle(visits.data() + at, page_lines, random);
        at += page_lines;
    }
    return visits;
}

void link_lines(void* block, const std::vector<std::uint32_t>& order, std::uint32_t line_bytes)
{
    auto* const bytes = static_cast<unsigned char*>(block);
    for (std::size_t at = 0; at < order.size(); ++at) {
        const std::uint32_t next = order[(at + 1) % order.size()];
        void* const next_line = bytes + std::size_t{next} * line_bytes;
        // Every line is written as a pointer's slot: the chase reads it back
        // through void* const*, its only type ever.
        *reinterpret_cast<void**>(bytes + std::size_t{order[at]} * line_bytes) = next_line;
    }
}
