// Reading each CPU's device interrupts from the kernel's table of interrupts.
// Reads PROC/interrupts only; a line it cannot read adds nothing.
#include "system/interrupts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/text.h"

namespace {

constexpr std::string_view cpu_heading = "CPU";

} // namespace

InterruptCounts interrupt_counts_of(std::string_view text)
{
    InterruptCounts counts;
    std::vector<std::uint32_t> columns; // the CPU of each column, from the heading
    bool heading = true;
    for_each_line(text, [&](std::string_view line) {
        const std::vector<std::string_view> words = words_of(line);
        if (heading) {
            heading = false;
            for (const std::string_view word : words) {
                const std::optional<std::uint32_t> cpu = word.starts_with(cpu_heading)
                    ? whole_number_of<std::uint32_t>(word.substr(cpu_heading.size()))
                    : std::nullopt;
                if (!cpu) {
                    columns.clear();
                    return;
                }
                columns.push_back(*cpu);
            }
            return;
        }
        // "NAME:" then one count per column; fewer counts is no CPU's line.
        if (columns.empty() || words.size() < columns.size() + 1 || !words.front().ends_with(':')) {
            return;
        }
        std::vector<std::uint64_t> line_counts;
        for (std::size_t at = 0; at < columns.size(); ++at) {
            const std::optional<std::uint64_t> count = whole_number_of<std::uint64_t>(words[at + 1]);
            if (!count) {
                return;
            }
            line_counts.push_back(*count);
        }
        if (std::find(line_counts.begin(), line_counts.end(), 0) == line_counts.end()) {
            return; // every CPU's own
        }
        for (std::size_t at = 0; at < columns.size(); ++at) {
            counts[columns[at]] += line_counts[at];
        }
    });
    if (columns.empty()) {
        counts.clear();
    } else {
        for (const std::uint32_t cpu : columns) {
            counts.emplace(cpu, 0);
        }
    }
    return counts;
}

InterruptCounts read_interrupt_counts(const SystemRoots& roots)
{
    const std::optional<std::string> text = read_whole_file(roots.proc_dir + "/interrupts").value;
    return text ? interrupt_counts_of(*text) : InterruptCounts{};
}
