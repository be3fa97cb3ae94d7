// The values each benchmark can take, refused with the option, the value as
// typed and the range.
#include <string>

#include <gtest/gtest.h>

#include "common/failures.h"
#include "common/options.h"
#include "format/ranges.h"

namespace {

// Rows sit on both sides of each limit. With "ie" every chosen benchmark must accept the values:
// 5000 gigabytes suits FIXflow but not FIXsweep, and 0 megabytes suits FIXsweep but not FIXflow,
// so the message names the one that refuses.
TEST(OutOfRange, NamesTheOptionTheValueAndTheRange)
{
    const struct {
        const char* letters;
        // Megabytes come first here. The gigabyte limits keep counts within 32 bits: 1398101 ×
        // 3072 is 4294966272, which fits, while 1398102 × 3072 is 4294969344, which does not.
        std::int32_t m, g;
        // Empty when the values are accepted.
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

// The "read as" part appears when the typed text differs from the number's own decimal form:
// "+5000" gets it, "4096" does not.
TEST(OutOfRange, QuotesWhatWasTypedWhenItReadsAsAnotherNumber)
{
    const struct {
        const char* letters;
        const char* typed_m;
        // Set by hand, since no conversion runs in this test, so it must agree with what
        // convert_value gives for the text: "0x10" stops at the x and gives 0.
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
        // The texts are set separately from the numbers because the message needs both.
        options.megabytes_text = c.typed_m;
        options.gigabytes_text = c.typed_g;
        EXPECT_EQ(message_of(out_of_range(options)), c.message) << "-m [" << c.typed_m << "] -g [" << c.typed_g << "]";
    }
}

} // namespace
