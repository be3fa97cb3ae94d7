// The arithmetic of timed rounds that both single-core programs share: the
// median and spread of the rounds, and the size of a round from a timed
// calibration. Pure: no clock, no memory, no output.
#pragma once

#include <cstdint>
#include <vector>

// The median of the values (the mean of the middle two for an even count);
// 0 for none.
double median(std::vector<double> values);

// (largest - smallest) / median, in percent; 0 for a median of 0.
double spread_percent(const std::vector<double>& values, double middle);

// How many of a calibration's `count` operations, which took `elapsed_ns`,
// fill `target_ns` at the same pace: no more than `most`. A calibration too
// short to be read is as fast as one operation a nanosecond.
std::uint64_t count_lasting(std::uint64_t count, std::uint64_t elapsed_ns, std::uint64_t target_ns, std::uint64_t most);
