// The command line of vantrel-report read into a record. Pure: a usage
// error comes back as a failure for the caller to print, with nothing read yet.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "report/model/plateau.h"
#include "support/result.h"

struct ReportOptions {
    bool help = false;
    bool version = false;
    bool csv = false;
    bool json = false; // one JSON object of the view on standard output instead
    bool fleet = false; // one row per host (or CPU) with its level rates
    bool wide = false; // each group's minimum, maximum and clock +/- too
    std::optional<std::string> svg_path; // "-" is standard output
    bool force = false; // the chart may replace a file that is not a chart
    bool repeats = false; // --repeats was given
    std::size_t repeats_per_series = 0; // N of --repeats=N; 0 is every input
    double tolerance_percent = default_tolerance_percent;
    std::vector<std::string> inputs; // "-" is standard input
};

struct ReportOptionReading {
    ReportOptions options;
    Outcome failure; // none when the command line is usable
};

// Options may come before, between or after the inputs; "--" ends them and
// a lone "-" is an input. --svg and --tolerance take the next word or
// "=VALUE"; --repeats takes only "=N".
ReportOptionReading read_report_options(const std::vector<std::string>& words);

// The text of -h and --help.
std::string report_usage_text();
