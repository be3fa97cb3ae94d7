// Text from outside made safe for a terminal: hostile escape sequences,
// binary and invalid UTF-8 come out inert, and ordinary text unchanged.
#include <cstdint>
#include <random>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/failure.h"
#include "support/terminal_text.h"

namespace {

// Whether a terminal would act on any of `text`: a C0 control, DEL, a C1
// control in UTF-8, or a byte outside valid UTF-8 (which a terminal may
// read as a C1 control of its own).
bool acted_on_by_a_terminal(std::string_view text)
{
    while (!text.empty()) {
        std::uint32_t code = 0;
        const std::size_t length = utf8_sequence(text, code);
        if (length == 0 || code < 0x20 || code == 0x7f || (code >= 0x80 && code <= 0x9f)) {
            return true;
        }
        text.remove_prefix(length);
    }
    return false;
}

TEST(TerminalText, WritesEveryHostileSequenceOutAsEscapes)
{
    const std::pair<std::string, std::string> cases[] = {
        // The window title set by OSC, ended by BEL or by ST.
        {"/x\x1b]0;T\a/y", "/x\\033]0;T\\007/y"},
        {"\x1b]2;title\x1b\\", "\\033]2;title\\033\\"},
        // The screen cleared and the cursor moved by CSI.
        {"\x1b[2J\x1b[H", "\\033[2J\\033[H"},
        {"bell\a", "bell\\007"},
        {"two\nlines\r", "two\\nlines\\015"},
        {std::string("a\0b", 3), "a\\000b"},
        {"del\x7f", "del\\177"},
        // CSI as the one C1 character U+009B, and as a lone byte 0x9b.
        {"\xc2\x9b"
         "2J",
         "\\302\\2332J"},
        {"\x9b"
         "2J",
         "\\2332J"},
        // Invalid UTF-8: a stray continuation byte, a cut sequence, an
        // overlong slash, a surrogate half, bytes that never occur.
        {"\x80x", "\\200x"},
        {"caf\xc3", "caf\\303"},
        {"\xc0\xaf", "\\300\\257"},
        {"\xed\xa0\x80", "\\355\\240\\200"},
        {"\xfe\xff", "\\376\\377"},
        // Text that reads backwards after a right-to-left override.
        {"run\xe2\x80\xaetxt.exe", "run\\342\\200\\256txt.exe"},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(display_name(text), shown);
        EXPECT_FALSE(acted_on_by_a_terminal(display_name(text)));
    }
}

TEST(TerminalText, KeepsOrdinaryTextAndIsStableWhenAppliedTwice)
{
    for (const std::string text : {"runs/box-1.txt", "caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x98\x80", "back\\slash \\033",
                                   "Intel(R) Xeon(R) CPU @ 2.20GHz", ""}) {
        EXPECT_EQ(display_name(text), text);
    }
    // Random binary with no NUL: what comes out is inert, and escaping it
    // again changes nothing, so a message escaped whole may quote a name
    // escaped before.
    std::mt19937 random(18);
    std::uniform_int_distribution<int> byte(1, 255);
    for (int round = 0; round < 200; ++round) {
        std::string text(64, '\0');
        for (char& c : text) {
            c = static_cast<char>(byte(random));
        }
        const std::string shown = display_name(text);
        ASSERT_FALSE(acted_on_by_a_terminal(shown)) << shown;
        ASSERT_EQ(display_name(shown), shown);
    }
}

TEST(TerminalText, ReportErrorEscapesTheMessageItWrites)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int saved = dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_GE(dup2(ends[1], STDERR_FILENO), 0);
    report_error("vantrel-record", "cannot write /x\x1b]0;T\a/y-1.txt: No such file or directory");
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(ends[1]);
    char buffer[256];
    const ssize_t count = read(ends[0], buffer, sizeof buffer);
    close(ends[0]);
    ASSERT_GT(count, 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(count)),
              "vantrel-record: cannot write /x\\033]0;T\\007/y-1.txt: No such file or directory\n");
}

} // namespace
