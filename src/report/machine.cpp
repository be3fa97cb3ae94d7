// Where a machine file stands beside its input and what the report takes
// from it. Pure.
#include "report/machine.h"

#include <sstream>

#include "format/facts.h"
#include "format/geometry.h"
#include "format/options.h"

// Locates the machine file that belongs to a saved output and derives cache and array sizes for
// the report. The four functions share no state and none of them calls another.
std::string machine_path(const std::string& input_name)
{
    if (input_name == "-") {
        return "";
    }
    const std::string_view name = input_name;
    // runs/a.txt becomes runs/a.machine, while a.log becomes a.log.machine.
    return std::string(name.ends_with(".txt") ? name.substr(0, name.size() - 4) : name) + ".machine";
}

std::optional<std::uint64_t> last_level_cache_kb(const MachineFacts& machine)
{
    std::optional<std::uint64_t> size_kb;
    std::uint32_t highest_level = 0;
    // The order of the caches does not matter: L3 16384, L2 1024, L3 32768 gives 32768, as equal
    // levels keep the larger size.
    for (const Cache& cache : machine.caches) {
        if (cache.level > highest_level || (cache.level == highest_level && cache.size_kb > *size_kb)) {
            highest_level = cache.level;
            size_kb = cache.size_kb;
        }
    }
    return size_kb;
}

std::optional<std::int64_t> command_megabytes_per_array(const std::string& command)
{
    std::vector<std::string> words;
    std::istringstream split(command);
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    if (words.empty()) {
        return std::nullopt;
    }
    return read_option_words(words).options.megabytes_per_array;
}

std::uint64_t megabytes_per_array_beyond(std::uint64_t cache_kb)
{
    return flow_megabytes_outgrowing(cache_kb);
}
