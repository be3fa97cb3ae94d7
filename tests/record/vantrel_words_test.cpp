// vantrel's option words read as vantrel reads them, so that vantrel-record
// refuses what vantrel would only warn about or pass over.
#include <gtest/gtest.h>

#include "common/files.h"
#include "record/vantrel_words.h"
#include "record_run.h"

namespace {

// Checks the reading of vantrel's words at two levels. The first test hands word lists to
// vantrel_words_refusal and compares the text it returns, where an empty text means the words are
// accepted. The second runs the recorder as a child with one of those faults and checks its
// status, its message and that its directory stays empty.
TEST(VantrelWords, RefusesWhatVantrelWouldOnlyWarnAboutOrPassOver)
{
    const std::string not_asked_for = ", and the run would not be the one asked for";
    // A refused number is shown with what vantrel would take it for: "-m8x" is told as "-m 8x"
    // read as 8, "x" and an empty value as 0. A leading space is refused too, though " 8" would
    // still read as 8. Two faults in one list share a single refusal, as with "-iqe" and "-m".
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-i", "-g", "32", "-m128", "-fep"}, ""},
        {{"-i", "--"}, ""},
        // -g takes -i as its value, as vantrel does, and would read it as 0.
        {{"-g", "-i", "-e"}, "vantrel would read \"-g -i\" as -g 0: give -g a whole number"},
        {{"-i", "-m", "x"}, "vantrel would read \"-m x\" as -m 0: give -m a whole number"},
        {{"-i", "-g", "O"}, "vantrel would read \"-g O\" as -g 0: give -g a whole number"},
        {{"-i", "-g", ""}, "vantrel would read \"-g \" as -g 0: give -g a whole number"},
        {{"-i", "-m8x"}, "vantrel would read \"-m 8x\" as -m 8: give -m a whole number"},
        {{"-i", "-g", " 8"}, "vantrel would read \"-g  8\" as -g 8: give -g a whole number"},
        {{"-i", "-g", "x", "-g", "8"}, ""}, // the last value is the one vantrel uses
        {{"-i", "-g0", "-m", "0016"}, ""},
        {{"-i", "-g"},
         "vantrel would only warn (option requires an argument -- 'g') and run without it" + not_asked_for},
        {{"-ix"}, "vantrel would only warn (invalid option -- 'x') and run without it" + not_asked_for},
        {{"-iqe", "-m"},
         "vantrel would only warn (invalid option -- 'q'; option requires an argument -- 'm') and run without it"
             + not_asked_for},
        {{"-i", "8"},
         "vantrel would pass over \"8\" and every word after it (its options end at the first word that is not an "
         "option)"
             + not_asked_for},
        {{"-i", "--", "-g", "8"},
         "vantrel would pass over \"-g\" and every word after it (its options end at \"--\")" + not_asked_for},
        {{"-e", "-", "-i"},
         "vantrel would pass over \"-\" and every word after it (its options end at a lone \"-\")" + not_asked_for},
    };
    for (const auto& [words, refusal] : cases) {
        EXPECT_EQ(vantrel_words_refusal(words), refusal) << testing::PrintToString(words);
    }
}

TEST(VantrelWords, TheRecorderRefusesThemBeforeAnythingRuns)
{
    ScratchDirectory dir;
    const ProgramRun run = run_recorder({dir.path + "/box", "-i", "-g"});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err,
              "vantrel-record: vantrel would only warn (option requires an argument -- 'g') and run without "
              "it, and the run would not be the one asked for\n"
              "Try 'vantrel-record --help' for more information.\n");
    // An empty directory shows that the refusal came before an output, machine or pending file was
    // made for NAME.
    EXPECT_TRUE(file_names(dir.path).empty());
}

} // namespace
