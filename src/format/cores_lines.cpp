// vantrel-bandwidth's lines for a run on many cores, written and read back
// here alone. Pure text: no I/O.
#include "format/cores_lines.h"

#include "support/text.h"

namespace {

// The words of a rate from the operation on: operation, block, "Kb",
// width, then the figures and their units.
constexpr std::size_t rate_words = 21;

// The column widths are minimums, so a long name pushes the rest of the line along instead of
// being cut. The text must still come to rate_words words: read_rate finds each value by its
// position, so an empty operation or width, or one with a space in it, makes a line that does not
// read back. Figures are rounded here, so 10.256 GB/s is read back as 10.26.
std::string rate_text(const CoresLine& line)
{
    return format("%-17s %8llu Kb  %-7s %9.2f GB/s [%.2f %.2f]  %11.1f MiB/s [%.1f %.1f]  spread %.2f %%  threads "
                  "%.2f-%.2f GB/s  fairness %.2f %%",
                  line.operation.c_str(), static_cast<unsigned long long>(line.block_kb), line.width.c_str(),
                  line.gigabytes_per_second, line.lowest_gigabytes_per_second, line.highest_gigabytes_per_second,
                  line.mebibytes_per_second, line.lowest_mebibytes_per_second, line.highest_mebibytes_per_second,
                  line.spread_percent, line.slowest_thread_gigabytes_per_second,
                  line.fastest_thread_gigabytes_per_second, line.fairness_percent);
}

// Takes only the rate's own words, with the line's opening already removed. `line` is written only
// after every word has been checked and every number read, so a false return leaves it as it was.
bool read_rate(const std::vector<std::string_view>& words, CoresLine& line)
{
    // The count is tested first, which keeps every index below in range. The units and labels are
    // matched too, so a line of the right length but another layout is refused.
    if (words.size() != rate_words || words[2] != "Kb" || words[5] != "GB/s" || words[9] != "MiB/s"
        || words[12] != "spread" || words[14] != "%" || words[15] != "threads" || words[17] != "GB/s"
        || words[18] != "fairness" || words[20] != "%") {
        return false;
    }
    // The slowest and fastest threads share one word: "9.80-10.40" has its dash at 4 and splits
    // into 9.80 and 10.40. Without a dash the fastest becomes nothing, and the line is refused
    // below.
    const std::size_t dash = words[16].find('-');
    const std::optional<std::uint64_t> block_kb = whole_number_of<std::uint64_t>(words[1]);
    // In the order of `fields` below, which pairs with this array by index: a figure added,
    // removed or moved in one must be changed alike in the other. The brackets belong to the words
    // beside them, "[9.90" and "10.10]", hence the prefix and suffix.
    const std::optional<double> numbers[]
        = {whole_number_of<double>(words[4]),
           bracketed_number_of<double>(words[6], "[", ""),
           bracketed_number_of<double>(words[7], "", "]"),
           whole_number_of<double>(words[8]),
           bracketed_number_of<double>(words[10], "[", ""),
           bracketed_number_of<double>(words[11], "", "]"),
           whole_number_of<double>(words[13]),
           whole_number_of<double>(words[16].substr(0, dash)),
           dash == std::string_view::npos ? std::nullopt : whole_number_of<double>(words[16].substr(dash + 1)),
           whole_number_of<double>(words[19])};
    if (!block_kb || words[0].empty() || words[3].empty()) {
        return false;
    }
    for (const std::optional<double>& number : numbers) {
        if (!number) {
            return false;
        }
    }
    line.operation = std::string(words[0]);
    line.block_kb = *block_kb;
    line.width = std::string(words[3]);
    double* const fields[] = {&line.gigabytes_per_second,
                              &line.lowest_gigabytes_per_second,
                              &line.highest_gigabytes_per_second,
                              &line.mebibytes_per_second,
                              &line.lowest_mebibytes_per_second,
                              &line.highest_mebibytes_per_second,
                              &line.spread_percent,
                              &line.slowest_thread_gigabytes_per_second,
                              &line.fastest_thread_gigabytes_per_second,
                              &line.fairness_percent};
    for (std::size_t at = 0; at < std::size(fields); ++at) {
        *fields[at] = *numbers[at];
    }
    return true;
}

// Only a count of 1 takes the singular; 0 gives "0 cores".
std::string plural(std::uint64_t count, const char* one, const char* many)
{
    return format("%llu %s", static_cast<unsigned long long>(count), count == 1 ? one : many);
}

} // namespace

std::string cores_line_text(const CoresLine& line)
{
    // A matrix line names the two nodes in place of a level, so line.level is not written;
    // read_cores_line fills in "memory" whatever it was.
    if (line.matrix) {
        return format("matrix node %u memory %u cores %3u  ", line.cpu_node, line.memory_node, line.threads)
            + rate_text(line);
    }
    return format("cores %3u  %-7s ", line.threads, line.level.c_str()) + rate_text(line);
}

// Tells the two kinds of line apart by word count and opening words, then hands the remainder to
// read_rate. Other text gives nothing, so a caller can try it on any line of the output.
std::optional<CoresLine> read_cores_line(std::string_view text)
{
    const std::vector<std::string_view> words = words_of(text);
    CoresLine line;
    std::size_t rate_from = 0;
    // The opening is "cores", the thread count and the level, 3 words, so the whole line has 24. A
    // matrix line opens with 7 and has 28.
    if (words.size() == 3 + rate_words && words[0] == "cores") {
        line.level = std::string(words[2]);
        rate_from = 3;
    } else if (words.size() == 7 + rate_words && words[0] == "matrix" && words[1] == "node" && words[3] == "memory"
               && words[5] == "cores") {
        const std::optional<std::uint32_t> cpu_node = whole_number_of<std::uint32_t>(words[2]);
        const std::optional<std::uint32_t> memory_node = whole_number_of<std::uint32_t>(words[4]);
        if (!cpu_node || !memory_node) {
            return std::nullopt;
        }
        line.matrix = true;
        line.cpu_node = *cpu_node;
        line.memory_node = *memory_node;
        line.level = "memory";
        rate_from = 7;
    } else {
        return std::nullopt;
    }
    // The thread count is the word after "cores": word 6 on a matrix line, word 1 on the other
    // kind. A count of 0 is refused.
    const std::optional<std::uint32_t> threads = whole_number_of<std::uint32_t>(words[line.matrix ? 6 : 1]);
    if (!threads || *threads == 0
        || !read_rate(
            std::vector<std::string_view>(words.begin() + static_cast<std::ptrdiff_t>(rate_from), words.end()), line)) {
        return std::nullopt;
    }
    line.threads = *threads;
    return line;
}

// The 5 % is fixed text, not a value taken from `line`, and read_saturation_line matches it word
// for word; a change to it here has to be made there as well.
std::string saturation_line_text(const SaturationLine& line)
{
    return format("saturation %s %s: %s %.2f GB/s, within 5 %% of the largest: %s %.2f GB/s", line.level.c_str(),
                  line.operation.c_str(), plural(line.cores, "core", "cores").c_str(), line.gigabytes_per_second,
                  plural(line.largest_cores, "core", "cores").c_str(), line.largest_gigabytes_per_second);
}

std::optional<SaturationLine> read_saturation_line(std::string_view text)
{
    const std::vector<std::string_view> words = words_of(text);
    constexpr std::size_t word_count = 17;
    // Either form is taken whatever the number before it, so "1 cores" is read too.
    const auto is_cores = [](std::string_view word) { return word == "core" || word == "cores"; };
    // The operation carries its colon, as in "read:", so it needs at least two characters; a lone
    // ":" would leave an empty name. The first "GB/s," keeps its comma because words are compared
    // whole.
    if (words.size() != word_count || words[0] != "saturation" || words[2].size() < 2 || !words[2].ends_with(":")
        || !is_cores(words[4]) || words[6] != "GB/s," || words[7] != "within" || words[8] != "5" || words[9] != "%"
        || words[10] != "of" || words[11] != "the" || words[12] != "largest:" || !is_cores(words[14])
        || words[16] != "GB/s") {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> cores = whole_number_of<std::uint32_t>(words[3]);
    const std::optional<double> rate = whole_number_of<double>(words[5]);
    const std::optional<std::uint32_t> largest_cores = whole_number_of<std::uint32_t>(words[13]);
    const std::optional<double> largest_rate = whole_number_of<double>(words[15]);
    if (!cores || !rate || !largest_cores || !largest_rate) {
        return std::nullopt;
    }
    return SaturationLine{
        std::string(words[1]), std::string(words[2].substr(0, words[2].size() - 1)), *cores, *rate, *largest_cores,
        *largest_rate};
}

// Gives for example "# cores: 4 CPUs 0,1,2,3 (2 physical cores, 1 node, 1 last-level cache)".
// Unlike the cores and saturation lines, the text ends with its own newline. With no CPUs the list
// is empty and the line is one word short of what read_cores_header accepts.
std::string cores_header_text(const CoresHeader& header)
{
    std::string cpus;
    for (const std::uint32_t cpu : header.cpus) {
        cpus += (cpus.empty() ? "" : ",") + std::to_string(cpu);
    }
    return format("# cores: %s %s (%s, %s, %s)\n", plural(header.cpus.size(), "CPU", "CPUs").c_str(), cpus.c_str(),
                  plural(header.physical_cores, "physical core", "physical cores").c_str(),
                  plural(header.nodes, "node", "nodes").c_str(),
                  plural(header.cache_domains, "last-level cache", "last-level caches").c_str());
}

// Searches a whole text and returns the first line that reads as a complete header. A line that
// fails partway is passed over and later ones are still tried.
std::optional<CoresHeader> read_cores_header(std::string_view text)
{
    std::optional<CoresHeader> found;
    for_each_line(text, [&](std::string_view line) {
        const std::vector<std::string_view> words = words_of(line);
        constexpr std::size_t word_count = 13;
        // Returning from the lambda leaves only the current line, so `found` is tested here to
        // keep a later header from replacing the first.
        if (found || words.size() != word_count || words[0] != "#" || words[1] != "cores:"
            || !words[5].starts_with("(")) {
            return;
        }
        // Built apart from `found`, so that a line refused halfway leaves nothing behind.
        CoresHeader header;
        std::string_view list = words[4];
        while (!list.empty()) {
            // Without a further comma, find gives npos, which is brought down to the list's length
            // so that the last number is taken whole. From "0,12" the first pass takes 0 and
            // leaves "12"; the second takes 12 and leaves nothing.
            const std::size_t comma = std::min(list.find(','), list.size());
            const std::optional<std::uint32_t> cpu = whole_number_of<std::uint32_t>(list.substr(0, comma));
            if (!cpu) {
                return;
            }
            header.cpus.push_back(*cpu);
            // Steps over the comma as well, but never past the end, since remove_prefix with more
            // than the size is undefined.
            list.remove_prefix(std::min(comma + 1, list.size()));
        }
        const std::optional<std::uint32_t> count = whole_number_of<std::uint32_t>(words[2]);
        // Drops the opening bracket attached to the number, as in "(2".
        const std::optional<std::uint32_t> cores = whole_number_of<std::uint32_t>(words[5].substr(1));
        const std::optional<std::uint32_t> nodes = whole_number_of<std::uint32_t>(words[8]);
        const std::optional<std::uint32_t> caches = whole_number_of<std::uint32_t>(words[10]);
        // The stated count must equal the length of the list, so a header whose list lost or
        // gained a CPU is refused.
        if (!count || *count != header.cpus.size() || !cores || !nodes || !caches) {
            return;
        }
        header.physical_cores = *cores;
        header.nodes = *nodes;
        header.cache_domains = *caches;
        found = header;
    });
    return found;
}

std::string pages_header_text(std::optional<std::uint64_t> pages_on_own_node, std::uint64_t pages)
{
    // Tests whether a count exists, not its value: a known 0 is still printed as "0 of" the total,
    // while an unknown one gets its own sentence and leaves `pages` unused.
    if (!pages_on_own_node) {
        return "# pages: the system cannot say which node holds them\n";
    }
    return format("# pages: %llu of %llu on their threads' own nodes\n",
                  static_cast<unsigned long long>(*pages_on_own_node), static_cast<unsigned long long>(pages));
}
