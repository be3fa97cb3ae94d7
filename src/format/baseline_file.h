// The baseline a node checks its memory against: for each kind of hardware a
// survey found, the fleet's median and threshold of every figure the check
// measures; and the figures files a survey saves, of which it is made. Pure: no I/O.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/machine_file.h"
#include "support/result.h"

// The file's first line names its format and version; a reader refuses a
// version it does not know rather than guess at its lines. Version 2: the
// L3 read at twice the L2, every core's memory working set four times one
// last-level cache each; figures of version 1 were measured otherwise, and
// a node checked against them would be judged by what it never ran.
inline constexpr std::string_view baseline_format_name = "vantrel baseline";
inline constexpr std::uint32_t baseline_file_version = 2;
inline constexpr std::string_view figures_format_name = "vantrel check figures";
inline constexpr std::uint32_t figures_file_version = 2;

// What the check measures, each one figure of the machine.
enum class CheckFigure {
    l1d_read, // one core's read bandwidth in its L1 data cache
    l2_read,
    l3_read,
    memory_read, // one core's read bandwidth from main memory
    memory_latency, // one load's wait for main memory
    all_core_memory_read, // every core reading main memory at once
    all_core_memory_write,
};

inline constexpr std::array check_figures = {
    CheckFigure::l1d_read,
    CheckFigure::l2_read,
    CheckFigure::l3_read,
    CheckFigure::memory_read,
    CheckFigure::memory_latency,
    CheckFigure::all_core_memory_read,
    CheckFigure::all_core_memory_write,
};

// How a figure is named and read: bandwidths in GB/s (10^9 bytes a second),
// where lower is slower; latency in nanoseconds, where higher is slower.
struct FigureFacts {
    std::string_view name; // "l1d read", "all-core memory write", as files and messages name it
    std::string_view unit; // "GB/s" or "ns"
    bool higher_is_slower = false;
};
FigureFacts figure_facts(CheckFigure figure);

// The figure with `name`, if there is one.
std::optional<CheckFigure> figure_named(std::string_view name);

// The fleet rule, as `vantrel-report --fleet` marks a host slow: a figure is
// slow beyond
//     median ∓ max(tolerance % of the median, 3 × 1.4826 × MAD)
// (MAD: the median of the hosts' absolute deviations from the median; 1.4826
// × MAD estimates the standard deviation of the hosts' spread, and the slow
// hosts themselves barely move it), below the median for a bandwidth and
// above it for a latency.
inline constexpr double baseline_spread_deviations = 3;
inline constexpr double baseline_deviation_per_mad = 1.4826;
// A survey's samples come from one sitting, a check from another, and a
// healthy node's figures move between the two: on a shared virtual machine
// one core's memory read fell a fifth below its median within minutes. A
// 10 % margin drained such a node; 20 % still finds a memory read 41 % down.
inline constexpr double default_baseline_tolerance_percent = 20;

// One figure of an entry, in the figure's unit.
struct FigureBaseline {
    double median = 0;
    double threshold = 0; // a figure worse than this is slow
    std::uint32_t hosts = 0; // how many hosts the median is of

    bool operator==(const FigureBaseline&) const = default;
};

// The median, threshold and count of the hosts' values (one per host, each
// already its own runs' median) by the fleet rule; nothing without values.
// A bandwidth's margin reaches its median when the hosts spread more than
// a fifth of it either way: its threshold then comes out at 0 or below,
// which is no threshold (has_threshold); a latency's lies above its median.
std::optional<FigureBaseline> figure_baseline(std::vector<double> host_values, CheckFigure figure,
                                              double tolerance_percent);

// Whether the threshold can find a node slow: a bandwidth's above 0, a
// latency's above its median. Nothing else is written or read as one.
bool has_threshold(CheckFigure figure, const FigureBaseline& baseline);

// What makes two machines the same kind of hardware: the CPU's model, its
// data and unified caches' levels and sizes, how many CPUs are online, and
// the memory.
struct Hardware {
    std::string cpu_model;
    std::vector<Cache> caches; // data and unified, by level; their sharing is not kept
    std::optional<std::uint32_t> cpus;
    std::optional<std::uint64_t> memory_mb;

    bool operator==(const Hardware&) const = default;
};

// The hardware a machine file describes, with the CPUs online when known.
Hardware hardware_of(const MachineFacts& machine, std::optional<std::uint32_t> cpus);

// Identical nodes report slightly different memory (the firmware and the
// kernel keep different amounts), so memories this close are the same.
inline constexpr double same_memory_percent = 2;

// Whether `one` and `other` are the same kind: the same model and caches;
// the same CPU count and like memory wherever both say.
bool same_hardware(const Hardware& one, const Hardware& other);

// A name a user can type for the hardware: the model's letters and digits
// in lowercase words joined by '-', then the CPUs and the memory in GiB:
// "intel-xeon-gold-6338-cpu-2-00ghz-128cpus-251g". A name already in
// `taken` gets "-2", "-3" … after it.
std::string baseline_entry_name(const Hardware& hardware, const std::vector<std::string>& taken);

// One kind of hardware and its figures; a figure the survey did not have is
// left out.
struct BaselineEntry {
    std::string name;
    Hardware hardware;
    std::map<CheckFigure, FigureBaseline> figures;

    bool operator==(const BaselineEntry&) const = default;
};

struct Baseline {
    double tolerance_percent = default_baseline_tolerance_percent; // of the rule that made the thresholds
    std::vector<BaselineEntry> entries;

    bool operator==(const Baseline&) const = default;
};

// The file: its format line, the tolerance, then each entry: its name,
// hardware, and one line per figure ("memory read: 10.2 GB/s, threshold
// 8.71 GB/s, 12 hosts"), numbers written so that they read back exactly.
std::string baseline_file_text(const Baseline& baseline);

// The file read back. A baseline decides whether a node is drained, so a
// line it cannot read is refused (with its number), not left out.
// Blank lines and lines starting with '#' are skipped.
Result<Baseline> read_baseline_file(std::string_view text);

// The entry a check uses: the one called `name` when a name is given, else
// the one entry whose hardware is the machine's. A failure (exit status 2)
// says why none can be used: no entry of that name (naming those there
// are), none of this hardware, or more than one.
Result<std::size_t> choose_baseline_entry(const Baseline& baseline, const Hardware& machine,
                                          std::optional<std::string_view> name);

// What one check measured on one node: its host, its hardware and each
// figure it measured, in the figure's unit.
struct FigureSample {
    std::string host;
    Hardware hardware;
    std::map<CheckFigure, double> figures;

    bool operator==(const FigureSample&) const = default;
};

// The figures file: its format line, "host: node17", the hardware's lines as
// the baseline writes them, then "memory read: 10.2 GB/s", one figure a line.
std::string figures_file_text(const FigureSample& sample);

// The file read back; a line it cannot read is refused with its number.
Result<FigureSample> read_figures_file(std::string_view text);

// A figure the survey measured that its entry leaves out, since the
// fleet rule gave it no threshold (has_threshold): the hosts' median and
// what the rule made of it.
struct FigureLeftOut {
    std::string entry;
    CheckFigure figure = CheckFigure::memory_read;
    FigureBaseline rule;

    bool operator==(const FigureLeftOut&) const = default;
};

struct SurveyBaseline {
    Baseline baseline;
    std::vector<FigureLeftOut> left_out;
};

// The baseline of a survey's samples: one entry per kind of hardware (the
// kinds in the order they first come, each named by baseline_entry_name,
// its memory the median of its samples'), and in each entry, per figure,
// the fleet rule over its hosts: each host's value the median of its
// samples. Samples of a kind that all name one host (or none) are runs
// standing in for hosts, each its own: on one node the samples' host lines
// are all alike, so nothing else could tell them apart. A figure without
// a threshold is left out of its entry, and named in left_out.
SurveyBaseline baseline_of_samples(const std::vector<FigureSample>& samples, double tolerance_percent);

// The hardware as messages show it: "Intel(R) Xeon(R) Gold 6338, l1d 48 Kb,
// l2 1280 Kb, l3 49152 Kb, 128 cpus, 257000 Mb".
std::string hardware_text(const Hardware& hardware);
