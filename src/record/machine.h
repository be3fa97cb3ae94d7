// The machine a run was recorded on, as the "key: value" text saved beside
// its output, and the run's date and vantrel version in it. Nothing here
// opens a file: callers hand in what they read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One cache of the CPU used, as its sysfs directory describes it.
struct Cache {
    std::uint32_t level = 0;
    std::string type; // "Data", "Instruction" or "Unified"
    std::uint64_t size_kb = 0;
    std::uint32_t shared_by_cpus = 0;
};

// Every fact a machine file can hold; an empty text or an empty optional is
// a fact that could not be found, and its line is left out.
struct MachineFacts {
    std::string cpu_model;
    std::optional<std::uint32_t> cpu;
    std::vector<Cache> caches;
    std::optional<std::uint64_t> memory_mb;
    std::string kernel;
    std::string transparent_huge_pages;
    std::string governor;
    std::string date;
    std::string vantrel_version;
    std::string compiler;
    std::string build_flags;
    std::string command;
};

// The machine file: one "key: value" line per fact found, in a fixed order;
// the data and unified caches by level, instruction caches left out.
std::string machine_text(const MachineFacts& facts);

// A time as UTC in ISO 8601: 2026-12-22T07:35:47Z.
std::string utc_date_text(std::int64_t seconds_since_epoch);

// vantrel's version from the first line of its output ("Vantrel (DOS)
// v1.21 - ..." gives "1.21"); empty when the line is not its banner.
std::string version_from_banner(const std::string& output);
