// The saved outputs of vantrel-latency and vantrel-bandwidth, each told by
// its first line and read by its own reader in format/. Pure: text in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

// The family's programs whose outputs the report reads beside vantrel's;
// the lines of vantrel-bandwidth --cores, aggregates of many threads, are
// compared apart from its one-core lines.
enum class Companion { latency, bandwidth, scaling };

// "vantrel-latency", "vantrel-bandwidth", "vantrel-bandwidth --cores".
const char* companion_program_name(Companion program);

// The program whose output begins with this line; none for vantrel's own
// output and for anything else.
std::optional<Companion> companion_of(std::string_view first_line);

// One result line of a companion: a page mode's load latency at one block
// (in ns, lower is better), or one operation's bandwidth (in MiB/s, higher
// is better).
struct CompanionPoint {
    std::string kind; // the page mode ("base") or the operation ("read")
    std::uint32_t block_kb = 0;
    double value = 0; // ns per load, or MiB/s
    // What the line says its value could be: the clock's interval widened
    // to every round (the rounds' spread around the median).
    double low = 0;
    double high = 0;
    double clock_low = 0; // the clock's interval alone
    double clock_high = 0;
    double clock_percent = 0; // its half width, in per cent of the value
    double spread_percent = 0; // of the rounds
    double per_cycle = 0; // estimated cycles per load, or bytes per cycle
    std::optional<double> huge_percent; // of a huge-page latency line
    // A line of many threads at once: how many (0 for one core's line), and
    // the difference between the slowest and the fastest over the median.
    std::uint32_t cores = 0;
    double fairness_percent = 0;
};

// Where an aggregate stops growing, as vantrel-bandwidth --cores says: the
// fewest cores within 5 % of the largest aggregate, and the largest.
struct CompanionSaturation {
    std::string kind; // "memory read": the level and the operation
    std::uint32_t cores = 0;
    double mebibytes_per_second = 0;
    std::uint32_t largest_cores = 0;
    double largest_mebibytes_per_second = 0;
};

struct CompanionRun {
    Companion program = Companion::latency;
    std::string name; // as given; "-" is standard input
    std::string width; // the bandwidth's access width ("avx512"); empty for latency
    double core_clock_ghz = 0; // estimated
    std::vector<CompanionPoint> points; // in the output's order
    std::vector<CompanionSaturation> saturations; // of a scaling run
};

// Reads a whole output of `program`. A failure says "NAME: message": text
// that is not that program's output, or one without a result line.
Result<CompanionRun> read_companion_run(Companion program, std::string_view text, const std::string& name);

// The many-core lines of a bandwidth run, moved out of it into a scaling
// run of their own with its saturation lines; none when it has no such line.
std::optional<CompanionRun> take_scaling(CompanionRun& run);

// Sets the clock's interval and the band the rounds and the clock leave:
// value × (1 ± spread %), never narrower than the clock's interval.
void set_band(CompanionPoint& point, double clock_low, double clock_high);
