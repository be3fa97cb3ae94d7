// The facts of memory a chase depends on: the line size and the huge page
// size from a fixture tree, and the huge pages of a mapping from smaps.
#include <cstdlib>

#include <gtest/gtest.h>

#include "system/pages.h"

namespace {

const SystemRoots fixture_roots{SYSTEM_FIXTURES "/proc", SYSTEM_FIXTURES "/sys"};

TEST(Pages, LineAndHugePageSizesFromTheSystemFiles)
{
    EXPECT_EQ(read_line_bytes(fixture_roots, 2), 64U);
    EXPECT_FALSE(read_line_bytes(fixture_roots, 3)); // a CPU the fixture does not describe
    EXPECT_EQ(read_huge_page_bytes(fixture_roots), 2097152U);
    EXPECT_FALSE(read_huge_page_bytes(SystemRoots{"/nonexistent", "/nonexistent"}));
    const std::uint32_t page = base_page_bytes();
    EXPECT_GE(page, 4096U);
    EXPECT_EQ(page & (page - 1), 0U);
}

TEST(Pages, HugePagesOfTheMappingThatHoldsTheAddress)
{
    const std::string smaps = "55d0c0a00000-55d0c0a21000 rw-p 00000000 00:00 0                          [heap]\n"
                              "Size:                132 kB\n"
                              "AnonHugePages:         0 kB\n"
                              "7f0000000000-7f0000800000 rw-p 00000000 00:00 0 \n"
                              "Size:               8192 kB\n"
                              "KernelPageSize:        4 kB\n"
                              "AnonHugePages:      6144 kB\n"
                              "ShmemPmdMapped:        0 kB\n"
                              "7f0000800000-7f0000801000 r--p 00000000 08:01 1234    /usr/lib/libc.so.6\n"
                              "Size:                  4 kB\n";
    const struct {
        std::uint64_t address;
        std::optional<std::uint64_t> size_kb;
        std::uint64_t huge_kb;
    } cases[] = {
        {0x7f0000000000, 8192, 6144}, {0x7f00007fffff, 8192, 6144},
        {0x55d0c0a00100, 132, 0},     {0x7f0000800000, std::nullopt, 0}, // a mapping without AnonHugePages
        {0x1000, std::nullopt, 0}, // none holds it
    };
    for (const auto& c : cases) {
        const auto share = smaps_huge_share(smaps, c.address);
        ASSERT_EQ(share.has_value(), c.size_kb.has_value()) << std::hex << c.address;
        if (share) {
            EXPECT_EQ(share->size_kb, *c.size_kb);
            EXPECT_EQ(share->huge_kb, c.huge_kb);
        }
    }
    // This process's own stack is a mapping smaps describes, unless an
    // emulator describes its own mappings instead.
    const char* emulator = std::getenv("VANTREL_EMULATOR");
    if (emulator != nullptr && *emulator != '\0') {
        return;
    }
    const int local = 0;
    const auto own = read_huge_share(SystemRoots{}, &local);
    ASSERT_TRUE(own);
    EXPECT_GT(own->size_kb, 0U);
}

} // namespace
