// The check's options, one word (or two, for a value after a blank) at a
// time through the shared long-option reader.
#include "record/check_options.h"

#include <string_view>

#include "support/long_options.h"
#include "support/text.h"

namespace {

// Walks the command line once from words[1], filling one CheckOptions field per recognised option
// and stepping over one or two words each time. The first refusal ends the walk and is returned in
// the reading for the caller to report. Rules that span several options, such as which mode was
// chosen, are tested only after every word has been read, so the order of options does not matter.
constexpr std::string_view check_option = "--check";
constexpr std::string_view figures_option = "--check-figures";

Failure usage_failure(const std::string& message)
{
    return {message, usage_error_status};
}

} // namespace

bool is_check_command(const std::vector<std::string>& words)
{
    // Starts at 1 to pass over the program's name. A "--" ends the search, so a --check after it
    // does not select this mode.
    for (std::size_t at = 1; at < words.size() && words[at] != "--"; ++at) {
        if (long_option(words[at], check_option).matched || long_option(words[at], figures_option).matched) {
            return true;
        }
    }
    return false;
}

CheckOptionReading read_check_options(const std::vector<std::string>& words)
{
    CheckOptionReading reading;
    CheckOptions& options = reading.options;
    // Keeps the first message, and the loop condition below then stops the reading at that word.
    const auto refuse = [&](const std::string& message) {
        if (!reading.failure) {
            reading.failure = usage_failure(message);
        }
    };
    bool checked = false;
    bool figures = false;
    for (std::size_t at = 1; at < words.size() && !reading.failure;) {
        const std::string& word = words[at];
        const std::string_view next_word = at + 1 < words.size() ? std::string_view(words[at + 1]) : "";
        // Null tells the reader that no word follows, which an empty next_word alone could not: an
        // empty word may really be there.
        const std::string_view* next = at + 1 < words.size() ? &next_word : nullptr;
        std::size_t taken = 1;
        // The options with a value, each the field it fills.
        const std::pair<std::string_view, std::string*> valued[] = {
            {check_option, &options.baseline_path},     {figures_option, &options.figures_path},
            {"--prometheus", &options.prometheus_path}, {"--bandwidth", &options.bandwidth_path},
            {"--latency", &options.latency_path},       {"--proc-dir", &options.proc_dir},
        };
        bool matched = false;
        for (const auto& [name, field] : valued) {
            const LongOption option = long_option_with_value(word, next, name);
            if (!option.matched) {
                continue;
            }
            matched = true;
            // Two words when the value stands apart, so `--check base --json` moves `at` from 1 to
            // 3, then to 4. Without this the value would be read as an option of its own.
            taken = option.words;
            if (!option.value || option.value->empty()) {
                refuse(format("%.*s needs a value", static_cast<int>(name.size()), name.data()));
            }
            *field = option.value.value_or("");
            checked = checked || name == check_option;
            figures = figures || name == figures_option;
        }
        if (matched) {
            at += taken;
            continue;
        }
        if (const LongOption entry = long_option_with_value(word, next, "--entry"); entry.matched) {
            if (!entry.value || entry.value->empty()) {
                refuse("--entry needs a value");
            }
            options.entry = entry.value.value_or("");
            taken = entry.words;
        } else if (const LongOption cpu = long_option_with_value(word, next, "--cpu"); cpu.matched) {
            // A missing value and one that is not a whole number both end as nullopt and share the
            // refusal below.
            options.cpu = cpu.value ? whole_number_of<std::uint32_t>(*cpu.value) : std::nullopt;
            if (!options.cpu) {
                refuse(format("invalid --cpu '%s': give a CPU's number",
                              control_bytes_replaced(cpu.value.value_or(""), '?').c_str()));
            }
            taken = cpu.words;
        } else if (word == "--json") {
            options.json = true;
        } else if (word == "--force") {
            options.force = true;
        } else if (word == "-h" || word == "--help") {
            options.help = true;
        } else {
            refuse(format("unknown word '%s' for the check", control_bytes_replaced(word, '?').c_str()));
        }
        at += taken;
    }
    // Help returns before the mode rules, so `--help` alone is accepted though it names neither
    // mode.
    if (reading.failure || options.help) {
        return reading;
    }
    // Equal means both were given or neither was.
    if (checked == figures) {
        refuse("give either --check BASELINE or --check-figures FILE");
    } else if (figures && (options.entry || options.json || !options.prometheus_path.empty())) {
        refuse("--entry, --json and --prometheus go with --check, not with --check-figures");
    } else if (checked && options.force) {
        refuse("--force goes with --check-figures: --check writes no file but its --prometheus one");
    }
    return reading;
}
