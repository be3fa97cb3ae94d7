// What each way a run can end means for the recording: its messages in
// order, whether it goes on, its exit status and the signal it stops by;
// and the texts of what a stopped recording leaves undone.
#include <csignal>

#include <gtest/gtest.h>

#include "record/run_end.h"

namespace {

// Builds run ends by hand and compares what run_verdict makes of them, so no recording has to run.
// place and end_of supply the common parts, and the tests of run_verdict then set the fields a
// case turns on. In the long table one RunEnd is often changed and pushed again, so the order of
// those statements decides what each row holds. The later tests check texts made on their own: the
// tails for runs and CPUs left over, signal names and the closing line.
SavedPlace place(std::uint32_t number, bool machine_written = true)
{
    SavedPlace saved{number, "box-" + std::to_string(number) + ".txt", "box-" + std::to_string(number) + ".machine",
                     std::nullopt};
    if (!machine_written) {
        saved.machine_failure = Failure{"cannot write box-1.machine: File too large"};
    }
    return saved;
}

// A run's end of run 1 of 3, in a survey with CPUs 5 and 6 still to come.
RunEnd end_of(RunFate fate, RunCause cause)
{
    // Fields not set here keep RunEnd's own defaults, and the expected rows count on that: a case
    // without a signal, a failure or result lines leaves those alone.
    RunEnd end;
    end.fate = fate;
    end.cause = cause;
    end.run = 1;
    end.runs = 3;
    // The text brings its own leading "; " because it is joined to the end of a message. Every end
    // made here carries it, so a row whose messages lack it shows that such an end leaves it out.
    end.not_surveyed = "; cpus 5-6 not surveyed";
    return end;
}

TEST(RunEnd, EachEndHasItsMessagesAndStatus)
{
    struct Case {
        const char* what;
        RunEnd end;
        std::vector<std::string> messages;
        bool go_on;
        int exit_status;
        int stop_signal;
    };
    // Each row takes a copy of the RunEnd it is given, so changing the variable afterwards leaves
    // the rows already pushed as they were.
    std::vector<Case> cases;

    RunEnd saved = end_of(RunFate::saved, RunCause::finished);
    saved.place = place(1);
    cases.push_back({"saved", saved, {}, true, 0, 0});
    saved.disturbance = "other work ran on CPU 7 for 3.10 s in 61.20 s (5.1 %)";
    cases.push_back({"saved, disturbed",
                     saved,
                     {"run 1 of 3 was disturbed: other work ran on CPU 7 for 3.10 s in 61.20 s (5.1 %); it is kept"},
                     true,
                     0,
                     0});
    RunEnd side_b = saved;
    side_b.side = "side b's ";
    cases.push_back({"saved, disturbed, on side b of an alternated recording",
                     side_b,
                     {"side b's run 1 of 3 was disturbed: other work ran on CPU 7 for 3.10 s in 61.20 s (5.1 %); it is "
                      "kept"},
                     true,
                     0,
                     0});
    // `saved` still carries its disturbance, yet the one message expected is about the machine
    // file. Losing that file ends the recording although the run is saved: go_on is false and the
    // status is 1.
    saved.place = place(1, false);
    cases.push_back({"saved without its machine file",
                     saved,
                     {"cannot write box-1.machine: File too large; box-1.txt is saved without its machine file "
                      "box-1.machine; runs 2 to 3 of 3 not started; cpus 5-6 not surveyed"},
                     false,
                     1,
                     0});

    RunEnd kept = end_of(RunFate::kept, RunCause::stopped);
    kept.interruption = SIGINT;
    kept.killed_by = SIGINT;
    kept.results = 1;
    kept.place = place(1);
    cases.push_back({"kept when stopped",
                     kept,
                     {"stopped by SIGINT; run 1 of 3 was interrupted: its one complete result line is kept in "
                      "box-1.txt, with box-1.machine; runs 2 to 3 of 3 not started; cpus 5-6 not surveyed"},
                     false,
                     128 + SIGINT,
                     SIGINT});
    // The lost machine file now gets a second message, and the first no longer says "with
    // box-1.machine". The status stays 128 + SIGINT, which is 130, and does not become 1: the stop
    // outranks the failure.
    kept.place = place(1, false);
    kept.results = 7;
    cases.push_back({"kept without its machine file",
                     kept,
                     {"stopped by SIGINT; run 1 of 3 was interrupted: its 7 complete result lines are kept in "
                      "box-1.txt; runs 2 to 3 of 3 not started; cpus 5-6 not surveyed",
                      "cannot write box-1.machine: File too large; box-1.txt is saved without its machine file "
                      "box-1.machine"},
                     false,
                     128 + SIGINT,
                     SIGINT});
    RunEnd killed_kept = end_of(RunFate::kept, RunCause::vantrel_killed);
    // With killed_by set and no interruption, the end is told as vantrel's own death. The status
    // is still 128 plus the signal, but stop_signal is 0.
    killed_kept.killed_by = SIGTERM;
    killed_kept.results = 2;
    killed_kept.place = place(2);
    // Run 3 with file number 2 shows that the file names come from the place and not from the run.
    // As run 3 is the last, nothing is listed as not started.
    killed_kept.run = 3;
    cases.push_back({"kept when vantrel was terminated",
                     killed_kept,
                     {"vantrel was killed by SIGTERM (Terminated); run 3 of 3 was interrupted: its 2 complete result "
                      "lines are kept in box-2.txt, with box-2.machine; cpus 5-6 not surveyed"},
                     false,
                     128 + SIGTERM,
                     0});

    RunEnd stopped = end_of(RunFate::discarded, RunCause::stopped);
    stopped.interruption = SIGHUP;
    stopped.killed_by = SIGHUP;
    cases.push_back({"stopped before a result",
                     stopped,
                     {"stopped by SIGHUP; run 1 of 3 not saved; cpus 5-6 not surveyed"},
                     false,
                     128 + SIGHUP,
                     SIGHUP});
    stopped.failure = Failure{"cannot write box-1.txt: No space left on device"};
    cases.push_back({"stopped, with results that could not be kept",
                     stopped,
                     {"stopped by SIGHUP; cannot write box-1.txt: No space left on device; run 1 of 3 not saved; "
                      "cpus 5-6 not surveyed"},
                     false,
                     128 + SIGHUP,
                     SIGHUP});

    // Unlike the kept run above, a discarded one whose vantrel was killed does not mention the
    // CPUs left over.
    RunEnd killed = end_of(RunFate::discarded, RunCause::vantrel_killed);
    killed.killed_by = SIGKILL;
    cases.push_back({"vantrel killed",
                     killed,
                     {"vantrel was killed by SIGKILL (Killed); run 1 of 3 not saved"},
                     false,
                     128 + SIGKILL,
                     0});
    RunEnd failed = end_of(RunFate::discarded, RunCause::vantrel_failed);
    failed.exit_status = 3;
    cases.push_back(
        {"vantrel failed", failed, {"vantrel failed with exit status 3; run 1 of 3 not saved"}, false, 3, 0});

    // Nothing ran, so the failure stands alone; the next case fails while vantrel runs and adds
    // "run 1 of 3 not saved".
    RunEnd not_started = end_of(RunFate::discarded, RunCause::not_started);
    not_started.failure = Failure{"cannot write box-1.txt: Permission denied", 1};
    cases.push_back({"not started", not_started, {"cannot write box-1.txt: Permission denied"}, false, 1, 0});
    RunEnd cannot_record = end_of(RunFate::discarded, RunCause::cannot_record);
    cannot_record.failure = Failure{"cannot write box-1.txt: File too large", 1};
    cases.push_back({"a failure while vantrel ran",
                     cannot_record,
                     {"cannot write box-1.txt: File too large; run 1 of 3 not saved"},
                     false,
                     1,
                     0});
    RunEnd unsaved = end_of(RunFate::discarded, RunCause::finished);
    unsaved.failure = Failure{"cannot write box-1.machine: Read-only file system"};
    cases.push_back({"finished but not saved",
                     unsaved,
                     {"cannot write box-1.machine: Read-only file system; run 1 of 3 not saved"},
                     false,
                     1,
                     0});

    for (const Case& one : cases) {
        SCOPED_TRACE(one.what);
        const RunVerdict verdict = run_verdict(one.end, false);
        EXPECT_EQ(verdict.messages, one.messages);
        EXPECT_EQ(verdict.go_on, one.go_on);
        EXPECT_EQ(verdict.exit_status, one.exit_status);
        EXPECT_EQ(verdict.stop_signal, one.stop_signal);
    }
}

TEST(RunEnd, ASavedRunSaysWhereItWentOnlyBesideTheProgressLine)
{
    RunEnd saved = end_of(RunFate::saved, RunCause::finished);
    saved.place = place(4);
    EXPECT_EQ(run_verdict(saved, true).messages, std::vector<std::string>{"saved box-4.txt and box-4.machine"});
    EXPECT_TRUE(run_verdict(saved, false).messages.empty());
}

TEST(RunEnd, WhatAStoppedRecordingLeavesUndone)
{
    EXPECT_EQ(runs_not_started(3, 3), "");
    EXPECT_EQ(runs_not_started(2, 3), "; run 3 of 3 not started");
    EXPECT_EQ(runs_not_started(1, 3), "; runs 2 to 3 of 3 not started");
    const std::vector<SurveyedCpu> survey = {{1, "b-cpu1"}, {5, "b-cpu5"}, {6, "b-cpu6"}, {7, "b-cpu7"}, {9, "b-cpu9"}};
    // The second argument is a place in the survey counted from 0, not a CPU number. Place 0 is
    // CPU 1, which leaves 5, 6, 7 and 9, with neighbours folded into "5-7,9"; place 3 is CPU 7,
    // which leaves 9; place 4 is the last.
    EXPECT_EQ(cpus_not_surveyed(survey, 0), "; cpus 5-7,9 not surveyed");
    EXPECT_EQ(cpus_not_surveyed(survey, 3), "; cpu 9 not surveyed");
    EXPECT_EQ(cpus_not_surveyed(survey, 4), "");
    EXPECT_EQ(signal_name(SIGTERM), "SIGTERM");
    EXPECT_EQ(signal_name(SIGRTMIN + 30), "signal " + std::to_string(SIGRTMIN + 30));
}

// The last message names what reads the runs next, as the shell takes it.
TEST(RunEnd, AFinishedRecordingSaysHowLongItTookAndWhatToRunNext)
{
    // `runs` counts the runs of one CPU or side, while the message counts the outputs: the
    // alternated row has 2 runs and four files, giving "saved 4 runs" and --repeats=2.
    const struct {
        std::vector<std::string> outputs;
        SavedKind kind;
        std::uint32_t runs;
        double seconds;
        std::string message;
    } cases[] = {
        {{"box-1.txt"}, SavedKind::one_cpu, 1, 0.4, "saved 1 run in 0 s; see it with: vantrel-report box-1.txt"},
        {{"r/box-1.txt", "r/box-2.txt", "r/box-4.txt"},
         SavedKind::one_cpu,
         3,
         125,
         "saved 3 runs in 2 min 5 s; compare them with: vantrel-report --repeats r/box-1.txt r/box-2.txt "
         "r/box-4.txt"},
        {{"b-cpu0-1.txt", "b-cpu3-1.txt"},
         SavedKind::every_cpu,
         1,
         30,
         "saved 2 runs in 30 s; compare them with: vantrel-report --fleet b-cpu0-1.txt b-cpu3-1.txt"},
        // Each side a group of its own.
        {{"x-a-1.txt", "x-a-2.txt", "x-b-1.txt", "x-b-2.txt"},
         SavedKind::alternated,
         2,
         61,
         "saved 4 runs in 1 min 1 s; compare them with: vantrel-report --repeats=2 x-a-1.txt x-a-2.txt x-b-1.txt "
         "x-b-2.txt"},
        // A name the shell would split, expand or end is quoted.
        {{"my runs/it's-1.txt", "$HOME-2.txt"},
         SavedKind::one_cpu,
         2,
         3,
         "saved 2 runs in 3 s; compare them with: vantrel-report --repeats 'my runs/it'\\''s-1.txt' '$HOME-2.txt'"},
    };
    // In the quoted row, the quote inside the name closes the quoting, is written escaped and
    // opens it again, since a POSIX shell has no escape within single quotes.
    for (const auto& one : cases) {
        EXPECT_EQ(recording_finished(one.outputs, one.kind, one.runs, one.seconds), one.message);
    }
}

} // namespace
