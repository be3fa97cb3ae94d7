// The machine file saved beside a vantrel output: one "key: value" line per
// fact, written by the recorder and read by the report. Pure: text in, text out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class CacheType { data, instruction, unified };

// A terabyte: a thousand times the largest cache of any processor made, so
// a size beyond it is a damaged or forged file, not a machine. It is never
// written, and never read.
inline constexpr std::uint64_t most_cache_kb = std::uint64_t{1} << 30;

// The longest value written on a line: a few dozen lines of it stay far
// below the megabyte a reader takes of a machine file.
inline constexpr std::size_t most_machine_value_bytes = std::size_t{8} << 10;

// One cache of the CPU used.
struct Cache {
    std::uint32_t level = 0; // 1 for "l1d cache", 3 for "l3 cache"
    CacheType type = CacheType::unified;
    std::uint64_t size_kb = 0;
    std::optional<std::uint32_t> shared_by_cpus;

    bool operator==(const Cache&) const = default;
};

// One core's read rates of the recorder's short reference, in MiB/s: a
// block inside the L1d and a block in main memory.
struct ReferenceReads {
    double l1d_mib_per_s = 0;
    double memory_mib_per_s = 0;

    bool operator==(const ReferenceReads&) const = default;
};

// The reference vantrel-record takes just before and just after a run, on
// the run's CPU, with vantrel-bandwidth: it measures the machine, not the
// build under test, so two runs' references tell how the machine moved
// between them. Written "reference: l1d read 91234.5 MiB/s, memory read
// 10234.5 MiB/s before; l1d read ... after; blocks 24 Kb and 131072 Kb;
// vantrel-bandwidth 1.21", each rate with one decimal.
struct Reference {
    ReferenceReads before;
    ReferenceReads after;
    std::uint64_t l1d_block_kb = 0;
    std::uint64_t memory_block_kb = 0;
    // The version of the vantrel-bandwidth that took it; references of two
    // versions are not compared. reference_version_unknown when not known.
    std::string version;

    bool operator==(const Reference&) const = default;
};

inline constexpr std::string_view reference_version_unknown = "unknown";

// Every fact a machine file can hold; an empty text or an empty optional is
// a fact that could not be found, and its line is left out.
struct MachineFacts {
    std::string host; // the system's node name
    std::string cpu_model;
    std::optional<std::uint32_t> cpu; // the CPU the run was pinned to
    std::vector<Cache> caches; // read in the order of the file
    std::optional<std::uint64_t> memory_mb;
    // What a pointer chase and a wide stream depend on: the CPU's cache line
    // and the base page anonymous memory is mapped with.
    std::optional<std::uint32_t> line_bytes;
    std::optional<std::uint32_t> page_bytes;
    std::string kernel;
    std::string transparent_huge_pages;
    std::string governor;
    std::string date; // UTC, as written
    std::string vantrel_version;
    std::string compiler;
    std::string build_flags;
    std::string build_facts; // why the compiler and flags are not known, when they are not
    // The width vantrel-bandwidth chose ("avx512") and its instruction set in
    // words, as its output's header says them, for a run that has one.
    std::string bandwidth_width;
    std::string bandwidth_instructions;
    std::string command; // the vantrel command line, words joined by blanks
    // The vantrel commands run after it, whose outputs follow its own in
    // the saved file, in that order.
    std::vector<std::string> next_commands;
    // The machine's noise during the run, as the recorder measured it.
    std::string load_average_before; // "0.52 0.40 0.35"
    std::string load_average_after;
    std::string other_work; // "0.31 s in 61.20 s (0.5 %)": others' time on the run's CPU
    std::string steal_time; // in the same form, where the kernel reports it
    std::string noise; // "quiet", or "disturbed: ..." and why
    // What the other CPUs did over the run ("312.4 s of 4410.0 s (7.1 %)"),
    // their stolen time in the same form, and what these lines can and
    // cannot see of the noise a memory benchmark meets.
    std::string other_cpus_busy;
    std::string other_cpus_steal_time;
    std::string noise_seen;
    std::string noise_unseen;
    // The reference taken with the run, or why there is none ("reference:
    // none (vantrel-bandwidth failed with exit status 2)").
    std::optional<Reference> reference;
    std::string reference_none;
    // Where a batch scheduler ran it: Slurm's job id, job name and node name.
    std::string slurm_job_id;
    std::string slurm_job_name;
    std::string slurm_node_name;
    // Why the recorder chose the vantrel options it ran, one reason a line.
    std::vector<std::string> chosen_because;

    bool operator==(const MachineFacts&) const = default;
};

// The file: one line per fact found, in a fixed order (the host first, the
// scheduler's names last); the data and unified
// caches by level, instruction caches and sizes beyond most_cache_kb left
// out; a reference whose rates are not finite and above zero is none. A
// value is kept on its line: control bytes become blanks, blanks at
// either end go, and past most_machine_value_bytes it is cut short.
std::string machine_file_text(const MachineFacts& facts);

struct MachineWarning {
    std::size_t line_number = 0;
    std::string message;
};

struct MachineReading {
    MachineFacts machine;
    std::vector<MachineWarning> warnings; // one per line not used
};

// Missing lines are no fault; a line that is not "key: value", a key this
// file does not have, or a value that cannot be read is left out with a
// warning that says which.
MachineReading read_machine_file(const std::string& text);
