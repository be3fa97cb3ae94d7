// Reading a machine file line by line. A fault in the file costs the line
// it is on and a warning; it never stops the report.
#include "report/machine.h"

#include <charconv>
#include <sstream>

#include "driver/options.h"
#include "report/text.h"

namespace {

template <typename Number>
bool read_number(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "l1d cache" or "l2 cache": the level and whether it holds data only.
bool read_cache_key(std::string_view key, CacheLevel& cache)
{
    if (!key.starts_with('l') || !key.ends_with(" cache")) {
        return false;
    }
    std::string_view level = key.substr(1, key.size() - 1 - std::string_view(" cache").size());
    cache.data_only = level.ends_with('d');
    if (cache.data_only) {
        level.remove_suffix(1);
    }
    return read_number(level, cache.level) && cache.level != 0;
}

// "48 Kb, shared by 2 cpus", or "48 Kb" alone.
bool read_cache_value(std::string_view value, CacheLevel& cache)
{
    const std::size_t unit = value.find(" Kb");
    if (unit == std::string_view::npos || !read_number(value.substr(0, unit), cache.size_kb)) {
        return false;
    }
    std::string_view rest = value.substr(unit + 3);
    if (rest.empty()) {
        return true;
    }
    constexpr std::string_view shared = ", shared by ";
    if (!rest.starts_with(shared)) {
        return false;
    }
    rest.remove_prefix(shared.size());
    const std::size_t blank = rest.find(' ');
    const std::string_view word = blank == std::string_view::npos ? "" : rest.substr(blank);
    std::uint32_t cpus = 0;
    if ((word != " cpus" && word != " cpu") || !read_number(rest.substr(0, blank), cpus)) {
        return false;
    }
    cache.shared_by_cpus = cpus;
    return true;
}

// Takes a known key's value; false when the value cannot be read. An
// unknown key is passed over: a later recorder may write more.
bool take_fact(Machine& machine, std::string_view key, std::string_view value)
{
    const std::pair<std::string_view, std::string*> texts[] = {
        {"cpu model", &machine.cpu_model},
        {"kernel", &machine.kernel},
        {"transparent huge pages", &machine.transparent_huge_pages},
        {"governor", &machine.governor},
        {"date", &machine.date},
        {"vantrel version", &machine.vantrel_version},
        {"compiler", &machine.compiler},
        {"build flags", &machine.build_flags},
        {"command", &machine.command},
    };
    for (const auto& [name, field] : texts) {
        if (key == name) {
            *field = value;
            return true;
        }
    }
    if (key == "cpu") {
        std::uint32_t cpu = 0;
        const bool read = read_number(value, cpu);
        machine.cpu = read ? std::optional(cpu) : std::nullopt;
        return read;
    }
    if (key == "memory") {
        std::uint64_t megabytes = 0;
        const bool read = value.ends_with(" Mb") && read_number(value.substr(0, value.size() - 3), megabytes);
        machine.memory_mb = read ? std::optional(megabytes) : std::nullopt;
        return read;
    }
    CacheLevel cache;
    if (read_cache_key(key, cache)) {
        if (!read_cache_value(value, cache)) {
            return false;
        }
        machine.caches.push_back(cache);
        return true;
    }
    return true;
}

} // namespace

MachineReading read_machine(const std::string& text)
{
    MachineReading reading;
    std::istringstream lines(text);
    std::string line;
    std::size_t line_number = 0;
    while (std::getline(lines, line)) {
        ++line_number;
        std::string_view rest = line;
        if (rest.ends_with('\r')) {
            rest.remove_suffix(1);
        }
        if (rest.empty()) {
            continue;
        }
        const std::size_t colon = rest.find(": ");
        if (colon == std::string_view::npos || colon == 0) {
            reading.warnings.push_back({line_number, "not a \"key: value\" line; left out"});
            continue;
        }
        const std::string_view key = rest.substr(0, colon);
        if (!take_fact(reading.machine, key, rest.substr(colon + 2))) {
            reading.warnings.push_back({line_number, concat({"cannot read the value of \"", key, "\"; left out"})});
        }
    }
    return reading;
}

std::string machine_path(const std::string& input_name)
{
    if (input_name == "-") {
        return "";
    }
    const std::string_view name = input_name;
    return std::string(name.ends_with(".txt") ? name.substr(0, name.size() - 4) : name) + ".machine";
}

std::optional<std::uint64_t> last_level_cache_kb(const Machine& machine)
{
    std::optional<std::uint64_t> size_kb;
    std::uint32_t highest_level = 0;
    for (const CacheLevel& cache : machine.caches) {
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
    std::vector<const char*> pointers;
    pointers.reserve(words.size());
    for (const std::string& word : words) {
        pointers.push_back(word.c_str());
    }
    return read_options(static_cast<int>(pointers.size()), pointers.data()).options.megabytes_per_array;
}

std::uint64_t megabytes_per_array_beyond(std::uint64_t cache_kb)
{
    // 3 arrays × m × 1024 Kb ≥ 4 × cache_kb.
    const std::uint64_t kb_per_megabyte_of_m = std::uint64_t{3} * 1024;
    return (4 * cache_kb + kb_per_megabyte_of_m - 1) / kb_per_megabyte_of_m;
}
