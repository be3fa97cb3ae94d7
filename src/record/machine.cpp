// Building the machine file and reading the system's texts behind it. Pure:
// every text comes in as an argument, nothing is opened or asked for.
#include "record/machine.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <sstream>
#include <string_view>

namespace {

// A value on one line: control bytes (a newline in a command word, say)
// become blanks, and blanks at either end go.
std::string one_line(std::string_view value)
{
    std::string line;
    for (const char byte : value) {
        const auto code = static_cast<unsigned char>(byte);
        line += code < 0x20 || code == 0x7f ? ' ' : byte;
    }
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    return line.substr(first, line.find_last_not_of(' ') + 1 - first);
}

void add_line(std::string& text, std::string_view key, std::string_view value)
{
    const std::string clean = one_line(value);
    if (!clean.empty()) {
        text.append(key).append(": ").append(clean).append("\n");
    }
}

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

std::string machine_text(const MachineFacts& facts)
{
    std::string text;
    add_line(text, "cpu model", facts.cpu_model);
    if (facts.cpu) {
        add_line(text, "cpu", std::to_string(*facts.cpu));
    }
    std::vector<Cache> caches;
    std::copy_if(facts.caches.begin(), facts.caches.end(), std::back_inserter(caches),
                 [](const Cache& cache) { return cache.type == "Data" || cache.type == "Unified"; });
    std::stable_sort(caches.begin(), caches.end(), [](const Cache& a, const Cache& b) { return a.level < b.level; });
    for (const Cache& cache : caches) {
        std::string key = "l";
        key += std::to_string(cache.level);
        key += cache.type == "Data" ? "d cache" : " cache";
        std::string value = std::to_string(cache.size_kb) + " Kb";
        if (cache.shared_by_cpus != 0) {
            value += ", shared by " + std::to_string(cache.shared_by_cpus)
                + (cache.shared_by_cpus == 1 ? " cpu" : " cpus");
        }
        add_line(text, key, value);
    }
    if (facts.memory_mb) {
        add_line(text, "memory", std::to_string(*facts.memory_mb) + " Mb");
    }
    add_line(text, "kernel", facts.kernel);
    add_line(text, "transparent huge pages", facts.transparent_huge_pages);
    add_line(text, "governor", facts.governor);
    add_line(text, "date", facts.date);
    add_line(text, "vantrel version", facts.vantrel_version);
    add_line(text, "compiler", facts.compiler);
    add_line(text, "build flags", facts.build_flags);
    add_line(text, "command", facts.command);
    return text;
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

std::string version_from_banner(const std::string& output)
{
    constexpr std::string_view start = "Vantrel (";
    const std::string_view banner = std::string_view(output).substr(0, output.find('\n'));
    const std::size_t v = banner.find(") v");
    if (!banner.starts_with(start) || v == std::string_view::npos) {
        return "";
    }
    const std::string_view rest = banner.substr(v + 3);
    return std::string(rest.substr(0, rest.find(' ')));
}
