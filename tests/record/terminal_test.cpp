// The bytes that redraw the progress line: back to the line's start, the
// text cut so that it never wraps, the rest of the line erased.
#include <gtest/gtest.h>

#include "record/terminal.h"

namespace {

TEST(Terminal, RedrawsTheLineCutToLeaveTheLastColumnFree)
{
    const struct {
        std::string text;
        std::size_t columns;
        std::string bytes;
    } cases[] = {
        {"run 1 of 3", 80, "\rrun 1 of 3\033[K"},
        {"run 1 of 3", 10, "\rrun 1 of \033[K"}, // ten columns hold nine
        {"run 1 of 3", 11, "\rrun 1 of 3\033[K"},
        {"", 80, "\r\033[K"}, // clears the line
        {"run", 1, "\r\033[K"},
        {"run", 0, "\r\033[K"},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(status_bytes(one.text, one.columns), one.bytes) << one.text << " in " << one.columns;
    }
}

} // namespace
