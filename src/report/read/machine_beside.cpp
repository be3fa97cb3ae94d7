// Where a machine file stands beside its input, reading it, and the -m its
// recorded command line ran with. It never prints; warnings are returned.
#include "report/read/machine_beside.h"

#include <filesystem>
#include <sstream>

#include "format/options.h"
#include "report/read/text.h"
#include "support/files.h"
#include "support/terminal_text.h"

std::string machine_path(const std::string& input_name)
{
    // The empty path is the sign read_machine_beside takes for "no machine file to look for".
    if (input_name == "-") {
        return "";
    }
    const std::string_view name = input_name;
    // "runs/a.txt" gives "runs/a.machine", and "a.log" gives "a.log.machine". The ending is
    // matched exactly, so "a.TXT" gives "a.TXT.machine".
    return std::string(name.ends_with(".txt") ? name.substr(0, name.size() - 4) : name) + ".machine";
}

MachineBeside read_machine_beside(const std::string& input_name)
{
    MachineBeside beside;
    const std::string path = machine_path(input_name);
    // With an error code, exists does not throw when the path cannot be examined but answers
    // false, so such a path counts as no file and gives no warning.
    std::error_code ignored;
    if (path.empty() || !std::filesystem::exists(path, ignored)) {
        return beside;
    }
    const Result<std::string> text = read_regular_file(path, most_machine_file_bytes);
    if (!text.value) {
        beside.warnings.push_back(concat({"warning: cannot read ", display_name(path), ": ", text.failure.message,
                                          "; its run is shown without its machine"}));
        return beside;
    }
    MachineReading reading = read_machine_file(*text.value);
    // Warnings about single lines do not discard the reading: whatever machine facts it holds are
    // still passed on below.
    for (const MachineWarning& warning : reading.warnings) {
        beside.warnings.push_back(
            concat({display_name(path), ":", std::to_string(warning.line_number), ": warning: ", warning.message}));
    }
    beside.machine = std::move(reading.machine);
    return beside;
}

std::optional<std::int64_t> command_megabytes_per_array(const std::string& command)
{
    std::vector<std::string> words;
    std::istringstream split(command);
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    // A blank command must stop here, or it could be taken for one that ran with the default size.
    if (words.empty()) {
        return std::nullopt;
    }
    return read_option_words(words).options.megabytes_per_array;
}
