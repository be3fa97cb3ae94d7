// Recognises one line of vantrel's output by its exact labels, widths and
// rate forms. Pure; it never repairs a line or guesses what one meant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report/measurement.h"

enum class LineKind {
    result, // a sweep or kernel line with its rate
    gigabytes_per_pass, // "NGb per pass mode"
    other, // banner, blank, "---", usage text, messages
    label, // a result line's whole label and nothing after it: its rate is missing
    truncated, // any other proper beginning of one of the forms above
    foreign, // not a line vantrel writes
};

struct LineReading {
    LineKind kind = LineKind::foreign;
    RowKey key; // of a result line or a label
    double rate_mb_per_s = 0; // of a result line; Inf and NaN kept
    std::string rate_text; // of a result line: the rate exactly as written
    std::int64_t gigabytes_per_pass = 0; // of a "NGb per pass mode" line
};

// Reads one line without its line ending.
LineReading read_line(std::string_view line);
