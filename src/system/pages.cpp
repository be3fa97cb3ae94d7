// The facts of memory a pointer chase depends on. Reads files under the
// roots it is given and asks sysconf; it never changes a setting.
#include "system/pages.h"

#include <charconv>
#include <limits>
#include <string>
#include <unistd.h>
#include <utility>

#include "support/files.h"
#include "support/text.h"
#include "system/memory.h"

namespace {

// A file holding one number and a line end, as sysfs writes them.
std::optional<std::uint64_t> number_in_file(const std::string& path)
{
    // An unreadable file gives nothing, the same answer as a file without a number, so callers
    // have one case to handle.
    const Result<std::string> text = read_whole_file(path);
    if (!text.value) {
        return std::nullopt;
    }
    // Only the first line is parsed. Without a line end, find gives npos and substr takes the
    // whole text, so "64" and "64\n" both give 64.
    return whole_number_of<std::uint64_t>(trimmed(std::string_view(*text.value).substr(0, text.value->find('\n'))));
}

// A hexadecimal address of a smaps header ("7f12a000-7f12c000 rw-p ...").
std::optional<std::uint64_t> hex_number(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars stops at the first character it cannot use and still reports success, so the test
    // on `end` is what refuses a text such as "7f12zz".
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The start and end of a mapping's header line; nothing for a field line.
std::optional<std::pair<std::uint64_t, std::uint64_t>> mapping_range(std::string_view line)
{
    const std::size_t dash = line.find('-');
    const std::size_t blank = line.find(' ');
    // A header has its dash before its first blank. In "7f12a000-7f12c000 rw-p" the dash is at 8
    // and the blank at 17, so the end address is the 8 characters from 9. A field line fails here
    // or in hex_number.
    if (dash == std::string_view::npos || blank == std::string_view::npos || dash > blank) {
        return std::nullopt;
    }
    const auto start = hex_number(line.substr(0, dash));
    const auto end = hex_number(line.substr(dash + 1, blank - dash - 1));
    if (!start || !end) {
        return std::nullopt;
    }
    return std::pair{*start, *end};
}

} // namespace

std::optional<std::uint32_t> read_line_bytes(const SystemRoots& roots, std::uint32_t cpu)
{
    const auto bytes
        = number_in_file(cpu_dir(roots) + "/cpu" + std::to_string(cpu) + "/cache/index0/coherency_line_size");
    // The upper bound is tested before the cast below, which would otherwise keep only the low 32
    // bits of a larger number.
    if (!bytes || *bytes == 0 || *bytes > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*bytes);
}

std::uint32_t base_page_bytes()
{
    return static_cast<std::uint32_t>(sysconf(_SC_PAGESIZE));
}

std::optional<std::uint64_t> read_huge_page_bytes(const SystemRoots& roots)
{
    const auto bytes = number_in_file(roots.sys_dir + "/kernel/mm/transparent_hugepage/hpage_pmd_size");
    if (!bytes || *bytes == 0) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<HugeShare> smaps_huge_share(std::string_view smaps, std::uint64_t address)
{
    bool inside = false;
    std::optional<std::uint64_t> size_kb;
    std::optional<std::uint64_t> huge_kb;
    std::optional<HugeShare> share;
    for_each_line(smaps, [&](std::string_view line) {
        // Returning ends only this line's turn, so once the share is found the remaining lines are
        // passed over here.
        if (share) {
            return;
        }
        if (const auto range = mapping_range(line)) {
            // The range is half open: with 7f12a000-7f12c000, address 7f12bfff is inside and
            // 7f12c000 belongs to whatever mapping follows.
            inside = range->first <= address && address < range->second;
            return;
        }
        if (!inside) {
            return;
        }
        if (line.starts_with("Size:")) {
            size_kb = field_value(line, "Size");
        } else if (line.starts_with("AnonHugePages:")) {
            huge_kb = field_value(line, "AnonHugePages");
        }
        // Both fields are needed, in whichever order they come; a mapping that lacks one leaves
        // `share` empty.
        if (size_kb && huge_kb) {
            share = HugeShare{*size_kb, *huge_kb};
        }
    });
    return share;
}

std::optional<HugeShare> read_huge_share(const SystemRoots& roots, const void* address)
{
    const Result<std::string> smaps = read_whole_file(roots.proc_dir + "/self/smaps");
    if (!smaps.value) {
        return std::nullopt;
    }
    return smaps_huge_share(*smaps.value, reinterpret_cast<std::uintptr_t>(address));
}
