// vantrel-bandwidth's command line and usage text. Pure: the refusal is
// returned for the program to print.
#include "bandwidth/options.h"

#include <optional>

#include "support/long_options.h"
#include "support/text.h"

namespace {

// A decimal whole number from `lowest` to `highest`, nothing else.
std::optional<std::uint32_t> number_in_range(const std::string& text, std::uint32_t lowest, std::uint32_t highest)
{
    const std::optional<std::uint64_t> value = whole_number_of<std::uint64_t>(text);
    if (!value || *value < lowest || *value > highest) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

} // namespace

BandwidthOptionReading read_bandwidth_options(const std::vector<std::string>& words)
{
    BandwidthOptionReading reading;
    BandwidthOptions& options = reading.options;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "-h" || word == "--help") {
            options.help = true;
            continue;
        }
        std::string name;
        std::optional<std::string> value;
        const bool last = i + 1 == words.size();
        const std::string_view next = last ? std::string_view() : std::string_view(words[i + 1]);
        for (const char* option : {"--max-mb", "--rounds", "--width", "--cores"}) {
            const LongOption found = long_option_with_value(word, last ? nullptr : &next, option);
            if (found.matched) {
                name = option;
                value = found.value;
                i += found.words - 1;
                break;
            }
        }
        if (name.empty()) {
            reading.refusal = "unknown option " + word;
            return reading;
        }
        if (!value) {
            reading.refusal = name + " needs a value";
            return reading;
        }
        if (name == "--width") {
            if (value->empty()) {
                reading.refusal = "--width needs a width's name";
                return reading;
            }
            options.width = *value;
            continue;
        }
        if (name == "--cores") {
            if (value->empty()) {
                reading.refusal = "--cores needs a count, all, or a list of CPUs";
                return reading;
            }
            options.cores = *value;
            continue;
        }
        const bool rounds = name == "--rounds";
        const std::uint32_t highest = rounds ? most_bandwidth_rounds : most_block_megabytes;
        const std::optional<std::uint32_t> number = number_in_range(*value, 1, highest);
        if (!number) {
            reading.refusal = format("%s %s: not a whole number from 1 to %u", name.c_str(), value->c_str(), highest);
            return reading;
        }
        (rounds ? options.rounds : options.max_megabytes) = *number;
    }
    return reading;
}

std::string bandwidth_usage_text()
{
    return format("Usage: vantrel-bandwidth [--max-mb N] [--width NAME] [--rounds N] [--cores N|all|LIST]\n"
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
                  "  -h, --help    this text\n",
                  most_block_megabytes, most_bandwidth_rounds, default_bandwidth_rounds);
}
