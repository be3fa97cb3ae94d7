// vantrel's usage text, line by line and whole, with the defaults of -g and
// -m taken from where the options get them. Texts only, no output.
#include "format/usage.h"

#include "format/facts.h"

const std::array<std::string, 10>& usage_lines()
{
    static const std::array<std::string, 10> lines{
        "Usage: vantrel [-ifeph] -g [value] -m [value]",
        "i -- runs FIXsweep (integer cache & memory benchmark)",
        "f -- runs REALsweep (floating-point cache & memory benchmark)",
        "e -- runs FIXflow (several integer memory benchmarks)",
        "p -- runs REALflow (several floating-point memory benchmarks)",
        "g [value] -- specifies # of gigabytes per pass (default is " + std::to_string(default_gigabytes_per_pass)
            + ")",
        "m [value] -- specifies # of megabytes per memory array (default is "
            + std::to_string(default_megabytes_per_array) + ")",
        "h -- displays this help",
        "Note: 1 megabyte = 1048576 bytes",
        "      1 gigabyte = 1073741824 bytes",
    };
    return lines;
}

std::string usage_text()
{
    std::string text;
    for (std::size_t at = 0; at < usage_lines().size(); ++at) {
        text += at == 8 ? "\n" : "";
        text += usage_lines()[at] + "\n";
    }
    return text;
}
