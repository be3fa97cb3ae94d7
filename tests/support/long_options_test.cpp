// Reading a long option: the exact name or the name and '=', its value
// attached or in the next word, and never a word of another option.
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/long_options.h"

namespace {

// Each table row is passed through the option reader, and the match, the value and the count of
// words used up are checked together. The first test reads one word alone, so the count stays 1
// even for a word that does not match. The second also offers the word after it, which is used up
// only when the name matches and has no '=' of its own.
TEST(LongOption, ReadsTheNameAndAnAttachedValue)
{
    struct Case {
        std::string_view word;
        bool matched;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"--svg", true, std::nullopt}, {"--svg=a.svg", true, "a.svg"},  {"--svg=", true, ""},
        {"--svg==", true, "="},        {"--svgx", false, std::nullopt}, {"--sv", false, std::nullopt},
        {"-svg", false, std::nullopt}, {"svg=a", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const LongOption option = long_option(c.word, "--svg");
        EXPECT_EQ(option.matched, c.matched);
        // An absent value and an empty one differ: "--svg" gives nullopt, "--svg=" gives "". Only
        // the first '=' separates, so "--svg==" gives "=".
        EXPECT_EQ(option.value, c.value);
        EXPECT_EQ(option.words, 1u);
    }
}

TEST(LongOption, ARequiredValueTakesTheNextWordWhateverItIs)
{
    struct Case {
        std::string_view word;
        std::optional<std::string_view> next;
        bool matched;
        std::optional<std::string> value;
        std::size_t words;
    };
    const Case cases[] = {
        {"--cpu", "3", true, "3", 2},
        {"--cpu", "--runs", true, "--runs", 2},
        {"--cpu", "", true, "", 2},
        {"--cpu=3", "x", true, "3", 1},
        {"--cpu=", "x", true, "", 1},
        {"--cpu", std::nullopt, true, std::nullopt, 1},
        {"--cpus", "3", false, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + std::string(c.next.value_or("(last)")));
        // A null pointer says that no word follows, which keeps "--cpu" at the end (no value, 1
        // word) apart from "--cpu" before an empty word (value "", 2 words).
        const LongOption option = long_option_with_value(c.word, c.next ? &*c.next : nullptr, "--cpu");
        EXPECT_EQ(option.matched, c.matched);
        EXPECT_EQ(option.value, c.value);
        EXPECT_EQ(option.words, c.words);
    }
}

} // namespace
