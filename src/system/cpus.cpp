// Reading and writing CPU lists, and reading the system's lists of its
// CPUs. Reads files and calls sched_getaffinity; it never changes a setting.
#include "system/cpus.h"

#include <sched.h>
#include <string_view>

#include "support/files.h"
#include "support/text.h"

namespace {

// Far more CPUs than any machine has; a list naming more is not believed.
constexpr std::uint32_t most_cpus = 1U << 16;

CpuSet allowed_cpus()
{
    CpuSet cpus;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) {
        return cpus;
    }
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &mask)) {
            cpus.insert(static_cast<std::uint32_t>(cpu));
        }
    }
    return cpus;
}

// An empty list tells nothing: better no list than one that refuses all.
std::optional<CpuSet> read_listed(const std::string& path)
{
    std::optional<CpuSet> cpus = read_cpu_list(read_whole_file(path).value.value_or(""));
    if (cpus && cpus->empty()) {
        cpus.reset();
    }
    return cpus;
}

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
        const std::optional<std::uint32_t> first = whole_number_of<std::uint32_t>(item.substr(0, dash));
        const std::optional<std::uint32_t> last
            = dash == std::string_view::npos ? first : whole_number_of<std::uint32_t>(item.substr(dash + 1));
        if (!first || !last || *last < *first || *last >= most_cpus) {
            return std::nullopt;
        }
        for (std::uint32_t cpu = *first; cpu <= *last; ++cpu) {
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

CpuFacts read_cpu_facts(const SystemRoots& roots)
{
    CpuFacts facts;
    facts.possible = read_listed(cpu_dir(roots) + "/possible");
    facts.online = read_listed(cpu_dir(roots) + "/online");
    facts.allowed = allowed_cpus();
    facts.interrupts = read_interrupt_counts(roots);
    return facts;
}
