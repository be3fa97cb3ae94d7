// The text report of vantrel-latency and vantrel-bandwidth runs: every
// block's figure, the verdicts and each cache level's figure, in ns or
// MiB/s and KiB. Pure: returns text only.
#pragma once

#include <string>
#include <vector>

#include "report/model/companion_comparison.h"

// A heading that says what the figures are and which way is better, the
// series, a row per block and kind (each series' figure, its clock and
// spread, its ratio to the first marked "~" within the noise), the verdicts
// and, with `levels`, the per-level figures.
std::string companion_report_text(const CompanionComparison& comparison, bool wide = false, bool levels = true);

// Only the per-level summary, "" without a machine file.
std::string companion_levels_text(const CompanionComparison& comparison);

// The columns the CSV gains when companions are among its inputs, after
// vantrel's own; and one CSV record per result line of every run.
inline constexpr const char* companion_csv_columns
    = ",ns_per_load,ns_low,ns_high,cycles_per_load,bytes_per_cycle,spread_percent,huge_percent,width,cores,"
      "fairness_percent";
std::string companion_csv_rows(const CompanionComparison& comparison);
// The empty companion fields a record of vantrel's own ends with.
std::string empty_companion_fields();

// The whole CSV: vantrel's header and records (`vantrel_csv`, empty when no
// input is vantrel's) each with the companion columns added, then every
// companion's records.
std::string companion_csv_text(const std::string& vantrel_csv, const std::vector<CompanionComparison>& companions);

// `csv` with `header_fields` added at the end of its header and
// `record_fields` at the end of each record.
std::string csv_with_fields(const std::string& csv, const std::string& header_fields, const std::string& record_fields);
