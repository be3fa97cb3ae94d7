// vantrel-bandwidth from its command line to its exit status: the checks
// before anything runs, the blocks, the header and one line per result.
#pragma once

#include <string>
#include <vector>

// The program given the words after its name; gives its exit status.
int run_bandwidth(const std::vector<std::string>& words);
