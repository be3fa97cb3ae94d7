// The text report: the inputs and their machines, a side-by-side table of
// every result row with its clock uncertainty, notes on coarse lines and
// small kernel arrays, and each sweep's plateaus. Pure: returns text only.
#pragma once

#include <string>
#include <vector>

#include "report/model/comparison.h"

// "[1] NAME (4Gb per pass)" for each series, and under it each input's
// machine (CPU model, CPU used, date) when a machine file was read.
std::string legend_text(const Comparison& comparison);

// One row per result line of any input. A series of one run shows its rate
// and the clock's +/- percent; a series of repeats its median, spread and
// how many runs gave a finite rate, and with `wide` also its minimum,
// maximum and widest clock +/-. Every series after the first has its ratio
// to the first, marked "~" when the two bands meet. "-" marks a row an
// input lacks, or a figure without meaning.
std::string table_text(const Comparison& comparison, bool wide = false);

// What the "~" means, and for each series after the first the rows it is
// faster, slower and within the noise in; empty for one series.
std::string verdict_text(const Comparison& comparison);

// With one run per input, once, that only the clock's uncertainty is known
// and how to see the machine's; empty for repeats.
std::string single_run_text(const Comparison& comparison);

// One line per input with lines under 100 clock units, one per input whose
// kernel arrays are too small for its machine's last-level cache.
std::string notes_text(const Comparison& comparison);

// For each series with a machine file: each cache level and memory, the
// block sizes counted for it and every sweep's rate there, then the levels
// its sweeps did not reach with the -m that would. Without any machine file,
// one line on how to record one; empty without a sweep.
std::string levels_text(const Comparison& comparison);

// For each series and sweep: its plateaus with their median rate and the
// block sizes where it steps down.
std::string plateau_text(const Comparison& comparison);

// Legend, table, notes, levels and plateaus, as vantrel-report prints them.
std::string report_text(const Comparison& comparison, bool wide = false);

// Columns two blanks apart, the first `left_columns` aligned left and the
// rest right, with no blanks at the end of a line: the layout of every
// table of the report.
std::string aligned_text(const std::vector<std::vector<std::string>>& rows, std::size_t left_columns);
