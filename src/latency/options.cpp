// Reading vantrel-latency's command line. Pure: it looks at the words only.
#include "latency/options.h"

#include <bit>
#include <limits>
#include <string_view>

#include "support/long_options.h"
#include "support/text.h"

namespace {

// Turns the command line into a LatencyOptions in one pass from left to right, and supplies the
// modes to run and the usage text. Each word is tried as help or version, then as a page mode,
// then against a table of numeric options with their bounds. The first refusal ends the pass with
// a message and the usage error status, while a conflict between two options is looked for only
// after the last word.
Failure usage_failure(std::string message)
{
    return {std::move(message), usage_error_status};
}

// An option that takes a whole number, and the values it may have.
struct NumberOption {
    // Both bounds are inclusive, and the refusal message quotes them as they stand here.
    std::string_view name;
    std::uint64_t least;
    std::uint64_t most;
};
constexpr NumberOption max_mb_option{"--max-mb", least_max_mb, most_max_mb};
constexpr NumberOption rounds_option{"--rounds", 1, most_rounds};
constexpr NumberOption loads_option{"--loads", 1, most_loads};
// The range is all of 64 bits, so a seed is refused only when it does not read as such a number.
constexpr NumberOption seed_option{"--seed", 0, std::numeric_limits<std::uint64_t>::max()};
constexpr NumberOption block_kb_option{"--block-kb", 1, most_block_kb};
// The order matters: read_latency_options tells the options apart by their index here, so a new or
// moved entry needs its branches there changed too.
constexpr std::array<NumberOption, 5> number_options{max_mb_option, rounds_option, loads_option, seed_option,
                                                     block_kb_option};

// The page modes' options, in the order of PageMode.
constexpr std::array<std::string_view, page_mode_count> mode_options{"--base", "--page-ordered", "--huge"};

} // namespace

LatencyOptionReading read_latency_options(const std::vector<std::string>& words)
{
    LatencyOptionReading reading;
    LatencyOptions& options = reading.options;
    // words[0] is the program's own name.
    for (std::size_t at = 1; at < words.size(); ++at) {
        const std::string_view word = words[at];
        // Help and version end the reading at once, so later words are not checked, nor is the
        // clash of --block-kb with --max-mb. A bad word before them is still refused first.
        if (word == "-h" || word == "--help") {
            options.help = true;
            return reading;
        }
        if (word == "--version") {
            options.version = true;
            return reading;
        }
        bool known = false;
        for (std::size_t mode = 0; mode < mode_options.size(); ++mode) {
            if (word == mode_options[mode]) {
                // A flag per mode makes a repeated option harmless and forgets the order in which
                // the modes were typed.
                options.modes[mode] = true;
                known = true;
            }
        }
        if (known) {
            continue;
        }
        const NumberOption* option = nullptr;
        LongOption found;
        // Kept in a local of its own because the matcher takes a pointer to it; a null pointer
        // tells it that no word follows.
        const std::string_view next = at + 1 < words.size() ? std::string_view(words[at + 1]) : std::string_view();
        for (const NumberOption& candidate : number_options) {
            const LongOption match
                = long_option_with_value(word, at + 1 < words.size() ? &next : nullptr, candidate.name);
            if (match.matched) {
                option = &candidate;
                found = match;
            }
        }
        if (option == nullptr) {
            reading.failure = usage_failure(word.starts_with("-") ? format("unknown option '%s'", words[at].c_str())
                                                                  : format("unexpected word '%s'", words[at].c_str()));
            return reading;
        }
        if (!found.value) {
            reading.failure = usage_failure(std::string(option->name) + " needs a value");
            return reading;
        }
        const std::string value = *found.value;
        // Steps over a value given as its own word: "--seed 7" takes two words, so the index moves
        // one further, while "--seed=7" takes one and it stays.
        at += found.words - 1;
        const auto number = whole_number_of<std::uint64_t>(value);
        // Only a number already within bounds gets the power-of-two message: 48 is refused here,
        // while 0 falls through to the range message below.
        if (option == &number_options[4] && number && *number >= option->least && *number <= option->most
            && !std::has_single_bit(*number)) {
            reading.failure = usage_failure(
                format("--block-kb takes a power of two from 1 to %u, not '%s'", most_block_kb, value.c_str()));
            return reading;
        }
        if (!number || *number < option->least || *number > option->most) {
            // The name is a string_view, so its length is passed along instead of relying on a
            // terminator.
            reading.failure = usage_failure(format("%.*s takes a whole number from %llu to %llu, not '%s'",
                                                   static_cast<int>(option->name.size()), option->name.data(),
                                                   static_cast<unsigned long long>(option->least),
                                                   static_cast<unsigned long long>(option->most), value.c_str()));
            return reading;
        }
        // The range check has passed, so the casts to 32 bits below lose nothing. An option given
        // twice keeps its last value.
        if (option == &number_options[0]) {
            options.max_mb = static_cast<std::uint32_t>(*number);
        } else if (option == &number_options[1]) {
            options.rounds = static_cast<std::uint32_t>(*number);
        } else if (option == &number_options[2]) {
            options.loads = *number;
        } else if (option == &number_options[3]) {
            options.seed = *number;
        } else {
            options.block_kb = static_cast<std::uint32_t>(*number);
        }
    }
    // Checked after the loop so that the clash is found whichever of the two came first.
    if (options.block_kb && options.max_mb) {
        reading.failure = usage_failure("--block-kb and --max-mb exclude each other");
    }
    return reading;
}

std::vector<PageMode> chosen_modes(const LatencyOptions& options)
{
    std::vector<PageMode> modes;
    // Walks the flags in PageMode order, so "--huge --base" still runs base first.
    for (std::size_t mode = 0; mode < page_mode_count; ++mode) {
        if (options.modes[mode]) {
            modes.push_back(static_cast<PageMode>(mode));
        }
    }
    if (modes.empty()) {
        modes.push_back(PageMode::base);
    }
    return modes;
}

std::string latency_usage()
{
    // The arguments after the text fill its %u places by position, so a reworded line must keep
    // both in the same order.
    return format(R"(Usage: vantrel-latency [OPTION]...
Measures how long one load waits for its data: for blocks of 1 Kb, 2 Kb,
4 Kb ... up to main memory, the block's cache lines are linked in one
random cycle and a timed chain of loads follows it, each load's address
the value the load before it read. Prints nanoseconds per load, the
median of the rounds, and the same in core cycles from an estimated clock.

Page modes (any of them, run in this order; none given: --base):
  --base          base pages, the lines in one random cycle
  --page-ordered  base pages, every line of a page before the next page,
                  the pages in random order: the cost of the cache alone
  --huge          transparent huge pages (madvise), one random cycle; the
                  line says how much of the block got them

  --max-mb N      the largest block in Mb, %u to %u (default: 4 times the
                  last-level cache)
  --block-kb N    one block of N Kb alone, a power of two up to %u
  --rounds N      timed rounds per block, 1 to %u (default %u)
  --loads N       loads per round (default: enough for %u ms a round)
  --seed N        the seed of the random order (default: a new one;
                  printed either way, so a run can be repeated)
  -h, --help      this text
      --version   the version
)",
                  least_max_mb, most_max_mb, most_block_kb, most_rounds, default_rounds, round_target_ms);
}
