// vantrel's output with its rates hidden, for comparing the layouts of runs
// whose rates differ. Test support only.
#pragma once

#include <string>

// The output with every rate replaced by "#".
std::string rates_hidden(const std::string& output);
