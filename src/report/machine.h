// The machine a run was recorded on, read from the "key: value" file saved
// beside it. Pure: it reads text it is given and never opens a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One data or unified cache level of the CPU the run used.
struct CacheLevel {
    std::uint32_t level = 0; // 1 for "l1d cache", 3 for "l3 cache"
    bool data_only = false; // "l1d": a data cache; "l2": a unified one
    std::uint64_t size_kb = 0;
    std::optional<std::uint32_t> shared_by_cpus;
};

// Every fact is optional: a line the recorder could not fill is left out,
// so an empty text or an empty list means the file did not say.
struct Machine {
    std::string cpu_model;
    std::optional<std::uint32_t> cpu; // the CPU the run was pinned to
    std::vector<CacheLevel> caches; // in the order of the file
    std::optional<std::uint64_t> memory_mb;
    std::string kernel;
    std::string transparent_huge_pages;
    std::string governor;
    std::string date; // UTC, as written
    std::string vantrel_version;
    std::string compiler;
    std::string build_flags;
    std::string command; // the vantrel command line, words joined by blanks
};

struct MachineWarning {
    std::size_t line_number = 0;
    std::string message;
};

struct MachineReading {
    Machine machine;
    std::vector<MachineWarning> warnings; // one per line not used
};

// Unknown keys are passed over and missing lines are no fault; a line that
// is not "key: value", or a known key whose value cannot be read, is left
// out with a warning.
MachineReading read_machine(const std::string& text);

// The machine file beside a saved output: NAME.txt gives NAME.machine, any
// other name gets ".machine" added; standard input has none (empty).
std::string machine_path(const std::string& input_name);

// The largest level's size, the cache a kernel's arrays must outgrow.
std::optional<std::uint64_t> last_level_cache_kb(const Machine& machine);

// The megabytes per array a vantrel command line ran with (-m, default 16),
// read as vantrel reads its options; empty when the line names no command.
std::optional<std::int64_t> command_megabytes_per_array(const std::string& command);

// The smallest -m whose three arrays together are at least four times the
// cache, so that the kernels time main memory and not the cache.
std::uint64_t megabytes_per_array_beyond(std::uint64_t cache_kb);
