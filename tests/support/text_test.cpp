// Joining words: one blank between each two, none at either end; a number
// read from between its brackets.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/text.h"

namespace {

// Both helpers are checked on literal text alone: words joined in order, where an empty word still
// gets its blank, and a number parsed between an opening and a closing text, either of which may
// be empty.
TEST(JoinedWords, PutsOneBlankBetweenEachTwo)
{
    struct Case {
        std::vector<std::string> words;
        std::string text;
    };
    const Case cases[] = {
        {{}, ""}, {{"-i"}, "-i"}, {{"-i", "-g", "8"}, "-i -g 8"}, {{"", "x"}, " x"}, {{"a b", "c"}, "a b c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(joined_words(c.words), c.text);
    }
}

TEST(BracketedNumber, ReadsOnlyTheNumberTheBracketsEnclose)
{
    // Exact comparison holds because 12.5, 13 and 7 have exact binary forms.
    EXPECT_EQ(bracketed_number_of<double>("[12.5", "[", ""), 12.5);
    EXPECT_EQ(bracketed_number_of<double>("13.0]", "", "]"), 13.0);
    EXPECT_EQ(bracketed_number_of<double>("[7]", "[", "]"), 7.0);
    // With no closing text asked for, the number must still run to the end, so "[12.5x" is
    // refused.
    for (const char* refused : {"12.5", "[", "[]", "[12.5x", "[ 12.5", "(12.5"}) {
        EXPECT_FALSE(bracketed_number_of<double>(refused, "[", "")) << refused;
    }
    EXPECT_FALSE(bracketed_number_of<double>("13.0", "", "]"));
}

} // namespace
