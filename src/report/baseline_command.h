// vantrel-report --fleet --baseline FILE: the baseline of a survey's figures
// files, written in one step. Reads only its inputs; writes only FILE.
#pragma once

#include <string>
#include <vector>

// Whether the command line asks for a baseline: a word is --baseline (with
// "=FILE" or not) before a "--".
bool is_baseline_command(const std::vector<std::string>& words);

// Reads the figures files of `words` (the whole command line), writes the
// baseline and gives the exit status: 0, or 2 for a usage error, an input
// that is not a figures file or a FILE that cannot be written.
int run_baseline(const std::vector<std::string>& words);
