// The text report: the inputs, a side-by-side table of every result row and
// the plateaus of each sweep. Pure: it returns text and never prints it.
#pragma once

#include <string>
#include <vector>

#include "report/measurement.h"
#include "report/series.h"

// "[1] NAME (4Gb per pass)" for each series; the repeats of a series by name.
std::string legend_text(const std::vector<SavedRun>& runs, const std::vector<Series>& series);

// One row per result line of any input. A series of one run shows its rate,
// a series of repeats its median, minimum, maximum, spread and how many of
// its runs gave a finite rate; every series after the first has its ratio
// to the first. "-" marks a row an input lacks or a ratio without meaning.
std::string table_text(const std::vector<SavedRun>& runs, const std::vector<Series>& series, bool repeats);

// For each series and sweep: its plateaus with their median rate and the
// block sizes where it steps down.
std::string plateau_text(const std::vector<SavedRun>& runs, const std::vector<Series>& series,
                         double tolerance_percent);

// Legend, table and plateaus, as vantrel-report prints them.
std::string report_text(const std::vector<SavedRun>& runs, const std::vector<Series>& series, bool repeats,
                        double tolerance_percent);

// The series' label in the table and the chart: "[1]", "[2]", ...
std::string series_tag(std::size_t index);

// The runs of a series by name, and the gigabytes per pass they were run with.
std::string series_name(const std::vector<SavedRun>& runs, const Series& series);
