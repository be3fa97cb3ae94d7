// Runs the built vantrel-record (and vantrel and vantrel-report beside it)
// through the tests' harness. Test support only; it times nothing.
#pragma once

#include <string>
#include <vector>

#include "common/child.h"

// The words that start the built vantrel, vantrel-report or vantrel-record
// with `arguments`: on a cross build the emulator's words come first. On a
// cross build the recorder's get a --vantrel first that runs the built
// vantrel through the emulator, unless `arguments` name a vantrel.
std::vector<std::string> vantrel_command(const std::vector<std::string>& arguments);
std::vector<std::string> report_command(const std::vector<std::string>& arguments);
std::vector<std::string> recorder_command(const std::vector<std::string>& arguments);

ProgramRun run_recorder(const std::vector<std::string>& arguments, const RunSetup& setup = {});
Child start_recorder(const std::vector<std::string>& arguments, const RunSetup& setup = {});

// The built vantrel-record's file, and the built vantrel's.
std::string recorder_path();
std::string vantrel_path();

// The vantrel the recorder runs in these tests unless told another: the
// built one, or on a cross build the script that runs it through the
// emulator; through_script() tells which.
std::string recorded_vantrel();
bool through_script();

// Waits, for minutes if need be, until the run under way in `directory`
// has written a complete result line into its temporary output; false if it
// never does.
bool wait_for_result_line(const std::string& directory);

// Standard error without the lines that say a run, or the calibration, was
// disturbed by other work on its CPU, which a busy machine may give any run (the tests run
// side by side on the recorder's default CPU).
std::string without_disturbances(const std::string& err);

// Standard error without its last line when that is the closing line of a
// recording that saved every run ("saved 2 runs in 3 s; compare them
// with: vantrel-report ..."): its time is the machine's own.
std::string without_closing_line(const std::string& err);

// Whether `line` is that closing line, naming `report_command`; its time
// is matched by pattern.
bool is_closing_line(const std::string& line, const std::string& report_command);
