// Reading and writing CPU lists, and the choice of the CPU to pin to. Pure;
// it never asks the system anything.
#include "record/cpus.h"

#include <charconv>
#include <string_view>

namespace {

bool read_cpu_number(std::string_view text, std::uint32_t& cpu)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), cpu);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Far more CPUs than any machine has; a list naming more is not believed.
constexpr std::uint32_t most_cpus = 1U << 16;

} // namespace

std::optional<CpuSet> read_cpu_list(const std::string& text)
{
    std::string_view rest = text;
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == ' ')) {
        rest.remove_suffix(1);
    }
    CpuSet cpus;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const std::size_t dash = item.find('-');
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        if (!read_cpu_number(item.substr(0, dash), first)) {
            return std::nullopt;
        }
        last = first;
        if (dash != std::string_view::npos && !read_cpu_number(item.substr(dash + 1), last)) {
            return std::nullopt;
        }
        if (last < first || last >= most_cpus) {
            return std::nullopt;
        }
        for (std::uint32_t cpu = first; cpu <= last; ++cpu) {
            cpus.insert(cpu);
        }
        if (comma != std::string_view::npos && rest.empty()) {
            return std::nullopt; // a list may not end in a comma
        }
    }
    return cpus;
}

std::string cpu_list_text(const CpuSet& cpus)
{
    std::string text;
    for (auto at = cpus.begin(); at != cpus.end();) {
        const std::uint32_t first = *at;
        std::uint32_t last = first;
        for (++at; at != cpus.end() && *at == last + 1; ++at) {
            last = *at;
        }
        if (!text.empty()) {
            text += ',';
        }
        text += std::to_string(first);
        if (last != first) {
            text += '-' + std::to_string(last);
        }
    }
    return text;
}

CpuChoice choose_cpu(std::optional<std::uint32_t> requested, const CpuFacts& facts)
{
    if (requested) {
        const std::uint32_t cpu = *requested;
        const std::string name = "CPU " + std::to_string(cpu);
        if (facts.possible && facts.possible->count(cpu) == 0) {
            return {std::nullopt,
                    "there is no " + name + " on this machine (its CPUs: " + cpu_list_text(*facts.possible) + ")"};
        }
        if (facts.online && facts.online->count(cpu) == 0) {
            return {std::nullopt, name + " is offline (online: " + cpu_list_text(*facts.online) + ")"};
        }
        if (facts.allowed.count(cpu) == 0) {
            return {std::nullopt,
                    name + " is not among the CPUs this process may use (" + cpu_list_text(facts.allowed) + ")"};
        }
        return {cpu, ""};
    }
    for (auto at = facts.allowed.rbegin(); at != facts.allowed.rend(); ++at) {
        if (!facts.online || facts.online->count(*at) != 0) {
            return {*at, ""};
        }
    }
    return {std::nullopt, "no online CPU is among the CPUs this process may use"};
}
