// Asking the kernel where a block's pages lie, and binding a block to a
// node: on any machine node 0 holds memory, so a block bound there and
// touched lies there alone. Skipped where the kernel or the emulator lacks
// the calls.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "system/page_nodes.h"

namespace {

constexpr std::size_t block_pages = 64;

struct MappedBlock {
    std::size_t bytes = block_pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ~MappedBlock() { munmap(block, bytes); }
};

TEST(PageNodes, ABoundBlockLiesOnItsNodeOnceTouched)
{
    MappedBlock mapped;
    ASSERT_NE(mapped.block, MAP_FAILED);
    const Result<PageNodes> untouched = page_nodes(mapped.block, mapped.bytes);
    ASSERT_TRUE(untouched.value) << untouched.failure.message;
    if (untouched.value->unsupported) {
        GTEST_SKIP() << "the kernel or the emulator cannot say where pages lie";
    }
    EXPECT_EQ(untouched.value->pages_absent, block_pages);
    EXPECT_TRUE(untouched.value->pages_on_node.empty());

    const Outcome bound = bind_to_node(mapped.block, mapped.bytes, 0);
    ASSERT_FALSE(bound) << bound->message;
    // Half the block touched: those pages on node 0, the rest on none yet.
    auto* bytes = static_cast<volatile unsigned char*>(mapped.block);
    for (std::size_t at = 0; at < mapped.bytes / 2; ++at) {
        bytes[at] = 1;
    }
    const Result<PageNodes> touched = page_nodes(mapped.block, mapped.bytes);
    ASSERT_TRUE(touched.value) << touched.failure.message;
    EXPECT_EQ(touched.value->pages_on_node, (std::map<std::uint32_t, std::uint64_t>{{0, block_pages / 2}}));
    EXPECT_EQ(touched.value->pages_absent, block_pages / 2);
    EXPECT_EQ(pages_off_node(*touched.value, 0), 0U);

    // A block that starts and ends inside pages counts each page it touches.
    const Result<PageNodes> inside = page_nodes(static_cast<char*>(mapped.block) + 1, mapped.bytes / 2 - 1);
    ASSERT_TRUE(inside.value) << inside.failure.message;
    EXPECT_EQ(inside.value->pages_on_node.at(0), block_pages / 2);
}

TEST(PageNodes, PagesOffANodeAndFailures)
{
    PageNodes nodes;
    nodes.pages_on_node = {{0, 10}, {1, 3}, {3, 2}};
    nodes.pages_absent = 7;
    EXPECT_EQ(pages_off_node(nodes, 0), 5U);
    EXPECT_EQ(pages_off_node(nodes, 1), 12U);

    // A block that is not mapped is the kernel's to refuse, and is said so.
    const Result<PageNodes> unmapped = page_nodes(nullptr, 1);
    if (unmapped.value && unmapped.value->unsupported) {
        GTEST_SKIP() << "the kernel or the emulator cannot say where pages lie";
    }
    ASSERT_TRUE(unmapped.value) << unmapped.failure.message;
    EXPECT_EQ(unmapped.value->pages_absent, 1U); // the kernel answers -EFAULT for that page
    const Outcome refused = bind_to_node(nullptr, 1, 4095);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->message.find("cannot bind memory to node 4095 (mbind: "), std::string::npos) << refused->message;
}

} // namespace
