// The ten lines of the usage text, in the order they are printed; an empty
// line stands between the eighth and the ninth. Texts only, no output.
#pragma once

#include <array>

inline constexpr std::array<const char*, 10> usage_lines{
    "Usage: vantrel [-ifeph] -g [value] -m [value]",
    "i -- runs FIXsweep (integer cache & memory benchmark)",
    "f -- runs REALsweep (floating-point cache & memory benchmark)",
    "e -- runs FIXflow (several integer memory benchmarks)",
    "p -- runs REALflow (several floating-point memory benchmarks)",
    "g [value] -- specifies # of gigabytes per pass (default is 4)",
    "m [value] -- specifies # of megabytes per memory array (default is 16)",
    "h -- displays this help",
    "Note: 1 megabyte = 1048576 bytes",
    "      1 gigabyte = 1073741824 bytes",
};
