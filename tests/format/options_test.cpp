// Reading the command line: grouped letters, values, where reading stops,
// diagnostics, and the conversion of values.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/options.h"

namespace {

// Checks command-line reading by running tables of word lists through the readers and comparing
// each outcome with a hand-written row. A row holds the words without the program name, and a
// helper puts that name in front before reading. The first table goes through both readers,
// pointers and strings, which must agree with the same row; the second looks only at the kept
// value texts, and the last calls the value conversion directly. Rows are filled by position, so
// the order of the fields here must match the order in the table.
struct ReadingCase {
    std::vector<const char*> words; // after the program name
    // With no g or m among the words this stays 4 and the next field 16; a value that converts to
    // nothing gives 0, not the default.
    std::int32_t gigabytes_per_pass;
    std::int32_t megabytes_per_array;
    const char* benchmarks; // the letters of the chosen benchmarks, in i f e p order
    bool help;
    std::vector<std::string> diagnostics;
    // An index that counts the program name as word 0. With no words it is 1; for "-i", "x", "-f"
    // it is 2, the place of "x", which is left unread as an option.
    int next_word;
};

// Letters are added in a fixed order, so "-pfei" gives "ifep" and a repeated "-i" still gives one
// "i".
std::string chosen(const Options& options)
{
    std::string letters;
    letters += options.fix_sweep ? "i" : "";
    letters += options.real_sweep ? "f" : "";
    letters += options.fix_flow ? "e" : "";
    letters += options.real_flow ? "p" : "";
    return letters;
}

// The pointer array has no closing null slot, so the count passed along is the only mark of its
// end.
OptionReading read_after_program_name(const std::vector<const char*>& arguments)
{
    std::vector<const char*> words{"vantrel"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return read_options(static_cast<int>(words.size()), words.data());
}

// Brackets keep empty words visible: "-g" followed by an empty word becomes " [-g] []".
std::string shown(const std::vector<const char*>& words)
{
    std::string text;
    for (const char* word : words) {
        text += std::string(" [") + word + "]";
    }
    return text;
}

TEST(ReadOptions, FollowsTheReadingRules)
{
    const std::string x = "invalid option -- 'x'";
    const ReadingCase cases[] = {
        {{}, 4, 16, "", false, {}, 1},
        {{"-h"}, 4, 16, "", true, {}, 2},
        {{"-i", "-h"}, 4, 16, "i", true, {}, 3},
        {{"-h", "-i"}, 4, 16, "", true, {}, 2},
        {{"-hx"}, 4, 16, "", true, {}, 2}, // nothing after h is looked at
        {{"-pfei"}, 4, 16, "ifep", false, {}, 2},
        {{"-i", "-i"}, 4, 16, "i", false, {}, 3},
        {{"-g", "8", "-g", "2", "-i"}, 2, 16, "i", false, {}, 6},
        {{"-g8", "-m32", "-f"}, 8, 32, "f", false, {}, 4},
        {{"-ig8", "-e"}, 8, 16, "ie", false, {}, 3},
        {{"-gi"}, 0, 16, "", false, {}, 2}, // value "i" converts to 0
        {{"-g", "-i"}, 0, 16, "", false, {}, 3}, // the next word is the value
        {{"-g", ""}, 0, 16, "", false, {}, 3}, // even when empty
        {{"-g"}, 4, 16, "", false, {"option requires an argument -- 'g'"}, 2},
        {{"-i", "-m"}, 4, 16, "i", false, {"option requires an argument -- 'm'"}, 3},
        {{"-x", "-i"}, 4, 16, "i", false, {x}, 3},
        {{"-xix"}, 4, 16, "i", false, {x, x}, 2},
        {{"-:"}, 4, 16, "", false, {"invalid option -- ':'"}, 2},
        {{"--i"}, 4, 16, "i", false, {"invalid option -- '-'"}, 2},
        {{"-g", "abc", "-i"}, 0, 16, "i", false, {}, 4},
        {{"-g", "-1", "-i"}, -1, 16, "i", false, {}, 4},
        {{"-i", "x", "-f"}, 4, 16, "i", false, {}, 2}, // stops at a non-option
        {{"-i", "-", "-f"}, 4, 16, "i", false, {}, 2}, // and at "-" alone
        {{"-i", "", "-f"}, 4, 16, "i", false, {}, 2}, // and at an empty word
        {{"--", "-i"}, 4, 16, "", false, {}, 2}, // and after "--"
        {{"-e", "--", "-x"}, 4, 16, "e", false, {}, 3},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(shown(c.words));
        // The words as pointers, as main gets them, and as strings.
        std::vector<std::string> strings{"vantrel"};
        strings.insert(strings.end(), c.words.begin(), c.words.end());
        // Both readings exist before the first check runs. The trace names the row but not the
        // reader, so a failure in one pass looks like one in the other.
        for (const OptionReading& reading : {read_after_program_name(c.words), read_option_words(strings)}) {
            EXPECT_EQ(reading.options.gigabytes_per_pass, c.gigabytes_per_pass);
            EXPECT_EQ(reading.options.megabytes_per_array, c.megabytes_per_array);
            EXPECT_EQ(chosen(reading.options), c.benchmarks);
            EXPECT_EQ(reading.options.help, c.help);
            // Order and repeats count: "-xix" must report x twice.
            EXPECT_EQ(reading.diagnostics, c.diagnostics);
            EXPECT_EQ(reading.next_word, c.next_word);
        }
    }
}

TEST(ReadOptions, KeepsTheLastValuesAsTyped)
{
    const struct {
        std::vector<const char*> words;
        // The text survives even where the number cannot: twenty nines stay twenty nines, and "
        // 12" keeps its space. After "-g8x" a later "-g", "-3" replaces the text with "-3".
        std::string gigabytes_text, megabytes_text;
    } cases[] = {
        {{"-i"}, "", ""},
        {{"-g", "99999999999999999999", "-i"}, "99999999999999999999", ""},
        {{"-g8x", "-m", " 12", "-g", "-3"}, "-3", " 12"},
        {{"-ig", "-e"}, "-e", ""}, // the next word, whatever it looks like
        {{"-m"}, "", ""}, // no value, no text
    };
    for (const auto& c : cases) {
        const OptionReading reading = read_after_program_name(c.words);
        SCOPED_TRACE(shown(c.words));
        EXPECT_EQ(reading.options.gigabytes_text, c.gigabytes_text);
        EXPECT_EQ(reading.options.megabytes_text, c.megabytes_text);
    }
}

TEST(ConvertValue, ReadsDecimalAndSaturates)
{
    const std::string many_nines(5000, '9');
    // 4002 characters that still mean 42, so length alone must not trigger saturation; leading
    // zeros have to be passed over first.
    const std::string many_zeros = std::string(4000, '0') + "42";
    const struct {
        std::string text;
        // The lowest value is spelled -2147483647 - 1 because 2147483648 does not fit a 32-bit int
        // before the minus is applied.
        std::int32_t value;
    } cases[] = {
        {"8", 8},
        {"8x", 8},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {" \t\n\v\f\r+12", 12},
        {"-12", -12},
        {"+-3", 0},
        {"- 3", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {many_nines, 2147483647},
        {"-" + many_nines, -2147483647 - 1},
        {many_zeros, 42},
        {"\xc3\xa9"
         "5",
         0},
    };
    for (const auto& c : cases) {
        // Only the first 20 characters are shown, which keeps a failure on the 5000 nines
        // readable; shorter texts appear whole.
        EXPECT_EQ(convert_value(c.text.c_str()), c.value) << "[" << c.text.substr(0, 20) << "]";
    }
}

} // namespace
