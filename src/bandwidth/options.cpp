// vantrel-bandwidth's command line and usage text. Pure: the refusal is
// returned for the program to print.
#include "bandwidth/options.h"

#include <cinttypes>
#include <optional>
#include <string_view>

#include "support/long_options.h"
#include "support/text.h"

namespace {

// A decimal whole number from `lowest` to `highest`, nothing else.
std::optional<std::uint32_t> number_in_range(const std::string& text, std::uint32_t lowest, std::uint32_t highest)
{
    // Read into 64 bits and range-checked before the narrowing below: 4294967297 cast straight to
    // 32 bits would come out as 1 and pass for a good value.
    const std::optional<std::uint64_t> value = whole_number_of<std::uint64_t>(text);
    if (!value || *value < lowest || *value > highest) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

constexpr std::uint64_t kb_per_megabyte = 1024;
// The ceiling of --max-mb restated in Kb: 1048576 x 1024 = 1073741824.
constexpr std::uint64_t most_read_at_kb = std::uint64_t{most_block_megabytes} * kb_per_megabyte;

// "24,131072": block sizes in Kb, each a whole number from 1 to
// most_read_at_kb; empty when any is not.
std::vector<std::uint64_t> read_at_blocks(std::string_view list)
{
    std::vector<std::uint64_t> blocks_kb;
    while (true) {
        const std::size_t comma = list.find(',');
        // With no comma left, `comma` is npos and substr takes the whole rest. "24,131072" gives
        // 24 with the comma at 2, then 131072 with no comma, which ends the loop.
        const std::optional<std::uint64_t> kb = whole_number_of<std::uint64_t>(list.substr(0, comma));
        if (!kb || *kb == 0 || *kb > most_read_at_kb) {
            // One bad entry drops the good ones before it: "24,0" gives an empty list, not 24
            // alone. A good list holds at least one block, so the caller can take empty as the
            // sign of failure.
            return {};
        }
        blocks_kb.push_back(*kb);
        if (comma == std::string_view::npos) {
            return blocks_kb;
        }
        list.remove_prefix(comma + 1);
    }
}

} // namespace

// Goes through the words once and returns at the first refusal, leaving in `options` whatever was
// read before it, so a caller has to look at `refusal` first. Rules between options wait until
// every word is read, which makes their order on the command line irrelevant.
BandwidthOptionReading read_bandwidth_options(const std::vector<std::string>& words)
{
    BandwidthOptionReading reading;
    BandwidthOptions& options = reading.options;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "-h" || word == "--help") {
            // The scan goes on after this, so a bad word later in the line is still refused.
            options.help = true;
            continue;
        }
        if (word == "--version") {
            options.version = true;
            continue;
        }
        std::string name;
        std::optional<std::string> value;
        const bool last = i + 1 == words.size();
        const std::string_view next = last ? std::string_view() : std::string_view(words[i + 1]);
        for (const char* option : {"--max-mb", "--rounds", "--width", "--cores", "--read-at"}) {
            // The last word has no follower to serve as its value, which the null pointer tells
            // the parser.
            const LongOption found = long_option_with_value(word, last ? nullptr : &next, option);
            if (found.matched) {
                name = option;
                value = found.value;
                // Skips the words the option used beyond its first; the loop's own ++i steps over
                // that one. An option that used two words moves `i` by one here.
                i += found.words - 1;
                break;
            }
        }
        // `name` is set only on a match, so empty means that no option in the list fits the word.
        if (name.empty()) {
            reading.refusal = "unknown option " + word;
            return reading;
        }
        if (!value) {
            reading.refusal = name + " needs a value";
            return reading;
        }
        if (name == "--width") {
            // An empty width already stands for the widest the CPU has, so an empty value is
            // refused instead of passing for the default. Whether the name is a known width is not
            // checked here.
            if (value->empty()) {
                reading.refusal = "--width needs a width's name";
                return reading;
            }
            options.width = *value;
            continue;
        }
        if (name == "--cores") {
            // Empty means one core, both to the run and to the --read-at check below.
            if (value->empty()) {
                reading.refusal = "--cores needs a count, all, or a list of CPUs";
                return reading;
            }
            options.cores = *value;
            continue;
        }
        if (name == "--read-at") {
            // Assigned, not appended: a second --read-at replaces the first list. Order and
            // duplicates stay as typed; read_plan sorts them out.
            options.read_at_kb = read_at_blocks(*value);
            if (options.read_at_kb.empty()) {
                reading.refusal = format("--read-at %s: not a list of block sizes in Kb, each from 1 to %" PRIu64,
                                         value->c_str(), most_read_at_kb);
                return reading;
            }
            continue;
        }
        // Only --max-mb and --rounds get this far, the other options having continued above.
        const bool rounds = name == "--rounds";
        const std::uint32_t highest = rounds ? most_bandwidth_rounds : most_block_megabytes;
        // The lower bound of 1 keeps 0 free to mean that --max-mb was not given.
        const std::optional<std::uint32_t> number = number_in_range(*value, 1, highest);
        if (!number) {
            reading.refusal = format("%s %s: not a whole number from 1 to %u", name.c_str(), value->c_str(), highest);
            return reading;
        }
        (rounds ? options.rounds : options.max_megabytes) = *number;
    }
    // The listed blocks are the whole plan of one core's run.
    if (!options.help && !options.version && !options.read_at_kb.empty()
        && (!options.cores.empty() || options.max_megabytes != 0)) {
        // When both --cores and --max-mb accompany --read-at, the refusal names --cores. --width
        // and --rounds go with it freely, and a request for help or the version skips this check.
        reading.refusal = options.cores.empty() ? "--read-at names the blocks itself: not with --max-mb"
                                                : "--read-at measures one core: not with --cores";
    }
    return reading;
}

std::string bandwidth_usage_text()
{
    // The limits come from the constants the parser checks against, so text and behaviour change
    // together. The arguments must keep the order of their conversions, the last being 64-bit.
    return format("Usage: vantrel-bandwidth [--max-mb N] [--width NAME] [--rounds N] [--cores N|all|LIST]\n"
                  "                         [--read-at KB[,KB...]]\n"
                  "Reads, writes and copies blocks of 1 Kb doubling up to main memory on one core, with the\n"
                  "widest loads and stores the CPU has.\n"
                  "  --max-mb N    the largest block, in Mb (1 to %u; default: 4 x the last-level cache);\n"
                  "                with --cores, the memory working set of all threads together\n"
                  "  --width NAME  a narrower width, down to scalar (8-byte) accesses\n"
                  "  --rounds N    timed rounds per block and operation, median shown (1 to %u; default %u)\n"
                  "  --cores N|all|LIST\n"
                  "                threads on N CPUs, on every CPU, or on the CPUs listed (0-3,8), each\n"
                  "                pinned, one per physical core first: 1, 2, 4, ... of them at each cache\n"
                  "                level and in main memory, the saturation point and the threads' spread\n"
                  "  --read-at KB[,KB...]\n"
                  "                reads alone, at the blocks listed in Kb (1 to %" PRIu64 "), smallest first:\n"
                  "                the short reference vantrel-record takes beside each run\n"
                  "  -h, --help    this text\n"
                  "      --version the version\n",
                  most_block_megabytes, most_bandwidth_rounds, default_bandwidth_rounds, most_read_at_kb);
}
