// The values each benchmark can take and the memory it needs, refused with
// the option, the value, the range or the bound that the room came from.
#include <string>

#include <gtest/gtest.h>

#include "common/failures.h"
#include "driver/limits.h"
#include "format/ranges.h"

namespace {

// Builds Options by hand and checks the exact refusal text that out_of_range and memory_shortfall
// give for them, an empty text standing for no refusal. The letters of a row pick the benchmarks
// through chosen, and room packs one memory bound with its figures, so the memory is stated by the
// row and not measured. Each table passes its result through message_of, which lets one string
// comparison cover rows that are accepted and rows that are refused.
Options chosen(const char* letters, std::int32_t megabytes_per_array, std::int32_t gigabytes_per_pass)
{
    Options options;
    options.megabytes_per_array = megabytes_per_array;
    options.gigabytes_per_pass = gigabytes_per_pass;
    for (const char* letter = letters; *letter != '\0'; ++letter) {
        // Or-ing keeps what an earlier letter set: with "ie", the second letter is not 'i', and a
        // plain assignment would clear fix_sweep again.
        options.fix_sweep |= *letter == 'i';
        options.real_sweep |= *letter == 'f';
        options.fix_flow |= *letter == 'e';
        options.real_flow |= *letter == 'p';
    }
    return options;
}

TEST(OutOfRange, NamesTheOptionTheValueAndTheRange)
{
    // The limits are tested from both sides. With 1398101 the three-array kernels are rated from
    // 1398101 × 3072 = 4294966272 megabytes, which still fits 32 bits; one more does not. In the
    // "ie" rows the message names the benchmark that refuses: 5000 is within FIXflow's range but
    // not FIXsweep's, and 0 megabytes the reverse.
    const struct {
        const char* letters;
        std::int32_t m, g;
        std::string message;
    } cases[] = {
        {"i", 0, 0, ""},
        {"i", 4095, 4095, ""},
        {"f", 4096, 4, "-m 4096 is outside the range of REALsweep: 0 to 4095 megabytes per array"},
        {"i", 16, 4096, "-g 4096 is outside the range of FIXsweep: 0 to 4095 gigabytes per pass"},
        {"i", -1, 4, "-m -1 is outside the range of FIXsweep: 0 to 4095 megabytes per array"},
        {"i", 16, -2147483647 - 1, "-g -2147483648 is outside the range of FIXsweep: 0 to 4095 gigabytes per pass"},
        {"e", 1, 1398101, ""},
        {"e", 0, 4, "-m 0 is outside the range of FIXflow: 1 to 4095 megabytes per array"},
        {"p", 16, 1398102, "-g 1398102 is outside the range of REALflow: 0 to 1398101 gigabytes per pass"},
        {"ie", 16, 5000, "-g 5000 is outside the range of FIXsweep: 0 to 4095 gigabytes per pass"},
        {"ie", 0, 4, "-m 0 is outside the range of FIXflow: 1 to 4095 megabytes per array"},
        {"", 0, -5, ""}, // nothing chosen, nothing to refuse
    };
    for (const auto& c : cases) {
        EXPECT_EQ(message_of(out_of_range(chosen(c.letters, c.m, c.g))), c.message)
            << "-" << c.letters << " -m " << c.m << " -g " << c.g;
    }
}

TEST(OutOfRange, QuotesWhatWasTypedWhenItReadsAsAnotherNumber)
{
    const struct {
        const char* letters;
        // Text and number are set separately, so no parsing happens here. The spelling decides the
        // wording: "4096" matches its number and is quoted plainly, while "+5000" has the right
        // value but another spelling, so its reading is added.
        const char* typed_m;
        std::int32_t m;
        const char* typed_g;
        std::int32_t g;
        std::string message;
    } cases[] = {
        {"i", "", 16, "99999999999999999999", 2147483647,
         "-g 99999999999999999999 (read as 2147483647) is outside the range of FIXsweep: 0 to 4095 "
         "gigabytes per pass"},
        {"e", "0x10", 0, "", 4, "-m 0x10 (read as 0) is outside the range of FIXflow: 1 to 4095 megabytes per array"},
        {"i", "4096", 4096, "", 4, "-m 4096 is outside the range of FIXsweep: 0 to 4095 megabytes per array"},
        {"i", "16", 16, "+5000", 5000,
         "-g +5000 (read as 5000) is outside the range of FIXsweep: 0 to 4095 gigabytes per pass"},
        // Control bytes never reach the terminal as they were typed.
        {"p", "\t-1\x1b[2J", -1, "", 4,
         "-m \\011-1\\033[2J (read as -1) is outside the range of REALflow: 1 to 4095 megabytes per array"},
    };
    for (const auto& c : cases) {
        Options options = chosen(c.letters, c.m, c.g);
        options.megabytes_text = c.typed_m;
        options.gigabytes_text = c.typed_g;
        EXPECT_EQ(message_of(out_of_range(options)), c.message) << "-m [" << c.typed_m << "] -g [" << c.typed_g << "]";
    }
}

// The limit, the amount used and the group are quoted only for the bounds that have them, so rows
// for available memory leave the defaults.
MemoryRoom room(MemoryBound bound, std::uint64_t megabytes, std::uint64_t limit = 0, std::uint64_t used = 0,
                const char* control_group = "")
{
    return {bound, megabytes, limit, used, control_group};
}

TEST(MemoryShortfall, CountsTheArraysHeldAtOnceAndNamesTheBound)
{
    // A sweep needs one array and a kernel benchmark three, and the largest need counts, not the
    // sum: "ip" at 1000 asks for 3000, not 4000. Room equal to the need is enough, 2999 is not.
    const struct {
        const char* letters;
        std::int32_t m;
        MemoryRoom room;
        std::string message;
    } cases[] = {
        {"if", 1000, room(MemoryBound::available, 1000), ""},
        {"e", 1000, room(MemoryBound::available, 3000), ""},
        {"ip", 1000, room(MemoryBound::available, 2999),
         "REALflow needs 3000 megabytes (3 x 1000), more than the 2999 megabytes the system has "
         "available"},
        {"i", 1000, room(MemoryBound::available, 999),
         "FIXsweep needs 1000 megabytes (1 x 1000), more than the 999 megabytes the system has "
         "available"},
        {"ie", 32, room(MemoryBound::control_group, 40, 64, 24, "/box/job"),
         "FIXflow needs 96 megabytes (3 x 32), more than the 40 megabytes left under the memory limit of "
         "control group /box/job (64 megabytes, 24 in use)"},
        {"f", 500, room(MemoryBound::address_space, 290, 300, 10),
         "REALsweep needs 500 megabytes (1 x 500), more than the 290 megabytes left under the "
         "address-space limit (300 megabytes, 10 already mapped)"},
        {"p", 0, room(MemoryBound::address_space, 0, 8, 9), ""}, // nothing needed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(message_of(memory_shortfall(chosen(c.letters, c.m, 4), c.room)), c.message)
            << "-" << c.letters << " -m " << c.m;
    }
}

} // namespace
