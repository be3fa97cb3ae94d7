// Joining words: one blank between each two, none at either end.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/text.h"

namespace {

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

} // namespace
