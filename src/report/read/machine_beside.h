// The machine file beside a saved output (its form is format/machine_file.h):
// where it stands, reading it, and the -m of the command it recorded. It
// reads that one file and prints nothing: its warnings go to the caller.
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

// A machine file is a few hundred bytes; one of a megabyte is not the
// recorder's, and reading it whole would only cost memory.
inline constexpr std::size_t most_machine_file_bytes = std::size_t{1} << 20;

struct MachineBeside {
    std::optional<MachineFacts> machine; // none when there is no file, or it cannot be read
    std::vector<std::string> warnings; // each a whole message, the program's name not yet in front
};

// The machine file beside an input, when there is one, read as an input
// is: a regular file only, never waited on, within a bound. A file it cannot
// use, or a line of it, is a warning, not a fault: the run's rates stand
// without it.
MachineBeside read_machine_beside(const std::string& input_name);

// The megabytes per array a vantrel command line ran with (-m, default 16),
// read as vantrel reads its options; empty when the line names no command.
std::optional<std::int64_t> command_megabytes_per_array(const std::string& command);
