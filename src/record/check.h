// vantrel-record's node check from its command line to its verdict: the
// machine read, the plan run, the outputs written. Writes no file but the one the user names.
#pragma once

#include <string>
#include <vector>

// Runs the check of `words` (the whole command line, the program's name
// first) and gives the exit status: 0 healthy, 1 slow, 2 could not check.
int run_check(const std::vector<std::string>& words);
