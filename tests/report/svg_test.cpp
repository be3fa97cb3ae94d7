// The chart read back by a real XML parser (xmllint) and drawn by a real
// renderer (rsvg-convert). Both tools must be installed: a missing one
// fails the test, as CI installs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "command_run.h"
#include "report/parse.h"
#include "report/svg.h"
#include "report/xml_text.h"

namespace {

// Each row pairs raw bytes with the text expected back. A failure prints the raw input, so the row
// at fault can be found without counting.
TEST(XmlText, EscapesMarkupAndReplacesWhatXmlCannotHold)
{
    // The UTF-8 bytes of U+FFFD, the replacement character.
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        std::string text;
        std::string escaped;
    };
    // The number of replacements is part of the contract. Malformed UTF-8 gets one per byte: two
    // for the overlong pair, three for the encoded surrogate, two for the cut sequence. U+FFFE is
    // well-formed UTF-8 that XML does not allow, so its three bytes decode as one character and
    // get a single replacement.
    const Case cases[] = {
        {"run-1.txt", "run-1.txt"},
        {"a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d&apos;"},
        {"tab\tand caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "tab\tand caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"bell\x07", "bell" + replacement},
        {"latin-1 caf\xE9", "latin-1 caf" + replacement},
        {"overlong \xC0\xAF", "overlong " + replacement + replacement},
        {"surrogate \xED\xA0\x80", "surrogate " + replacement + replacement + replacement},
        {"cut \xE2\x82", "cut " + replacement + replacement},
        {"not a character \xEF\xBF\xBE", "not a character " + replacement},
    };
    for (const Case& one : cases) {
        EXPECT_EQ(xml_text(one.text), one.escaped) << one.text;
    }
}

// The name both finds the fixture and labels the run, so it is what the legend shows. A parse
// error is recorded as a failure, but the run is still returned, because a fatal assertion cannot
// be used in a function that returns a value.
SavedRun parsed_fixture(const std::string& name)
{
    std::istringstream input(read_file(fixture(name)));
    ParseOutcome outcome = parse_run(input, name);
    EXPECT_FALSE(outcome.error) << name;
    return outcome.run;
}

// The chart in a directory of its own; the test removes it with remove_chart.
std::string saved_chart(const std::vector<SavedRun>& runs, const std::vector<Series>& series)
{
    const std::string path = make_temporary_directory() + "/chart.svg";
    write_file(path, svg_chart(runs, series, 10));
    return path;
}

// Deletes the whole directory that holds the chart, including files written beside it. Pass only a
// path from saved_chart, whose directory holds nothing else.
void remove_chart(const std::string& path)
{
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

// Well-formed by xmllint, with nothing on standard error.
void expect_well_formed(const std::string& path)
{
    const CommandRun run = run_command({"xmllint", "--noout", path});
    // 127 is the conventional exit status for a command that was not found. The assertion leaves
    // this helper only; the calling test goes on.
    ASSERT_NE(run.exit_status, 127) << "xmllint is missing: install libxml2-utils";
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // Checked apart from the status, since a tool can warn and still exit with 0.
    EXPECT_EQ(run.err, "");
}

// The value of an XPath expression over the chart, as xmllint prints it.
std::string xpath(const std::string& path, const std::string& expression)
{
    const CommandRun run = run_command({"xmllint", "--xpath", expression, path});
    EXPECT_EQ(run.exit_status, 0) << expression << "\n" << run.err;
    std::string value = run.out;
    // Drops the one newline that ends the printed result, so callers can compare with plain text.
    if (!value.empty() && value.back() == '\n') {
        value.pop_back();
    }
    return value;
}

// Compares the whole class attribute, so an element with a second class would not be counted. The
// kind is pasted between single quotes and must not contain one.
std::string count_of(const std::string& path, const std::string& kind)
{
    return xpath(path, "count(//*[@class='" + kind + "'])");
}

TEST(SvgChart, DrawsEachSweepWithACurvePerInputAndTheKernelsAsBars)
{
    std::vector<SavedRun> runs{parsed_fixture("machine-a.txt"), parsed_fixture("machine-b.txt")};
    // The name is replaced after parsing, since the fixture is found by its real name. The byte
    // 0xFF cannot occur in UTF-8.
    runs[1].name = "b&<\xFF.txt"; // a file name need not be valid UTF-8
    const std::string path = saved_chart(runs, make_series(2, 1));
    expect_well_formed(path);

    EXPECT_EQ(xpath(path, "count(//*[@class='sweep'])"), "4");
    EXPECT_EQ(count_of(path, "curve"), "8") << "four sweeps, two inputs";
    // The points, bars and non-finite marks add up to 27 + 13 + 3 = 43, one for each of the 22 and
    // 21 results in the two fixtures.
    EXPECT_EQ(count_of(path, "point"), "27") << "11 finite rates of the first input, 16 of the second";
    EXPECT_EQ(count_of(path, "bar"), "13") << "10 FIXflow, 3 finite REALflow of the first input";
    EXPECT_EQ(count_of(path, "non-finite"), "3") << "one Inf, two NaN";
    EXPECT_EQ(count_of(path, "spread"), "0") << "no repeats";
    EXPECT_EQ(count_of(path, "legend"), "2");
    // XPath gives the text with its entities resolved, so & and < come back plain while the bad
    // byte stays replaced. local-name() is needed because a bare "text" would not match an element
    // in the SVG namespace.
    EXPECT_EQ(xpath(path, "string((//*[@class='legend'])[2]/*[local-name()='text'])"),
              "[2] b&<\xEF\xBF\xBD.txt (16Gb per pass)");
    EXPECT_EQ(xpath(path, "count(//*[@class='axis-title'][.='block size (Kb, base-2 scale)'])"), "4");
    EXPECT_EQ(xpath(path, "count(//*[@class='axis-title'][.='rate (Mb/s)'])"), "5");
    remove_chart(path);
}

TEST(SvgChart, MarksTheBlockSizesWhereASweepStepsDown)
{
    const std::string path = saved_chart({parsed_fixture("steps.txt")}, make_series(1, 1));
    expect_well_formed(path);
    // The child step ties the marks to one sweep, so a mark drawn in the wrong panel fails here.
    EXPECT_EQ(xpath(path, "count(//*[@id='FIXsweep-writing']/*[@class='step-down'])"), "3");
    EXPECT_EQ(xpath(path, "count(//*[@id='FIXsweep-reading']/*[@class='step-down'])"), "0");
    for (const char* label : {"32 Kb", "512 Kb", "8192 Kb"}) {
        EXPECT_EQ(xpath(path, std::string("count(//*[@class='step-label'][.='") + label + "'])"), "1") << label;
    }
    remove_chart(path);
}

TEST(SvgChart, DrawsRepeatsByTheirMedianWithTheirSpread)
{
    // Each file is given twice, so pairs of repeats have equal rates. The medians equal the single
    // readings, and a spread of zero width must still be drawn.
    const std::vector<SavedRun> runs{parsed_fixture("machine-a.txt"), parsed_fixture("machine-a.txt"),
                                     parsed_fixture("machine-b.txt"), parsed_fixture("machine-b.txt")};
    const std::string path = saved_chart(runs, make_series(4, 2));
    expect_well_formed(path);
    EXPECT_EQ(count_of(path, "curve"), "8");
    EXPECT_EQ(count_of(path, "spread"), "40") << "one for each finite median: 11 + 8 and 16 + 5";
    remove_chart(path);
}

// PNG width and height, from the IHDR chunk that follows the signature.
std::pair<unsigned, unsigned> png_size(const std::string& png)
{
    // Reads four bytes, most significant first: 00 00 03 20 gives 3 * 256 + 32 = 800.
    const auto word = [&](std::size_t at) {
        unsigned value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // The cast matters where char is signed: a byte of 0x80 or more would otherwise extend
            // its sign and set the upper bits.
            value = value << 8 | static_cast<unsigned char>(png[at + i]);
        }
        return value;
    };
    // Eight bytes of signature, four of chunk length and four of chunk type come before the width
    // at 16; the height follows at 20. The caller must make sure that the data has at least 24
    // bytes.
    return {word(16), word(20)};
}

TEST(SvgChart, RendersToPng)
{
    const std::vector<SavedRun> runs{parsed_fixture("machine-a.txt"), parsed_fixture("machine-b.txt"),
                                     parsed_fixture("steps.txt")};
    // One repeat draws three separate inputs; three repeats merge them into a single series, which
    // brings the spread marks into the rendering.
    for (const std::size_t repeats : {std::size_t{1}, std::size_t{3}}) {
        const std::string path = saved_chart(runs, make_series(runs.size(), repeats));
        // Written beside the chart, so remove_chart deletes it too.
        const std::string png_path = path + ".png";
        const CommandRun run = run_command({"rsvg-convert", "--format=png", "--output=" + png_path, path});
        ASSERT_NE(run.exit_status, 127) << "rsvg-convert is missing: install librsvg2-bin";
        EXPECT_EQ(run.exit_status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string png = read_file(png_path);
        // Must come before png_size, which indexes up to byte 23 without a check of its own.
        ASSERT_GT(png.size(), 24u);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
        const std::string width = xpath(path, "string(/*/@width)");
        const std::string height = xpath(path, "string(/*/@height)");
        // The picture must have the size that the root element declares. std::stoul stops at the
        // first character that is not a digit, so a unit after the number would not matter.
        EXPECT_EQ(png_size(png),
                  std::make_pair(static_cast<unsigned>(std::stoul(width)), static_cast<unsigned>(std::stoul(height))));
        remove_chart(path);
    }
}

} // namespace
