// The order of a chase: one cycle through every line of the block, the page
// order's pages one at a time, the same order from the same seed.
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "latency/order.h"

namespace {

constexpr std::uint32_t line_bytes = 64;

// The lines a chase from the first visited line reaches before it comes
// back, by following the pointers link_lines wrote.
std::vector<std::uint32_t> followed(const std::vector<std::uint32_t>& order)
{
    std::vector<unsigned char> block(order.size() * line_bytes, 0xa5);
    link_lines(block.data(), order, line_bytes);
    std::vector<std::uint32_t> lines;
    const unsigned char* at = block.data() + std::size_t{order[0]} * line_bytes;
    do {
        lines.push_back(static_cast<std::uint32_t>((at - block.data()) / line_bytes));
        const void* next = nullptr;
        std::memcpy(&next, at, sizeof next);
        at = static_cast<const unsigned char*>(next);
    } while (at != block.data() + std::size_t{order[0]} * line_bytes && lines.size() <= order.size());
    return lines;
}

TEST(LineOrder, IsOneCycleThroughEveryLineOnce)
{
    const struct {
        LineOrder order;
        std::uint32_t lines;
        std::uint32_t lines_per_page;
    } cases[] = {
        {LineOrder::random, 1, 64},          {LineOrder::random, 2, 64},          {LineOrder::random, 16, 64},
        {LineOrder::random, 4096, 64},       {LineOrder::page_ordered, 16, 64},   {LineOrder::page_ordered, 64, 64},
        {LineOrder::page_ordered, 4096, 64}, {LineOrder::page_ordered, 1000, 64}, // a partial last page
        {LineOrder::page_ordered, 4096, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines, " + std::to_string(c.lines_per_page) + " a page");
        const std::vector<std::uint32_t> order = line_order(c.order, c.lines, c.lines_per_page, 7);
        ASSERT_EQ(order.size(), c.lines);
        const std::vector<std::uint32_t> lines = followed(order);
        EXPECT_EQ(lines, order); // the chase visits them in this order, and comes back
        EXPECT_EQ(std::set<std::uint32_t>(lines.begin(), lines.end()).size(), c.lines);
        EXPECT_LT(*std::max_element(lines.begin(), lines.end()), c.lines);
    }
}

TEST(LineOrder, PageOrderFinishesEachPageBeforeTheNext)
{
    constexpr std::uint32_t lines_per_page = 64;
    const std::vector<std::uint32_t> order = line_order(LineOrder::page_ordered, 4000, lines_per_page, 11);
    std::set<std::uint32_t> finished_pages;
    std::vector<std::uint32_t> page_sequence;
    for (std::size_t at = 0; at < order.size(); ++at) {
        const std::uint32_t page = order[at] / lines_per_page;
        if (page_sequence.empty() || page_sequence.back() != page) {
            ASSERT_FALSE(finished_pages.count(page)) << "page " << page << " visited again at " << at;
            if (!page_sequence.empty()) {
                finished_pages.insert(page_sequence.back());
            }
            page_sequence.push_back(page);
        }
    }
    ASSERT_EQ(page_sequence.size(), 63U); // 62 whole pages and a last one of 32 lines
    // The pages in a random order, not one after another, and so the lines
    // within a page.
    EXPECT_FALSE(std::is_sorted(page_sequence.begin(), page_sequence.end()));
    EXPECT_FALSE(std::is_sorted(order.begin(), order.begin() + lines_per_page));
    // A random order uses pages in no such turn.
    const std::vector<std::uint32_t> random = line_order(LineOrder::random, 4000, lines_per_page, 11);
    std::size_t page_changes = 0;
    for (std::size_t at = 1; at < random.size(); ++at) {
        page_changes += random[at] / lines_per_page != random[at - 1] / lines_per_page;
    }
    EXPECT_GT(page_changes, 3000U);
}

TEST(LineOrder, TheSeedRepeatsTheOrder)
{
    for (const LineOrder kind : {LineOrder::random, LineOrder::page_ordered}) {
        EXPECT_EQ(line_order(kind, 5000, 64, 42), line_order(kind, 5000, 64, 42));
        EXPECT_NE(line_order(kind, 5000, 64, 42), line_order(kind, 5000, 64, 43));
    }
    // The generator's first outputs from seed 0, pinned so that the order of
    // a printed seed stays the same across versions and machines (bench/
    // builds the same order by itself).
    OrderRandom random{0};
    EXPECT_EQ(next_random(random), 0xe220a8397b1dcdafU);
    EXPECT_EQ(next_random(random), 0x6e789e6aa1b965f4U);
    EXPECT_EQ(line_order(LineOrder::random, 8, 64, 42), (std::vector<std::uint32_t>{3, 1, 6, 2, 4, 0, 7, 5}));
}

TEST(RandomBelow, StaysBelowItsBoundAndReachesEveryValue)
{
    OrderRandom random{3};
    for (const std::uint64_t bound :
         {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{7}, std::uint64_t{1} << 63, ~std::uint64_t{0}}) {
        std::set<std::uint64_t> seen;
        for (int draw = 0; draw < 200; ++draw) {
            const std::uint64_t value = random_below(random, bound);
            ASSERT_LT(value, bound);
            seen.insert(value);
        }
        if (bound <= 7) {
            EXPECT_EQ(seen.size(), bound);
        }
    }
}

} // namespace
