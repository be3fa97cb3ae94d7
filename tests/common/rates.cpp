// vantrel's output with its rates hidden, for comparing the layouts of runs
// whose rates differ. Test support only.
#include "common/rates.h"

#include <regex>

std::string rates_hidden(const std::string& output)
{
    static const std::regex rate("([0-9]+\\.[0-9][0-9]|Inf|NaN) Mb/s");
    return std::regex_replace(output, rate, "# Mb/s");
}
