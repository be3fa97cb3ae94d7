// The notes on sweep lines that ran no repetition: a block larger than the
// gigabytes per pass is named as such, not taken for a short timed run.
#include <gtest/gtest.h>

#include <sstream>

#include "report/model/comparison.h"
#include "report/read/parse.h"
#include "report/view/table.h"

namespace {

std::string notes_for(const std::string& output)
{
    std::istringstream input(output);
    Result<SavedRun> run = parse_run(input, "big.txt");
    EXPECT_TRUE(run.value) << run.failure.message;
    const std::vector<SavedRun> runs{*run.value};
    return notes_text(build_comparison(runs, make_series(1, 1), {std::nullopt}, false, 10));
}

TEST(Repetition, ABlockLargerThanThePassIsNamedNotTakenForAShortRun)
{
    const std::string head = "Vantrel (DOS) v1.21 - write and read rates of one core\n\n1Gb per pass mode\n\n";
    // 1 Gb per pass: the 1048576 Kb block is repeated once (6 units), the 2097152 Kb
    // block never; its timed run was empty, and printed Inf or a rate of
    // whatever clock step it happened to cross.
    const std::string lines = "INTEGER | WRITING 1048576 Kb block: 15530.67 Mb/s\n"
                              "INTEGER | WRITING 2097152 Kb block: Inf Mb/s\n"
                              "INTEGER | READING 1048576 Kb block: 15530.67 Mb/s\n"
                              "INTEGER | READING 2097152 Kb block: 18636.80 Mb/s\n";
    EXPECT_EQ(notes_for(head + lines),
              "big.txt: 2 lines under 100 clock units (worst +/-20.0%); -g 20 would time every line for 100 units or "
              "more\n"
              "big.txt: 2 sweep lines of 2097152 Kb blocks and up: no repetition: the block is larger than -g 1 "
              "gigabytes, so their rates time nothing\n");
    // At 2 Gb per pass every block is repeated: an Inf line is then a
    // timed run under one clock unit.
    const std::string two = "Vantrel (DOS) v1.21 - write and read rates of one core\n\n2Gb per pass mode\n\n"
                            "INTEGER | WRITING 2097152 Kb block: Inf Mb/s\n";
    EXPECT_EQ(notes_for(two), "big.txt: 1 line under 100 clock units, 1 of them Inf (under one unit)\n");
}

} // namespace
