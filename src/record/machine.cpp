// Building the machine file from the facts gathered for it. Pure: every
// text comes in as an argument, nothing is opened or asked for.
#include "record/machine.h"

#include <algorithm>
#include <ctime>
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
