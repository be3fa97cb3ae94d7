// vantrel-report from command line to exit status: reads every input, then
// writes the table or CSV and the chart. Nothing is written if an input fails.
#pragma once

// 0 on success, an interrupted input included; 1 when an input cannot be
// read or is not vantrel's output, or an output cannot be written; 2 on a
// usage error, or when the chart would be written over an input or over
// the standard output that the table goes to.
int run_report(int count, const char* const words[]);
