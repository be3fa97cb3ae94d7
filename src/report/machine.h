// What the report takes from the machine file beside a saved output (its
// form is format/machine_file.h): where it is and what it says of the cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/machine_file.h"

// The machine file beside a saved output: NAME.txt gives NAME.machine, any
// other name gets ".machine" added; standard input has none (empty).
std::string machine_path(const std::string& input_name);

// The largest level's size, the cache a kernel's arrays must outgrow.
std::optional<std::uint64_t> last_level_cache_kb(const MachineFacts& machine);

// The megabytes per array a vantrel command line ran with (-m, default 16),
// read as vantrel reads its options; empty when the line names no command.
std::optional<std::int64_t> command_megabytes_per_array(const std::string& command);

// The smallest -m whose three arrays together are at least four times the
// cache, so that the kernels time main memory and not the cache.
std::uint64_t megabytes_per_array_beyond(std::uint64_t cache_kb);
