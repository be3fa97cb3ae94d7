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

TEST(TerminalText, EscapesEveryCharacterThatReordersTextAndNoNeighbour)
{
    // Each character that sets or ends a direction: the Arabic letter mark,
    // the left-to-right and right-to-left marks, the embeddings and
    // overrides with their pop, and the isolates with theirs. Each is
    // written out byte by byte wherever it stands, while the characters on
    // either side of each range stay as given.
    const std::pair<const char*, const char*> reordering[] = {
        {"\xd8\x9c", "\\330\\234"}, // U+061C
        {"\xe2\x80\x8e", "\\342\\200\\216"}, // U+200E
        {"\xe2\x80\x8f", "\\342\\200\\217"}, // U+200F
        {"\xe2\x80\xaa", "\\342\\200\\252"}, // U+202A
        {"\xe2\x80\xab", "\\342\\200\\253"}, // U+202B
        {"\xe2\x80\xac", "\\342\\200\\254"}, // U+202C
        {"\xe2\x80\xad", "\\342\\200\\255"}, // U+202D
        {"\xe2\x80\xae", "\\342\\200\\256"}, // U+202E
        {"\xe2\x81\xa6", "\\342\\201\\246"}, // U+2066
        {"\xe2\x81\xa7", "\\342\\201\\247"}, // U+2067
        {"\xe2\x81\xa8", "\\342\\201\\250"}, // U+2068
        {"\xe2\x81\xa9", "\\342\\201\\251"}, // U+2069
    };
    for (const auto& [character, shown] : reordering) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(display_name(character), shown);
        EXPECT_EQ(display_name(std::string("run") + character + "txt.exe"), std::string("run") + shown + "txt.exe");
        EXPECT_EQ(display_name(display_name(character)), shown);
    }
    // U+061B, U+061D, U+200D, U+2010, U+2029, U+202F, U+2065, U+206A.
    for (const char* neighbour : {"\xd8\x9b", "\xd8\x9d", "\xe2\x80\x8d", "\xe2\x80\x90", "\xe2\x80\xa9",
                                  "\xe2\x80\xaf", "\xe2\x81\xa5", "\xe2\x81\xaa"}) {
        EXPECT_EQ(display_name(neighbour), neighbour);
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
