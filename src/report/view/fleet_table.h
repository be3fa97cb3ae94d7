// The fleet as text: a table of one row per host with its level rates, the
// fleet's median and threshold, and the slow hosts; and the same as CSV.
// Pure: returns the text, never prints it.
#pragma once

#include <string>

#include "report/model/fleet.h"

// The rule, the table and a closing line for each slow host (or one that
// says none is). A slow rate is followed by "<".
std::string fleet_table_text(const Fleet& fleet);

// One row per host and level rate, under a header whose columns are only
// ever added at the end:
inline constexpr const char* fleet_csv_header
    = "host,runs,benchmark,level,operation,rate_mb_per_s,rate_low,rate_high,fleet_median_mb_per_s,"
      "threshold_mb_per_s,slow";
// Hosts in the order of their first input, each one's rates in the table's
// order; level is "L1", "L2", ... or "memory", operation "reading" or
// "writing", slow "yes" or "no". Lines end in a newline.
std::string fleet_csv_text(const Fleet& fleet);
