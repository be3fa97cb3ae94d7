// Reading the load average and a CPU's times from /proc. The parsers are
// pure; the readers only open files under the roots.
#include "system/activity.h"

#include <unistd.h>
#include <vector>

#include "support/files.h"
#include "support/text.h"

namespace {

// The fields of a "cpuN" line of /proc/stat, in the order the kernel writes
// them; kernels before 2.6.11 stop before steal.
enum StatField : std::size_t {
    user_field,
    nice_field,
    system_field,
    idle_field,
    iowait_field,
    irq_field,
    softirq_field,
    steal_field
};
// Works as a count as well as an index: steal_field has the value 7, so seven fields come before
// it.
constexpr std::size_t fields_before_steal = steal_field;

bool is_number(std::string_view word)
{
    return whole_number_of<std::uint64_t>(word).has_value();
}

} // namespace

std::string load_average_from_text(std::string_view text)
{
    const std::vector<std::string_view> words = words_of(text.substr(0, text.find('\n')));
    if (words.size() < 3) {
        return "";
    }
    std::string averages;
    for (std::size_t at = 0; at < 3; ++at) {
        const std::string_view word = words[at];
        const std::size_t point = word.find('.');
        // Both halves must be whole numbers: "0.52" is checked as "0" and "52". Without a point,
        // find gives npos and the first substr is the whole word.
        if (!is_number(word.substr(0, point))
            || (point != std::string_view::npos && !is_number(word.substr(point + 1)))) {
            return "";
        }
        if (at != 0) {
            averages += ' ';
        }
        averages.append(word);
    }
    return averages;
}

std::string read_load_average(const SystemRoots& roots)
{
    return load_average_from_text(read_whole_file(roots.proc_dir + "/loadavg").value.value_or(""));
}

std::optional<CpuTimes> cpu_times_from_stat(std::string_view stat, std::uint32_t cpu)
{
    const std::string name = "cpu" + std::to_string(cpu);
    std::optional<CpuTimes> found;
    for_each_line(stat, [&](std::string_view line) {
        const std::vector<std::string_view> words = words_of(line);
        // The name and seven numbers make eight words at least, so the indexing below stays in
        // range. Comparing the whole first word keeps cpu 1 from matching "cpu10" or the "cpu"
        // line of totals. Once a line has been accepted, the rest are passed over.
        if (found || words.empty() || words[0] != name || words.size() < 1 + fields_before_steal) {
            return;
        }
        std::vector<std::uint64_t> ticks;
        for (std::size_t at = 1; at < words.size(); ++at) {
            const std::optional<std::uint64_t> number = whole_number_of<std::uint64_t>(words[at]);
            // One bad word anywhere, even past steal, drops the whole line, so no partly read
            // times get out.
            if (!number) {
                return;
            }
            ticks.push_back(*number);
        }
        CpuTimes times;
        times.busy_ticks
            = ticks[user_field] + ticks[nice_field] + ticks[system_field] + ticks[irq_field] + ticks[softirq_field];
        times.idle_ticks = ticks[idle_field] + ticks[iowait_field];
        // With exactly seven numbers steal_ticks stays empty, which tells "not reported" from a
        // reported 0. Numbers after steal are parsed but not added.
        if (ticks.size() > fields_before_steal) {
            times.steal_ticks = ticks[steal_field];
        }
        found = times;
    });
    return found;
}

std::optional<CpuTimes> read_cpu_times(const SystemRoots& roots, std::uint32_t cpu)
{
    const Result<std::string> stat = read_whole_file(roots.proc_dir + "/stat");
    return stat.value ? cpu_times_from_stat(*stat.value, cpu) : std::nullopt;
}

double clock_ticks_per_second()
{
    // sysconf gives -1 on failure; the fallback keeps the result positive, so a caller can divide
    // by it.
    const long ticks = sysconf(_SC_CLK_TCK);
    return ticks > 0 ? static_cast<double>(ticks) : 100.0;
}
