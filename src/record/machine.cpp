// Reading the system's texts behind the machine file. Pure: every text
// comes in as an argument, nothing is opened or asked for.
#include "record/machine.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <sstream>
#include <string_view>

namespace {

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// "key<tabs>: value" of /proc/cpuinfo and /proc/meminfo, split.
bool split_field(std::string_view line, std::string_view& key, std::string_view& value)
{
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    key = trimmed(line.substr(0, colon));
    value = trimmed(line.substr(colon + 1));
    return true;
}

template <typename Number>
bool read_number(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// The model fields of one processor block of /proc/cpuinfo.
struct ModelFields {
    std::string model_name; // "model name"
    std::string capital_model_name; // "Model name"
    std::string implementer; // "CPU implementer"
    std::string part; // "CPU part"
};

std::string model_of(const ModelFields& fields)
{
    if (!fields.model_name.empty()) {
        return fields.model_name;
    }
    if (!fields.capital_model_name.empty()) {
        return fields.capital_model_name;
    }
    if (!fields.part.empty()) {
        return fields.implementer.empty() ? "CPU part " + fields.part
                                          : "CPU implementer " + fields.implementer + ", CPU part " + fields.part;
    }
    return "";
}

} // namespace

std::optional<CacheType> cache_type_from_sysfs(const std::string& text)
{
    const std::pair<std::string_view, CacheType> types[]
        = {{"Data", CacheType::data}, {"Instruction", CacheType::instruction}, {"Unified", CacheType::unified}};
    for (const auto& [word, type] : types) {
        if (text == word) {
            return type;
        }
    }
    return std::nullopt;
}

std::string cpu_model_from_cpuinfo(const std::string& cpuinfo, std::uint32_t cpu)
{
    // Blocks are separated by blank lines; each begins "processor : N" on
    // x86 and most ARM kernels. Some ARM kernels put the model fields in a
    // block of their own after all processors; those count for every CPU.
    std::optional<ModelFields> first;
    std::optional<ModelFields> own;
    ModelFields shared;
    ModelFields block;
    std::optional<std::uint32_t> block_cpu;
    const auto end_block = [&] {
        if (block_cpu) {
            if (!first) {
                first = block;
            }
            if (*block_cpu == cpu) {
                own = block;
            }
        } else if (shared.model_name.empty() && shared.capital_model_name.empty() && shared.part.empty()) {
            shared = block;
        }
        block = {};
        block_cpu.reset();
    };
    std::istringstream lines(cpuinfo);
    for (std::string line; std::getline(lines, line);) {
        std::string_view key;
        std::string_view value;
        if (!split_field(line, key, value)) {
            if (trimmed(line).empty()) {
                end_block();
            }
            continue;
        }
        std::uint32_t number = 0;
        if (key == "processor" && read_number(value, number)) {
            block_cpu = number;
        } else if (key == "model name") {
            block.model_name = value;
        } else if (key == "Model name") {
            block.capital_model_name = value;
        } else if (key == "CPU implementer") {
            block.implementer = value;
        } else if (key == "CPU part") {
            block.part = value;
        }
    }
    end_block();
    for (const std::optional<ModelFields>& fields : {own, first, std::optional(shared)}) {
        if (fields && !model_of(*fields).empty()) {
            return model_of(*fields);
        }
    }
    return "";
}

std::optional<std::uint64_t> memory_mb_from_meminfo(const std::string& meminfo)
{
    std::istringstream lines(meminfo);
    for (std::string line; std::getline(lines, line);) {
        std::string_view key;
        std::string_view value;
        std::uint64_t kb = 0;
        if (split_field(line, key, value) && key == "MemTotal" && value.ends_with(" kB")
            && read_number(trimmed(value.substr(0, value.size() - 3)), kb)) {
            return kb / 1024;
        }
    }
    return std::nullopt;
}

std::string bracketed_choice(const std::string& text)
{
    const std::size_t open = text.find('[');
    const std::size_t close = text.find(']', open);
    if (open == std::string::npos || close == std::string::npos || close == open + 1) {
        return "";
    }
    return text.substr(open + 1, close - open - 1);
}

std::optional<std::uint64_t> cache_size_kb(const std::string& text)
{
    std::string_view size = trimmed(text);
    while (!size.empty() && (size.back() == '\n' || size.back() == ' ')) {
        size.remove_suffix(1);
    }
    if (size.empty()) {
        return std::nullopt;
    }
    std::uint64_t kb_per_unit = 0;
    switch (size.back()) {
    case 'K': kb_per_unit = 1; break;
    case 'M': kb_per_unit = 1024; break;
    case 'G': kb_per_unit = std::uint64_t{1024} * 1024; break;
    default: return std::nullopt;
    }
    std::uint64_t count = 0;
    if (!read_number(size.substr(0, size.size() - 1), count)) {
        return std::nullopt;
    }
    return count * kb_per_unit;
}

std::string utc_date_text(std::int64_t seconds_since_epoch)
{
    const auto seconds = static_cast<std::time_t>(seconds_since_epoch);
    std::tm utc{};
    if (gmtime_r(&seconds, &utc) == nullptr) {
        return "";
    }
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(text, length);
}
