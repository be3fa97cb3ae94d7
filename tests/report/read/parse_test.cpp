// Reading saved outputs: every line form vantrel writes, the near misses it
// never writes, and where a faulty input is reported.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "format/result_lines.h"
#include "report/read/parse.h"
#include "report/read/text.h"
#include "report_run.h"

namespace {

// Checks the reader of saved outputs from single lines up to whole files. A line is first sorted
// into a kind, with its key and rate if it has them; a whole text is then gathered into a run, or
// refused with a message that names the file and, where one is at fault, the line. The helpers
// below feed the parser from a string or a fixture, so cases can be written inline or taken from
// real outputs. What counts as an interrupted run, as opposed to a damaged file, depends on where
// the incomplete line stands, and several tables pin that border.
Result<SavedRun> parse_text(const std::string& text, const std::string& name = "run.txt")
{
    std::istringstream input(text);
    return parse_run(input, name);
}

// The parser gets the bare fixture name and not its path, so expected messages do not depend on
// where the fixtures lie.
Result<SavedRun> parse_fixture(const std::string& name)
{
    // Binary mode hands line ends to the parser unchanged on any platform.
    std::ifstream file(fixture(name), std::ios::binary);
    // ASSERT_TRUE returns without a value and cannot be used in a function that returns a result,
    // so a missing fixture is recorded here and parsing goes on.
    EXPECT_TRUE(file) << name;
    return parse_run(file, name);
}

// Stands for the rate that vantrel prints as Inf.
constexpr double inf = INFINITY;

// The rate as the line writes it: the word before " Mb/s".
std::string rate_word(std::string_view line)
{
    // The ending " Mb/s" is five characters long and the line has to have it. From "INTEGER
    // Copy:      12345.67 Mb/s" what is left ends in the rate, and the text after the last space
    // is 12345.67.
    line.remove_suffix(5);
    return std::string(line.substr(line.rfind(' ') + 1));
}

// One good line with what it has to be read as. The key holds a block size in Kb for a sweep and 0
// for a kernel.
struct ResultCase {
    const char* line;
    RowKey key;
    double rate_mb_per_s; // NaN stands for NaN
};

TEST(ReadLine, ReadsEveryResultForm)
{
    // The forms cover both benchmarks' sweeps and kernels with the extremes of each field: blocks
    // from one digit to seven, rates of zero, Inf and NaN, and 390842023845.00, the largest finite
    // rate accepted.
    const ResultCase cases[] = {
        {"INTEGER | WRITING      1 Kb block: 31061.33 Mb/s", {Benchmark::fix_sweep, Operation::writing, 1}, 31061.33},
        {"INTEGER | READING    512 Kb block: 0.00 Mb/s", {Benchmark::fix_sweep, Operation::reading, 512}, 0},
        {"FL-POINT | WRITING 131072 Kb block: Inf Mb/s", {Benchmark::real_sweep, Operation::writing, 131072}, inf},
        {"FL-POINT | READING 2097152 Kb block: NaN Mb/s", {Benchmark::real_sweep, Operation::reading, 2097152}, NAN},
        {"INTEGER   Copy:      12345.67 Mb/s", {Benchmark::fix_flow, Operation::copy, 0}, 12345.67},
        {"INTEGER   Scale:     0.01 Mb/s", {Benchmark::fix_flow, Operation::scale, 0}, 0.01},
        {"INTEGER   Add:       381026304.00 Mb/s", {Benchmark::fix_flow, Operation::add, 0}, 381026304},
        {"INTEGER   Add:       390842023845.00 Mb/s", {Benchmark::fix_flow, Operation::add, 0}, 390842023845.0},
        {"FL-POINT  Triad:     Inf Mb/s", {Benchmark::real_flow, Operation::triad, 0}, inf},
        {"FL-POINT  AVERAGE:   NaN Mb/s", {Benchmark::real_flow, Operation::average, 0}, NAN},
    };
    for (const ResultCase& one : cases) {
        const LineReading reading = read_line(one.line);
        // The key and rate mean something only for a result line, so any other kind ends the test.
        ASSERT_EQ(reading.kind, LineKind::result) << one.line;
        EXPECT_TRUE(reading.key == one.key) << one.line;
        // NaN is unequal even to itself, so an equality check on it would fail for a correct
        // reading.
        if (std::isnan(one.rate_mb_per_s)) {
            EXPECT_TRUE(std::isnan(reading.rate_mb_per_s)) << one.line;
        } else {
            // Exact equality holds because the text and the literal in the table are rounded to
            // the same nearest double.
            EXPECT_EQ(reading.rate_mb_per_s, one.rate_mb_per_s) << one.line;
        }
        // Printing the number again has to give the same characters, which shows that reading lost
        // no digit of it.
        EXPECT_EQ(rate_text(reading.rate_mb_per_s), rate_word(one.line)) << "reprints as read";
        // The text is kept beside the number because read_clock_units works from the printed
        // characters.
        EXPECT_EQ(reading.rate_text, rate_word(one.line)) << "kept as read";
    }
}

TEST(ReadLine, SortsEveryOtherLine)
{
    struct Case {
        const char* line;
        LineKind kind;
    };
    // The border between truncated and foreign is whether more characters could still complete the
    // line. "123.45" lacks only its unit and is truncated. "1 Mb/s" already departs from two
    // decimals, and a bare 10000000000000 is over the limit whatever follows, so both are foreign.
    // Block sizes have to be powers of two, padded with spaces to a fixed width.
    const Case cases[] = {
        // Lines vantrel writes besides its results.
        {"", LineKind::other},
        {"---", LineKind::other},
        {"Vantrel (DOS) v1.21 - write and read rates of one core", LineKind::other},
        {"Vantrel (DOS) v1.22 - another banner", LineKind::other},
        {"Please choose at least one benchmark to run!", LineKind::other},
        {"For brief help, run with -h", LineKind::other},
        {"m [value] -- specifies # of megabytes per memory array (default is 16)", LineKind::other},
        {"      1 gigabyte = 1073741824 bytes", LineKind::other},
        {"vantrel: -m 5000 is outside the range of FIXsweep: 0 to 4095 megabytes per array", LineKind::other},
        {"4Gb per pass mode", LineKind::gigabytes_per_pass},
        {"-1Gb per pass mode", LineKind::gigabytes_per_pass},
        // Cut short: a proper beginning of a line vantrel writes.
        {"INTEGER | WRITING    512 Kb blo", LineKind::truncated},
        {"INTEGER | WRITING    512 Kb block:", LineKind::truncated},
        // A whole label with no rate: what a sweep prints before its timed run.
        {"INTEGER | WRITING    512 Kb block: ", LineKind::label},
        {"FL-POINT  Triad:     ", LineKind::label},
        {"INTEGER | WRITING    512 Kb block: 123.4", LineKind::truncated},
        {"INTEGER | WRITING    512 Kb block: 123.45", LineKind::truncated},
        {"INTEGER | WRITING    512 Kb block: 123.45 Mb/", LineKind::truncated},
        {"INTEGER | WRITING    512 Kb block: In", LineKind::truncated},
        {"FL-POINT | READING     6", LineKind::truncated},
        {"FL-POINT  Triad:     12", LineKind::truncated},
        {"INTEGER   Cop", LineKind::truncated},
        {"16Gb per pass", LineKind::truncated},
        {"Vantrel", LineKind::truncated},
        // Near misses vantrel never writes.
        {"INTEGER | WRITING 512 Kb block: 1.00 Mb/s", LineKind::foreign},
        {"INTEGER | WRITING     512 Kb block: 1.00 Mb/s", LineKind::foreign},
        {"INTEGER | WRITING  1048576 Kb block: 1.00 Mb/s", LineKind::foreign},
        {"INTEGER | WRITING 01048576 Kb block: 1.00 Mb/s", LineKind::foreign},
        {"INTEGER | WRITING    513 Kb block: 1.00 Mb/s", LineKind::foreign},
        {"INTEGER | WRITING      0 Kb block: 1.00 Mb/s", LineKind::foreign},
        {"INTEGER | WRITING    512 Kb block: 1.000 Mb/s", LineKind::foreign},
        {"INTEGER | WRITING    512 Kb block: 1 Mb/s", LineKind::foreign},
        {"INTEGER | WRITING    512 Kb block: 01.00 Mb/s", LineKind::foreign},
        {"INTEGER | WRITING    512 Kb block: inf Mb/s", LineKind::foreign},
        {"INTEGER | WRITING    512 Kb block: -nan Mb/s", LineKind::foreign},
        {"INTEGER | WRITING    512 Kb block: -1.00 Mb/s", LineKind::foreign},
        // Above (2^32 - 1) x 91 Mb/s, the most megabytes in one clock unit.
        {"INTEGER | WRITING    512 Kb block: 390842023845.01 Mb/s", LineKind::foreign},
        {"INTEGER | WRITING    512 Kb block: 1000000000000.00 Mb/s", LineKind::foreign},
        {"INTEGER | WRITING    512 Kb block: 10000000000000", LineKind::foreign},
        {"INTEGER | WRITING    512 Kb block: 1.00 Mb/s extra", LineKind::foreign},
        {"INTEGER | WRITING    512 Kb block: 1.00 MB/s", LineKind::foreign},
        {"integer | writing    512 Kb block: 1.00 Mb/s", LineKind::foreign},
        {" INTEGER | WRITING      1 Kb block: 1.00 Mb/s", LineKind::foreign},
        {"INTEGER | COPYING      1 Kb block: 1.00 Mb/s", LineKind::foreign},
        {"INTEGER  Copy:       1.00 Mb/s", LineKind::foreign},
        {"INTEGER   Copy:     1.00 Mb/s", LineKind::foreign},
        {"INTEGER   Copy: 1.00 Mb/s", LineKind::foreign},
        {"FL-POINT   Copy:      1.00 Mb/s", LineKind::foreign},
        {"INTEGER   Average:   1.00 Mb/s", LineKind::foreign},
        {"4 Gb per pass mode", LineKind::foreign},
        {"Gb per pass mode", LineKind::foreign},
        {"---- ", LineKind::foreign},
        {"Mem:           15995        4312", LineKind::foreign},
    };
    for (const Case& one : cases) {
        // The quotes in the message make trailing spaces visible, and those alone tell a label
        // from a truncated line.
        EXPECT_EQ(read_line(one.line).kind, one.kind) << '"' << one.line << '"';
    }
    // The sign is kept, so a negative pass size reaches later code as it was printed.
    EXPECT_EQ(read_line("-1Gb per pass mode").gigabytes_per_pass, -1);
    EXPECT_EQ(read_line(std::string("INTEGER   Scale:     ") + std::string(300, '9') + ".00 MiB/s").kind,
              LineKind::foreign);
    // A label has no rate but still gives its full key, which is how an interrupted run can name
    // the block it stopped at.
    EXPECT_TRUE(read_line("FL-POINT | READING     64 Kb block: ").key
                == (RowKey{Benchmark::real_sweep, Operation::reading, 64}));
}

TEST(ParseRun, KeepsEveryResultLineOfASavedRun)
{
    const Result<SavedRun> outcome = parse_fixture("machine-a.txt");
    // Later lines dereference the value, so a failed parse has to stop the test, with its message
    // shown.
    ASSERT_TRUE(outcome.value) << outcome.failure.message;
    const SavedRun& run = *outcome.value;
    EXPECT_EQ(run.name, "machine-a.txt");
    // Pass sizes are held as a list because one file may contain several outputs. This one has a
    // single entry.
    EXPECT_EQ(run.gigabytes_per_pass, std::vector<std::int64_t>{4});
    EXPECT_EQ(run.rates_mb_per_s.size(), 22u);
    EXPECT_EQ(run.rates_mb_per_s.at({Benchmark::fix_sweep, Operation::reading, 2}), 34673.12);
    // The average is stored under its own key as printed, like any kernel's rate.
    EXPECT_EQ(run.rates_mb_per_s.at({Benchmark::fix_flow, Operation::average, 0}), 12639.20);
    // Inf and NaN are results too: they are stored and counted, not dropped as unreadable.
    EXPECT_TRUE(std::isinf(run.rates_mb_per_s.at({Benchmark::real_sweep, Operation::writing, 1})));
    EXPECT_TRUE(std::isnan(run.rates_mb_per_s.at({Benchmark::real_flow, Operation::scale, 0})));
    EXPECT_TRUE(std::isnan(run.rates_mb_per_s.at({Benchmark::real_flow, Operation::average, 0})));
}

TEST(ParseRun, TakesEachLinesPassSizeFromItsOwnOutput)
{
    // Two outputs saved one after the other, as the recorder saves the
    // sweeps and the kernels: `vantrel -if -m 2 -g 1` and then
    // `vantrel -ep -m 4 -g 2`, each with its banner and pass-size line.
    const Result<SavedRun> outcome = parse_fixture("two-outputs.txt");
    ASSERT_TRUE(outcome.value) << outcome.failure.message;
    const SavedRun& run = *outcome.value;
    // The sizes are listed in the order of their lines in the file.
    EXPECT_EQ(run.gigabytes_per_pass, (std::vector<std::int64_t>{1, 2}));
    // The pass size is looked up by row. The sweeps come from the output at 1 Gb and the kernels
    // from the one at 2 Gb, so a single size for the file would be wrong for one of them.
    EXPECT_EQ(run.line_gigabytes_per_pass.at({Benchmark::fix_sweep, Operation::writing, 1}), 1);
    EXPECT_EQ(run.line_gigabytes_per_pass.at({Benchmark::real_sweep, Operation::reading, 2048}), 1);
    EXPECT_EQ(run.line_gigabytes_per_pass.at({Benchmark::fix_flow, Operation::copy, 0}), 2);
    EXPECT_EQ(run.line_gigabytes_per_pass.at({Benchmark::real_flow, Operation::average, 0}), 2);
    // Two sweeps, each writing and reading 12 blocks from 1 to 2048 Kb, make 48 lines. Four
    // kernels and an average for each of the two number types make 10.
    EXPECT_EQ(run.rates_mb_per_s.size(), 48u + 10u);
    // A line before any pass-size line has none.
    EXPECT_TRUE(parse_text("INTEGER   Copy:      1.50 Mb/s\n").value->line_gigabytes_per_pass.empty());
}

TEST(ParseRun, TakesLineEndingsAsTheyComeButNotPartOfALine)
{
    // A log saved through a terminal ends its lines in CR LF, and an edited
    // file may lack the last line end; the lines themselves are whole.
    const Result<SavedRun> outcome
        = parse_text("4Gb per pass mode\r\n\r\nINTEGER   Copy:      1.50 Mb/s\r\nINTEGER   Add:       2.50 Mb/s");
    ASSERT_TRUE(outcome.value) << outcome.failure.message;
    // Two results show that the carriage return did not spoil the first rate and that the last
    // line counts without a line end.
    EXPECT_EQ(outcome.value->rates_mb_per_s.size(), 2u);
    EXPECT_EQ(outcome.value->rates_mb_per_s.at({Benchmark::fix_flow, Operation::add, 0}), 2.5);
}

TEST(ParseRun, UsesARunVantrelWasInterruptedIn)
{
    // A run of one sweep line. Nothing in it says that another block was due, so it counts as
    // complete by itself, and the cases below add the sign of an interruption.
    const std::string lines = "4Gb per pass mode\n\nINTEGER | WRITING      1 Kb block: 1.00 Mb/s\n";
    const RowKey writing_2{Benchmark::fix_sweep, Operation::writing, 2};
    struct Case {
        std::string text;
        std::size_t result_lines;
        std::optional<RowKey> interrupted_at;
    };
    // The two kinds of benchmark show an interruption differently. A sweep needs a label without a
    // rate, which names its own block. The kernels have a fixed order of copy, scale, add, triad
    // and average, so a set that ends before its average was stopped at the one after its last
    // line: after scale, that is add.
    const Case cases[] = {
        // A sweep's label is on the file before its timed run: with or
        // without a line end after it, or CR LF from a terminal log.
        {lines + "INTEGER | WRITING      2 Kb block: ", 1, writing_2},
        {lines + "INTEGER | WRITING      2 Kb block: \n", 1, writing_2},
        {lines + "INTEGER | WRITING      2 Kb block: \r\n", 1, writing_2},
        {"INTEGER   Copy:      1.50 Mb/s\nINTEGER   Scale:     ", 1, RowKey{Benchmark::fix_flow, Operation::scale, 0}},
        // A kernel prints its line after its timed run: a set cut short
        // was stopped during the next kernel.
        {"INTEGER   Copy:      1.50 Mb/s\nINTEGER   Scale:     1.50 Mb/s\n", 2,
         RowKey{Benchmark::fix_flow, Operation::add, 0}},
        {"FL-POINT  Triad:     1.50 Mb/s\n---\n", 1, RowKey{Benchmark::real_flow, Operation::average, 0}},
        // Complete runs.
        {lines, 1, std::nullopt},
        {"INTEGER   Triad:     1.50 Mb/s\n---\nINTEGER   AVERAGE:   1.50 Mb/s\n\n", 2, std::nullopt},
    };
    for (const Case& one : cases) {
        const Result<SavedRun> outcome = parse_text(one.text);
        ASSERT_TRUE(outcome.value) << one.text << "\n" << outcome.failure.message;
        // The label that marks the interruption is not counted as a result.
        EXPECT_EQ(outcome.value->rates_mb_per_s.size(), one.result_lines) << one.text;
        // Both sides are optionals, so a complete run has to leave the field empty and not merely
        // hold a default key.
        EXPECT_EQ(outcome.value->interrupted_at, one.interrupted_at) << one.text;
    }

    const Result<SavedRun> cut = parse_fixture("interrupted.txt");
    ASSERT_TRUE(cut.value) << cut.failure.message;
    EXPECT_EQ(interruption_text(*cut.value),
              "interrupted.txt: vantrel was interrupted during FIXsweep reading 128 KiB; 18 complete result lines are "
              "used");
    // value_or keeps a failed parse from being dereferenced: the empty run it supplies simply
    // fails the comparison. The case also covers the wording for a single line and the escaping of
    // a control byte in the name.
    EXPECT_EQ(interruption_text(parse_text("INTEGER   Copy:      1.50 Mb/s\n", "\x1b.txt").value.value_or(SavedRun{})),
              "\\033.txt: vantrel was interrupted during FIXflow scale; the one complete result line is used");
    // An empty text means there is nothing to warn about.
    EXPECT_EQ(interruption_text(parse_text(lines).value.value_or(SavedRun{})), "");
}

TEST(ParseRun, NamesTheFileAndLineOfAFault)
{
    // Each outcome is computed while the table is built, so every text is parsed before the first
    // check runs.
    struct Case {
        Result<SavedRun> outcome;
        const char* message; // as the failure says it
    };
    // A fault tied to a line gives its number, counted from 1 with empty lines included, while a
    // fault of the whole input gives only the name. Quoted lines are cut to their first 60 bytes,
    // followed by "...". The pair of long lines pins the length limit from both sides: 4097 bytes
    // are refused for their length, but 4096 are read and refused for what they say.
    const Case cases[] = {
        {parse_fixture("truncated.txt"),
         "truncated.txt:7: truncated line \"INTEGER | WRITING    512 Kb blo\" "
         "(an interrupted run?); remove it to use the rest"},
        {parse_fixture("foreign.txt"),
         "foreign.txt:1: not vantrel output: \"               total        used   "
         "     free      shared  bu...\""},
        {parse_fixture("usage.txt"), "usage.txt: no result line: not vantrel output"},
        {parse_text("", "-"), "(standard input): empty input: not vantrel output"},
        // A cut line is refused wherever it is, not only at the end.
        {parse_text("INTEGER   Copy:      1.50 Mb/s\nINTEGER   Scale:     1.5\nINTEGER   Add:       2.50 Mb/s\n"),
         "run.txt:2: truncated line \"INTEGER   Scale:     1.5\" (an interrupted run?); remove it to use the rest"},
        // Two runs saved into one file would mix their rates.
        {parse_text("INTEGER | WRITING      1 Kb block: 1.00 Mb/s\n\nINTEGER | WRITING      1 Kb block: 2.00 Mb/s\n"),
         "run.txt:3: FIXsweep writing 1 KiB again, first on line 1; save each run in its own file"},
        // A label alone is the end of an interrupted run, and nowhere else.
        {parse_text("INTEGER | WRITING      1 Kb block: \nINTEGER | WRITING      2 Kb block: 1.00 Mb/s\n"),
         "run.txt:1: truncated line \"INTEGER | WRITING      1 Kb block: \" (an interrupted run?); remove it to use "
         "the rest"},
        {parse_text("INTEGER   Copy:      1.50 Mb/s\nINTEGER   Scale:     \n\n"),
         "run.txt:2: truncated line \"INTEGER   Scale:     \" (an interrupted run?); remove it to use the rest"},
        {parse_text("4Gb per pass mode\n\nFL-POINT | WRITING      1 Kb block: "),
         "run.txt: vantrel was interrupted during REALsweep writing 1 KiB, before its first result: nothing to "
         "compare"},
        // A rate vantrel cannot print was written by hand.
        {parse_fixture("huge-rate.txt"),
         "huge-rate.txt:6: not vantrel output: \"INTEGER   Scale:     "
         "999999999999999999999999999999999999999...\""},
        // Longer than any line of vantrel's: refused without reading on.
        {parse_text("INTEGER   Copy:      1.50 Mb/s\n" + std::string(4097, 'x') + "\n"),
         "run.txt:2: not vantrel output: a line longer than 4096 bytes"},
        {parse_text(std::string(4096, 'x')),
         "run.txt:1: not vantrel output: \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\""},
        // Bytes no terminal shows are shown as '?'.
        {parse_text("INTEGER   Copy:      1.50 Mb/s\n\x01\x1b[0m\n"),
         "run.txt:2: not vantrel output: \"\\001\\033[0m\""},
    };
    for (const Case& one : cases) {
        // An input that is wrongly accepted has no message to compare, so the test stops there and
        // shows the one that was due.
        ASSERT_FALSE(one.outcome.value) << one.message;
        EXPECT_EQ(one.outcome.failure.message, one.message);
    }
}

TEST(Names, DisplayNameEscapesEveryControlByteAndNothingElse)
{
    // A newline is shown as \n and the other control bytes as three octal digits: 0x1b is 27, so
    // \033, and 0x7f is \177. A backslash is not doubled, so a shown name cannot always be turned
    // back into the real one. The name with a NUL is built with an explicit length, as a plain
    // literal would end at that byte.
    const std::pair<std::string, std::string> cases[] = {
        {"run-1.txt", "run-1.txt"},
        {"\x1b[31mred\x1b[0m.txt", "\\033[31mred\\033[0m.txt"},
        {"two\nlines", "two\\nlines"},
        {std::string("a\0b", 3), "a\\000b"},
        {"tab\there\r\x7f", "tab\\011here\\015\\177"},
        {"caf\xc3\xa9 back\\slash", "caf\xc3\xa9 back\\slash"}, // UTF-8 and printable bytes unchanged
    };
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(display_name(name), shown);
    }
    // A lone dash means standard input and gets a readable label, while other names are escaped as
    // display_name does it.
    EXPECT_EQ(input_label("-"), "(standard input)");
    EXPECT_EQ(input_label("\x1b"), "\\033");
}

TEST(Text, FixedTextWritesNonFiniteValuesAsVantrelDoes)
{
    EXPECT_EQ(fixed_text(1.0 / 3.0, 2), "0.33");
    // The product is beyond the largest double, about 1.8e308, and becomes infinity. The next line
    // does the same with a minus sign, which has to be kept.
    EXPECT_EQ(fixed_text(1e300 * 1e10, 2), "Inf");
    EXPECT_EQ(fixed_text(-1e300 * 1e10, 1), "-Inf");
    EXPECT_EQ(fixed_text(std::nan(""), 2), "NaN");
    EXPECT_EQ(fixed_text(-std::nan(""), 1), "NaN"); // the C library writes -nan
}

} // namespace
