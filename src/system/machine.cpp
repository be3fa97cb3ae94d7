// Reading the machine's description of itself. Reads files under the roots
// it is given and calls uname; it never changes a setting.
#include "system/machine.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <sys/utsname.h>

#include "support/files.h"
#include "support/text.h"
#include "system/cpus.h"
#include "system/memory.h"

namespace {

// The whole of a small file, or empty when it cannot be read.
std::string text_of(const std::string& path)
{
    return read_whole_file(path).value.value_or("");
}

// Without a newline, find gives npos and substr keeps the whole text, so a file lacking its line
// end still reads, and empty text stays empty.
std::string first_line(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

std::string cpu_path(const SystemRoots& roots, std::uint32_t cpu, const std::string& rest)
{
    return cpu_dir(roots) + "/cpu" + std::to_string(cpu) + "/" + rest;
}

// "key<tabs>: value" of /proc/cpuinfo, split.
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

// The model fields of one processor block of /proc/cpuinfo.
struct ModelFields {
    std::string model_name; // "model name"
    std::string capital_model_name; // "Model name"
    std::string implementer; // "CPU implementer"
    std::string part; // "CPU part"
};

// An implementer without a part counts as no model: the empty result lets cpu_model_from_cpuinfo
// move on to its next candidate.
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

std::vector<CpuCache> read_cpu_caches(const SystemRoots& roots, std::uint32_t cpu)
{
    std::vector<std::string> index_dirs;
    // With an error code, opening a directory that is missing gives an end iterator instead of
    // throwing, so such a CPU simply has no caches.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(cpu_path(roots, cpu, "cache"), error)) {
        if (entry.path().filename().string().starts_with("index")) {
            index_dirs.push_back(entry.path().string());
        }
    }
    // Directory iteration has no set order; sorting makes the result repeatable. The order is that
    // of text, so "index10" would come before "index2".
    std::sort(index_dirs.begin(), index_dirs.end());

    std::vector<CpuCache> caches;
    for (const std::string& dir : index_dirs) {
        CpuCache cache;
        const std::optional<std::uint32_t> level = whole_number_of<std::uint32_t>(first_line(text_of(dir + "/level")));
        const std::optional<std::uint64_t> size_kb = cache_size_kb(text_of(dir + "/size"));
        cache.type = first_line(text_of(dir + "/type"));
        if (!level || !size_kb || cache.type.empty()) {
            continue;
        }
        cache.level = *level;
        cache.size_kb = *size_kb;
        // A missing file reads as empty text, which read_cpu_list turns into an empty set, so the
        // count stays 0. A list of "0-3,8" gives 5.
        if (const auto sharing = read_cpu_list(text_of(dir + "/shared_cpu_list"))) {
            cache.shared_by_cpus = static_cast<std::uint32_t>(sharing->size());
        }
        caches.push_back(cache);
    }
    return caches;
}

std::string read_cpu_model(const SystemRoots& roots, std::uint32_t cpu)
{
    return cpu_model_from_cpuinfo(text_of(roots.proc_dir + "/cpuinfo"), cpu);
}

std::optional<std::uint64_t> read_total_memory_megabytes(const SystemRoots& roots)
{
    return total_memory_megabytes(text_of(roots.proc_dir + "/meminfo"));
}

std::string kernel_release()
{
    utsname names{};
    return uname(&names) == 0 ? names.release : "";
}

std::string read_transparent_huge_pages(const SystemRoots& roots)
{
    return bracketed_choice(text_of(roots.sys_dir + "/kernel/mm/transparent_hugepage/enabled"));
}

std::string read_governor(const SystemRoots& roots, std::uint32_t cpu)
{
    return first_line(text_of(cpu_path(roots, cpu, "cpufreq/scaling_governor")));
}

std::string cpu_model_from_cpuinfo(const std::string& cpuinfo, std::uint32_t cpu)
{
    // Blocks are separated by blank lines; each begins "processor : N" on
    // x86 and most ARM kernels. Some ARM kernels put the model fields in a
    // block of their own after all processors; those count for every CPU.
    std::optional<ModelFields> first;
    // Three candidates are gathered in one pass: the block of the CPU asked for, the first
    // processor's block, and a block that names no processor. The choice waits until the whole
    // text is read, because a shared block may come last.
    std::optional<ModelFields> own;
    ModelFields shared;
    ModelFields block;
    std::optional<std::uint32_t> block_cpu;
    // Files the finished block and resets the state for the next. Without the reset, a block with
    // no processor line would inherit the previous CPU's number and fields.
    const auto end_block = [&] {
        if (block_cpu) {
            if (!first) {
                first = block;
            }
            if (*block_cpu == cpu) {
                own = block;
            }
        } else if (shared.model_name.empty() && shared.capital_model_name.empty() && shared.part.empty()) {
            // Later blocks without a processor replace this one only while it has no name or part,
            // so an early block of other facts, or a run of blank lines, does not hide the model.
            shared = block;
        }
        block = {};
        block_cpu.reset();
    };
    for_each_line(cpuinfo, [&](std::string_view line) {
        std::string_view key;
        std::string_view value;
        if (!split_field(line, key, value)) {
            // Only a blank line ends a block; other text without a colon is skipped and the block
            // goes on.
            if (trimmed(line).empty()) {
                end_block();
            }
            return;
        }
        const std::optional<std::uint32_t> number = whole_number_of<std::uint32_t>(value);
        // The key is matched exactly and its value must be a number, so a descriptive "Processor"
        // line does not start a CPU's block.
        if (key == "processor" && number) {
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
    });
    // The last block may end with the text rather than a blank line, so it is filed here.
    end_block();
    // A candidate without a model is passed over, not returned empty. Where the processor blocks
    // hold no model fields, own and first both yield nothing and the shared block answers for
    // every CPU.
    for (const std::optional<ModelFields>& fields : {own, first, std::optional(shared)}) {
        if (fields && !model_of(*fields).empty()) {
            return model_of(*fields);
        }
    }
    return "";
}

// In "always [madvise] never" the brackets are at 7 and 15, so the 7 characters from 8 are taken.
// Without an opening bracket the second search starts at npos and finds nothing either; "[]" also
// gives empty text.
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
    // The unit letter is required and must be a capital: a bare number or any other ending gives
    // nothing. Past the switch the factor is therefore at least 1, which the division below relies
    // on.
    std::uint64_t kb_per_unit = 0;
    switch (size.back()) {
    case 'K': kb_per_unit = 1; break;
    case 'M': kb_per_unit = 1024; break;
    case 'G': kb_per_unit = std::uint64_t{1024} * 1024; break;
    default: return std::nullopt;
    }
    const std::optional<std::uint64_t> count = whole_number_of<std::uint64_t>(size.substr(0, size.size() - 1));
    // A size that does not fit in 64 bits of Kb is no cache's.
    if (!count || *count > std::numeric_limits<std::uint64_t>::max() / kb_per_unit) {
        return std::nullopt;
    }
    return *count * kb_per_unit;
}

// Instruction caches are left out because data does not pass through them. The comparison is
// strict, so of two caches at the same level the first listed is kept; levels 1, 2 and 3 give the
// size of level 3.
std::optional<std::uint64_t> read_last_level_cache_kb(const SystemRoots& roots, std::uint32_t cpu)
{
    std::optional<CpuCache> last;
    for (const CpuCache& cache : read_cpu_caches(roots, cpu)) {
        if (cache.type != "Instruction" && (!last || cache.level > last->level)) {
            last = cache;
        }
    }
    return last ? std::optional(last->size_kb) : std::nullopt;
}
