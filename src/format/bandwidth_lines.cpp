// vantrel-bandwidth's header and result lines, written and read back here
// alone. Pure text: no I/O.
#include "format/bandwidth_lines.h"

#include <vector>

#include "support/text.h"

namespace {

// The words of the "# " line that begins with `key` (after "# "), or none.
std::optional<std::vector<std::string_view>> header_words(std::string_view text, std::string_view key)
{
    // Stays empty until a line matches, which tells a missing line from one that has the key and
    // no words after it. The first match wins and later ones are ignored.
    std::optional<std::vector<std::string_view>> found;
    for_each_line(text, [&](std::string_view line) {
        const std::string prefix = "# " + std::string(key);
        // The key must follow "# " directly, so "clock:" does not pick up the "# core clock:"
        // line. On a line shorter than the prefix, substr returns what there is and the comparison
        // fails.
        if (!found && line.substr(0, prefix.size()) == prefix) {
            found = words_of(line.substr(prefix.size()));
        }
    });
    return found;
}

} // namespace

std::uint32_t streams_counted(std::string_view operation)
{
    // Testing only the first four characters covers both "copy" and "copy-nontemporal". Each byte
    // of a copied block is loaded once and stored once, hence 2.
    return operation.substr(0, 4) == "copy" ? 2 : 1;
}

std::string bandwidth_line_text(const BandwidthLine& line)
{
    // The padding only lines up the columns. What read_bandwidth_line relies on is the sequence of
    // words, so a word added, dropped or moved here has to be matched by its word count and
    // indices.
    return format("%-17s %8llu Kb  %-7s %9.2f GB/s [%.2f %.2f]  %11.1f MiB/s [%.1f %.1f]  spread %.2f %%  %.2f "
                  "bytes/cycle",
                  line.operation.c_str(), static_cast<unsigned long long>(line.block_kb), line.width.c_str(),
                  line.gigabytes_per_second, line.lowest_gigabytes_per_second, line.highest_gigabytes_per_second,
                  line.mebibytes_per_second, line.lowest_mebibytes_per_second, line.highest_mebibytes_per_second,
                  line.spread_percent, line.bytes_per_cycle);
}

std::optional<BandwidthLine> read_bandwidth_line(std::string_view text)
{
    const std::vector<std::string_view> words = words_of(text);
    // Counted from bandwidth_line_text: operation, block, Kb, width, then rate, GB/s and two
    // bracketed bounds, the same four for MiB/s, then spread, its number, %, the cycle figure and
    // bytes/cycle, so 4 + 4 + 4 + 3 + 2 = 17. The size is tested first, which makes the fixed
    // indices below valid.
    constexpr std::size_t word_count = 17;
    if (words.size() != word_count || words[2] != "Kb" || words[5] != "GB/s" || words[9] != "MiB/s"
        || words[12] != "spread" || words[14] != "%" || words[16] != "bytes/cycle") {
        return std::nullopt;
    }
    BandwidthLine line;
    line.operation = std::string(words[0]);
    bool known = false;
    for (const std::string_view operation : bandwidth_operations) {
        known = known || operation == words[0];
    }
    const std::optional<std::uint64_t> block_kb = whole_number_of<std::uint64_t>(words[1]);
    // The order here is the order of the assignments at the end: rate, low, high in GB/s, the same
    // in MiB/s, spread, bytes per cycle. The brackets are attached to the numbers, "[370.05" and
    // "370.19]", so each bound is read with the one bracket it carries.
    const std::optional<double> numbers[] = {whole_number_of<double>(words[4]),
                                             bracketed_number_of<double>(words[6], "[", ""),
                                             bracketed_number_of<double>(words[7], "", "]"),
                                             whole_number_of<double>(words[8]),
                                             bracketed_number_of<double>(words[10], "[", ""),
                                             bracketed_number_of<double>(words[11], "", "]"),
                                             whole_number_of<double>(words[13]),
                                             whole_number_of<double>(words[15])};
    if (!known || !block_kb || words[3].empty()) {
        return std::nullopt;
    }
    // One unreadable number rejects the line, so a caller never gets a result that is partly
    // filled with zeros.
    for (const std::optional<double>& number : numbers) {
        if (!number) {
            return std::nullopt;
        }
    }
    line.block_kb = *block_kb;
    line.width = std::string(words[3]);
    line.gigabytes_per_second = *numbers[0];
    line.lowest_gigabytes_per_second = *numbers[1];
    line.highest_gigabytes_per_second = *numbers[2];
    line.mebibytes_per_second = *numbers[3];
    line.lowest_mebibytes_per_second = *numbers[4];
    line.highest_mebibytes_per_second = *numbers[5];
    line.spread_percent = *numbers[6];
    line.bytes_per_cycle = *numbers[7];
    return line;
}

std::string bandwidth_header_text(const BandwidthHeader& header)
{
    // The standard description stands in for an empty `run`. This line is not parsed again:
    // read_bandwidth_header leaves `run` empty.
    std::string text = "# vantrel-bandwidth: "
        + (header.run.empty() ? "one core, blocks of 1 Kb doubling, each read, written and copied" : header.run) + "\n";
    text += format("# width: %s %u-byte accesses (%s); widest on this CPU: %s\n", header.width.c_str(),
                   header.access_bytes, header.instructions.c_str(), header.widest.c_str());
    if (!header.note.empty()) {
        text += "# note: " + header.note + "\n";
    }
    text += format("# core clock: %.3f GHz (estimated from a timed chain of dependent additions)\n",
                   header.core_gigahertz);
    text += format("# clock: step %llu ns; each timed run at least %.1f ms; rounds per result: %u (the median, [the "
                   "clock's interval around it], spread = (largest - smallest) / median)\n",
                   static_cast<unsigned long long>(header.clock_step_ns), header.shortest_run_ms, header.rounds);
    text += "# rates: GB/s = 10^9 bytes per second, MiB/s = 1048576 bytes per second; a copy counts what it loads "
            "and what it stores\n";
    return text;
}

// Finds its three required lines by key, not by position, and then takes values from fixed word
// positions within them. Rewording a line in bandwidth_header_text means recounting the indices
// here.
std::optional<BandwidthHeader> read_bandwidth_header(std::string_view text)
{
    const auto width = header_words(text, "width:");
    const auto clock = header_words(text, "core clock:");
    const auto timing = header_words(text, "clock:");
    // width: NAME N-byte accesses (WORDS...); widest on this CPU: NAME
    if (!width || width->size() < 8 || !clock || clock->size() < 2 || !timing || timing->size() < 14) {
        return std::nullopt;
    }
    BandwidthHeader header;
    const std::vector<std::string_view>& w = *width;
    header.width = std::string(w[0]);
    const std::string_view bytes = w[1];
    const std::size_t dash = bytes.find("-byte");
    // If "-byte" is absent, `dash` is npos and substr yields the whole word. That case is refused
    // below together with the malformed instruction words.
    const auto access_bytes = whole_number_of<std::uint32_t>(bytes.substr(0, dash));
    header.widest = std::string(w.back());
    std::string instructions;
    // The instruction words start at index 3 and stop before the last five, "widest on this CPU:
    // NAME". In "zvector 16-byte accesses (vector facility); widest on this CPU: zvector" there
    // are 10 words, so i takes 3 and 4 and the result is "(vector facility);".
    for (std::size_t i = 3; i + 5 < w.size(); ++i) {
        instructions += (instructions.empty() ? "" : " ") + std::string(w[i]);
    }
    // The length is tested first because the substr calls take two characters from the end here
    // and remove three below: the opening parenthesis and the closing ");".
    if (instructions.size() < 3 || instructions.front() != '(' || instructions.substr(instructions.size() - 2) != ");"
        || dash == std::string_view::npos || !access_bytes) {
        return std::nullopt;
    }
    header.instructions = instructions.substr(1, instructions.size() - 3);
    header.access_bytes = *access_bytes;
    const std::optional<double> gigahertz = whole_number_of<double>((*clock)[0]);
    // clock: step N ns; each timed run at least M ms; rounds per result: R (...)
    const std::vector<std::string_view>& t = *timing;
    const auto step = whole_number_of<std::uint64_t>(t[1]);
    const std::optional<double> shortest = whole_number_of<double>(t[8]);
    const auto rounds = whole_number_of<std::uint32_t>(t[13]);
    // Word 13 is the round count only if the line has the expected shape, so "step" at 0 and
    // "result:" at 12 are checked as landmarks along with the numbers.
    if (!gigahertz || !step || !shortest || !rounds || t[0] != "step" || t[12] != "result:") {
        return std::nullopt;
    }
    header.core_gigahertz = *gigahertz;
    header.clock_step_ns = *step;
    header.shortest_run_ms = *shortest;
    header.rounds = *rounds;
    // The note is optional, so its absence is no failure. It is copied as the rest of the line and
    // not as words, which keeps its spacing, and the first note that is not empty is kept.
    for_each_line(text, [&](std::string_view line) {
        if (header.note.empty() && line.substr(0, 8) == "# note: ") {
            header.note = std::string(line.substr(8));
        }
    });
    return header;
}
