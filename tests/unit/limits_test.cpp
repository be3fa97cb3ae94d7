// The values each benchmark can take, the memory it needs, and reading the
// memory the system has available.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "driver/limits.h"

namespace {

Options chosen(const char* letters, std::int32_t megabytes_per_array, std::int32_t gigabytes_per_pass)
{
    Options options;
    options.megabytes_per_array = megabytes_per_array;
    options.gigabytes_per_pass = gigabytes_per_pass;
    for (const char* letter = letters; *letter != '\0'; ++letter) {
        options.fix_sweep |= *letter == 'i';
        options.real_sweep |= *letter == 'f';
        options.fix_flow |= *letter == 'e';
        options.real_flow |= *letter == 'p';
    }
    return options;
}

TEST(OutOfRange, NamesTheOptionTheValueAndTheRange)
{
    const struct {
        const char* letters;
        std::int32_t m, g;
        std::string message;
    } cases[] = {
        {"i", 0, 0, ""},
        {"i", 4095, 4095, ""},
        {"f", 4096, 4, "vantrel: -m 4096 is outside the range of REALsweep: 0 to 4095 megabytes per array"},
        {"i", 16, 4096, "vantrel: -g 4096 is outside the range of FIXsweep: 0 to 4095 gigabytes per pass"},
        {"i", -1, 4, "vantrel: -m -1 is outside the range of FIXsweep: 0 to 4095 megabytes per array"},
        {"i", 16, -2147483647 - 1,
         "vantrel: -g -2147483648 is outside the range of FIXsweep: 0 to 4095 gigabytes per pass"},
        {"e", 1, 1398101, ""},
        {"e", 0, 4, "vantrel: -m 0 is outside the range of FIXflow: 1 to 4095 megabytes per array"},
        {"p", 16, 1398102, "vantrel: -g 1398102 is outside the range of REALflow: 0 to 1398101 gigabytes per pass"},
        {"ie", 16, 5000, "vantrel: -g 5000 is outside the range of FIXsweep: 0 to 4095 gigabytes per pass"},
        {"ie", 0, 4, "vantrel: -m 0 is outside the range of FIXflow: 1 to 4095 megabytes per array"},
        {"", 0, -5, ""}, // nothing chosen, nothing to refuse
    };
    for (const auto& c : cases) {
        EXPECT_EQ(out_of_range_message(chosen(c.letters, c.m, c.g)), c.message)
            << "-" << c.letters << " -m " << c.m << " -g " << c.g;
    }
}

TEST(MemoryShortfall, CountsTheArraysHeldAtOnce)
{
    EXPECT_EQ(memory_shortfall_message(chosen("if", 1000, 4), 1000), "");
    EXPECT_EQ(memory_shortfall_message(chosen("e", 1000, 4), 3000), "");
    EXPECT_EQ(memory_shortfall_message(chosen("ip", 1000, 4), 2999),
              "vantrel: REALflow needs 3000 megabytes (3 x 1000), more than the 2999 megabytes the system has "
              "available");
    EXPECT_EQ(memory_shortfall_message(chosen("i", 1000, 4), 999),
              "vantrel: FIXsweep needs 1000 megabytes (1 x 1000), more than the 999 megabytes the system has "
              "available");
}

TEST(AvailableMegabytes, ReadsMemAvailableOrNothing)
{
    const std::string path = ::testing::TempDir() + "vantrel_meminfo";
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("MemTotal:       24576000 kB\nMemFree:         1000 kB\nMemAvailable:   2097152 kB\n", file);
    std::fclose(file);
    EXPECT_EQ(available_megabytes(path.c_str()), 2048U);

    file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("MemTotal:       24576000 kB\n", file); // an old kernel without the field
    std::fclose(file);
    EXPECT_EQ(available_megabytes(path.c_str()), std::nullopt);
    std::remove(path.c_str());

    EXPECT_EQ(available_megabytes("/nonexistent/meminfo"), std::nullopt);
}

} // namespace
