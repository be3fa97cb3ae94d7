// Every width's loops that this CPU can run, on blocks between guards: a
// read gives the XOR of every word of its block, a write leaves the written
// word in every word, a copy leaves the source's words, the non-temporal
// ones alike, and no loop touches a byte beyond its block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bandwidth/loops.h"
#include "bandwidth/widths.h"

namespace {

constexpr std::size_t guard_bytes = 256; // a multiple of the widest access
constexpr unsigned char guard_byte = 0xA5;

struct FreeBytes {
    void operator()(unsigned char* bytes) const { std::free(bytes); }
};

// A block of `bytes` between two guards, aligned for the widest access.
struct GuardedBlock {
    std::unique_ptr<unsigned char, FreeBytes> memory;
    std::size_t bytes;

    explicit GuardedBlock(std::size_t block_bytes)
        : memory(static_cast<unsigned char*>(std::aligned_alloc(guard_bytes, block_bytes + 2 * guard_bytes)))
        , bytes(block_bytes)
    {
        std::memset(memory.get(), guard_byte, bytes + 2 * guard_bytes);
    }
    unsigned char* block() const { return memory.get() + guard_bytes; }
    std::uint64_t word(std::size_t i) const
    {
        std::uint64_t value = 0;
        std::memcpy(&value, block() + i * sizeof value, sizeof value);
        return value;
    }
    bool guards_untouched() const
    {
        for (std::size_t i = 0; i < guard_bytes; ++i) {
            if (memory.get()[i] != guard_byte || block()[bytes + i] != guard_byte) {
                return false;
            }
        }
        return true;
    }
};

// Word i of a source is a value unlike its neighbours, so that a load left
// out or made twice changes the XOR.
std::uint64_t source_word(std::size_t i)
{
    return (i + 1) * 0x9e37'79b9'7f4a'7c15ULL;
}

void fill_source(GuardedBlock& source)
{
    for (std::size_t i = 0; i < source.bytes / sizeof(std::uint64_t); ++i) {
        const std::uint64_t value = source_word(i);
        std::memcpy(source.block() + i * sizeof value, &value, sizeof value);
    }
}

std::uint64_t xor_of_source(std::size_t bytes)
{
    std::uint64_t folded = 0;
    for (std::size_t i = 0; i < bytes / sizeof(std::uint64_t); ++i) {
        folded ^= source_word(i);
    }
    return folded;
}

// One block of a whole step at the widest width, one of several steps, one
// that is no power of two.
const std::size_t block_sizes[] = {1024, 4096, 3 * 1024};

} // namespace

// Test names and messages give a width by its name.
void PrintTo(const WidthLoops& width, std::ostream* out)
{
    *out << width.name;
}

namespace {

class WidthTest : public testing::TestWithParam<WidthLoops> { };

TEST_P(WidthTest, ReadGivesTheXorOfEveryWordAndStoresNothing)
{
    const WidthLoops width = GetParam();
    for (const std::size_t bytes : block_sizes) {
        GuardedBlock source(bytes);
        GuardedBlock destination(bytes);
        fill_source(source);
        // An odd number of passes gives one pass's XOR, an even one zero.
        EXPECT_EQ(width.read(destination.block(), source.block(), bytes, 1), xor_of_source(bytes)) << bytes;
        EXPECT_EQ(width.read(destination.block(), source.block(), bytes, 3), xor_of_source(bytes)) << bytes;
        EXPECT_EQ(width.read(destination.block(), source.block(), bytes, 2), 0U) << bytes;
        EXPECT_TRUE(source.guards_untouched());
        for (std::size_t i = 0; i < bytes / sizeof(std::uint64_t); ++i) {
            ASSERT_EQ(destination.word(i), 0xA5A5'A5A5'A5A5'A5A5ULL) << "a read stored at word " << i;
        }
    }
}

// The ordinary loops and the non-temporal ones, where the width has them.
struct Stores {
    const char* name;
    BandwidthLoop write;
    BandwidthLoop copy;
};

std::vector<Stores> stores_of(const WidthLoops& width)
{
    std::vector<Stores> stores = {{"ordinary", width.write, width.copy}};
    if (width.write_nontemporal != nullptr) {
        stores.push_back({"non-temporal", width.write_nontemporal, width.copy_nontemporal});
    }
    return stores;
}

TEST_P(WidthTest, WriteStoresTheWordInEveryWordOfTheBlockAlone)
{
    for (const Stores& stores : stores_of(GetParam())) {
        for (const std::size_t bytes : block_sizes) {
            GuardedBlock destination(bytes);
            EXPECT_EQ(stores.write(destination.block(), nullptr, bytes, 2), 0U);
            for (std::size_t i = 0; i < bytes / sizeof(std::uint64_t); ++i) {
                ASSERT_EQ(destination.word(i), written_word) << stores.name << ", block " << bytes << ", word " << i;
            }
            EXPECT_TRUE(destination.guards_untouched()) << stores.name << ", block " << bytes;
        }
    }
}

TEST_P(WidthTest, CopyLeavesTheSourceInTheDestinationAndTheSourceAsItWas)
{
    for (const Stores& stores : stores_of(GetParam())) {
        for (const std::size_t bytes : block_sizes) {
            GuardedBlock source(bytes);
            GuardedBlock destination(bytes);
            fill_source(source);
            EXPECT_EQ(stores.copy(destination.block(), source.block(), bytes, 2), 0U);
            for (std::size_t i = 0; i < bytes / sizeof(std::uint64_t); ++i) {
                ASSERT_EQ(destination.word(i), source_word(i)) << stores.name << ", block " << bytes << ", word " << i;
                ASSERT_EQ(source.word(i), source_word(i)) << stores.name << ", block " << bytes << ", word " << i;
            }
            EXPECT_TRUE(destination.guards_untouched()) << stores.name << ", block " << bytes;
            EXPECT_TRUE(source.guards_untouched()) << stores.name << ", block " << bytes;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Usable, WidthTest, testing::ValuesIn(usable_widths()),
                         [](const testing::TestParamInfo<WidthLoops>& width) { return std::string(width.param.name); });

// The widths come widest first and end with the 8-byte scalar loops, which
// every CPU runs; each is as wide as its instruction set's registers.
TEST(Widths, ComeWidestFirstEndingWithScalar)
{
    const std::vector<WidthLoops> built = built_widths();
    ASSERT_FALSE(built.empty());
    for (std::size_t i = 1; i < built.size(); ++i) {
        EXPECT_GT(built[i - 1].access_bytes, built[i].access_bytes) << built[i].name;
    }
    EXPECT_STREQ(built.back().name, "scalar");
    EXPECT_EQ(built.back().access_bytes, 8U);
    EXPECT_STREQ(usable_widths().back().name, "scalar");
    const std::vector<std::pair<std::string, std::uint32_t>> expected_bytes
        = {{"avx512", 64}, {"avx2", 32}, {"sse2", 16}, {"neon", 16}, {"vsx", 16}, {"zvector", 16}, {"scalar", 8}};
    for (const WidthLoops& width : built) {
        for (const auto& [name, bytes] : expected_bytes) {
            if (name == width.name) {
                EXPECT_EQ(width.access_bytes, bytes) << name;
            }
        }
        EXPECT_NE(width.read, nullptr);
        EXPECT_EQ(width.write_nontemporal == nullptr, width.copy_nontemporal == nullptr) << width.name;
    }
}

std::vector<WidthLoops> named_widths(const std::vector<const char*>& names)
{
    std::vector<WidthLoops> widths;
    for (const char* name : names) {
        widths.push_back({name, "", 0, nullptr, nullptr, nullptr, nullptr, nullptr});
    }
    return widths;
}

TEST(Widths, ChoiceTakesTheWidestOrTheOneNamedAndRefusesTheRest)
{
    const std::vector<WidthLoops> built = named_widths({"avx512", "avx2", "sse2", "scalar"});
    const std::vector<WidthLoops> usable = named_widths({"avx2", "sse2", "scalar"});
    struct Case {
        const char* asked;
        const char* chosen; // null: refused
        const char* message;
    };
    const Case cases[] = {
        {"", "avx2", ""},
        {"sse2", "sse2", ""},
        {"scalar", "scalar", ""},
        {"avx512", nullptr, "--width avx512: this CPU cannot run it (it can run: avx2, sse2, scalar)"},
        {"neon", nullptr, "--width neon: not a width of this program (it has: avx512, avx2, sse2, scalar)"},
        {"AVX2", nullptr, "--width AVX2: not a width of this program (it has: avx512, avx2, sse2, scalar)"},
    };
    for (const Case& c : cases) {
        const Result<WidthLoops> chosen = choose_width(usable, built, c.asked);
        if (c.chosen != nullptr) {
            ASSERT_TRUE(chosen.value) << c.asked;
            EXPECT_STREQ(chosen.value->name, c.chosen);
        } else {
            ASSERT_FALSE(chosen.value) << c.asked;
            EXPECT_EQ(chosen.failure.message, c.message);
            EXPECT_EQ(chosen.failure.exit_status, 2);
        }
    }
}

} // namespace
