// The baseline file written and read from one list of keys, the fleet rule
// that makes its thresholds, and the choice of an entry for a machine.
#include "format/baseline_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <set>
#include <system_error>

#include "support/text.h"

namespace {

// The constants from here to comment_mark are the file format itself, shared by the functions that
// write and those that read. Changing one changes both sides together, but files written before
// the change would no longer be read.
constexpr std::string_view key_separator = ": ";
constexpr std::string_view tolerance_key = "tolerance";
constexpr std::string_view percent_unit = " %";
constexpr std::string_view entry_key = "entry";
constexpr std::string_view host_key = "host";
constexpr std::string_view cpu_model_key = "cpu model";
constexpr std::string_view cpus_key = "cpus";
constexpr std::string_view memory_key = "memory";
constexpr std::string_view memory_unit = " Mb";
constexpr std::string_view cache_key_ending = " cache";
constexpr std::string_view cache_unit = " Kb";
// Begins with ", " and has no other comma. figure_baseline_of depends on that to tell this
// separator from the one before the host count.
constexpr std::string_view threshold_word = ", threshold ";
constexpr std::string_view hosts_word = " hosts";
constexpr std::string_view one_host_word = " host";
constexpr char comment_mark = '#';

constexpr double percent = 100;

std::string concat(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (const std::string_view part : parts) {
        text.append(part);
    }
    return text;
}
constexpr std::uint64_t mb_per_gib = 1024;
constexpr int figure_digits = 6;

// The shortest decimal text that reads back as the same double.
std::string number_text(double value)
{
    // The shortest form of a double takes far fewer than 64 characters, so running out of room is
    // not expected; "0" is the fallback that keeps the text a number. to_chars ignores the locale,
    // so the decimal point is a point everywhere.
    std::array<char, 64> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() ? std::string(digits.data(), end) : std::string("0");
}

// A finite decimal number and nothing else.
std::optional<double> number_of(std::string_view text)
{
    double value = 0;
    // from_chars skips no leading blanks and stops at the first character it cannot use, so `end`
    // has to be compared with the end of the text to refuse "10x". It also accepts "inf" and
    // "nan", which is why isfinite is needed.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Six significant digits, so that a baseline reads as a person would
// write it: the rounding moves a median or a threshold by a millionth of it at most.
double rounded(double value)
{
    // Goes through text so that the stored double is the one nearest to the six-digit decimal:
    // 8.7123456 becomes 8.71235, which number_text then writes just so. A value whose text
    // number_of refuses, such as an infinity, is returned unchanged.
    return number_of(format("%.*g", figure_digits, value)).value_or(value);
}

// Takes a copy because it sorts. The values must not be empty: with none, `middle - 1` would wrap
// round and index outside the vector. For 3, 1, 2, 10 the sorted middle pair is 2 and 3, so the
// result is 2.5.
double median_of(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Brings a list of caches to the one form used for writing, comparing and showing: no instruction
// caches, ordered by level. Applying it again changes nothing, so callers need not know whether a
// list has been through it.
std::vector<Cache> kept_caches(const std::vector<Cache>& caches)
{
    std::vector<Cache> kept;
    for (const Cache& cache : caches) {
        if (cache.type != CacheType::instruction) {
            // The last field is cleared because the file has no place for it. Left in, it could
            // make a machine's caches differ from the same caches read back from a baseline.
            kept.push_back({cache.level, cache.type, cache.size_kb, std::nullopt});
        }
    }
    // The sort is stable so that caches of the same level stay in the order they came.
    std::stable_sort(kept.begin(), kept.end(), [](const Cache& a, const Cache& b) { return a.level < b.level; });
    return kept;
}

// "l1d" for a data cache, "l2" for a unified one.
std::string cache_name(const Cache& cache)
{
    return concat({"l", std::to_string(cache.level), cache.type == CacheType::data ? "d" : ""});
}

std::optional<Cache> cache_of(std::string_view key, std::string_view value)
{
    // A key that passes both tests has at least seven characters, since 'l' cannot be the blank
    // that begins " cache". The subtraction below therefore cannot wrap.
    if (!key.starts_with('l') || !key.ends_with(cache_key_ending) || !value.ends_with(cache_unit)) {
        return std::nullopt;
    }
    // For "l1d cache" the length is 9 - 1 - 6 = 2, which leaves "1d". The 'd' marks a data cache
    // and is removed, and "1" is read as the level. "l2 cache" leaves "2", a unified cache.
    std::string_view level = key.substr(1, key.size() - 1 - cache_key_ending.size());
    Cache cache;
    cache.type = level.ends_with('d') ? CacheType::data : CacheType::unified;
    if (cache.type == CacheType::data) {
        level.remove_suffix(1);
    }
    const auto level_number = whole_number_of<std::uint32_t>(level);
    const auto size_kb = whole_number_of<std::uint64_t>(value.substr(0, value.size() - cache_unit.size()));
    // Level 0 is refused along with text that is not a number. "l cache" also ends here, because
    // its level is empty.
    if (!level_number || *level_number == 0 || !size_kb) {
        return std::nullopt;
    }
    cache.level = *level_number;
    cache.size_kb = *size_kb;
    return cache;
}

void add_line(std::string& text, std::string_view key, std::string_view value)
{
    text.append(key).append(key_separator).append(value).append("\n");
}

// "10.2 GB/s, threshold 8.71 GB/s, 12 hosts"
std::string figure_value(CheckFigure figure, const FigureBaseline& baseline)
{
    // The unit carries its leading blank, as it does in figure_baseline_of, which strips it as one
    // piece.
    const std::string unit = concat({" ", figure_facts(figure).unit});
    return concat({number_text(baseline.median), unit, threshold_word, number_text(baseline.threshold), unit, ", ",
                   std::to_string(baseline.hosts), baseline.hosts == 1 ? one_host_word : hosts_word});
}

// Reads `value` as figure_value writes it; a threshold on the fast side of
// the median, one that has_threshold refuses, or no hosts, is refused.
std::optional<FigureBaseline> figure_baseline_of(CheckFigure figure, std::string_view value)
{
    const std::string unit = concat({" ", figure_facts(figure).unit});
    const std::size_t threshold_at = value.find(threshold_word);
    // The last ", " stands before the host count. Without a host count the search lands on the
    // comma that opens the threshold word, so hosts_at equals threshold_at and the test below
    // refuses the value.
    const std::size_t hosts_at = value.rfind(", ");
    if (threshold_at == std::string_view::npos || hosts_at == std::string_view::npos || hosts_at <= threshold_at) {
        return std::nullopt;
    }
    const std::string_view median = value.substr(0, threshold_at);
    // The length cannot wrap: the threshold word has its only comma at its start, so a ", " found
    // after threshold_at lies beyond the whole word.
    const std::string_view threshold
        = value.substr(threshold_at + threshold_word.size(), hosts_at - threshold_at - threshold_word.size());
    std::string_view hosts = value.substr(hosts_at + 2);
    if (!median.ends_with(unit) || !threshold.ends_with(unit)) {
        return std::nullopt;
    }
    // " host" is assumed when " hosts" does not match, and the next test refuses the value if that
    // is wrong too. The count and the ending are not compared, so "1 hosts" is read as well.
    const std::string_view hosts_unit = hosts.ends_with(hosts_word) ? hosts_word : one_host_word;
    if (!hosts.ends_with(hosts_unit)) {
        return std::nullopt;
    }
    hosts.remove_suffix(hosts_unit.size());
    const auto median_value = number_of(median.substr(0, median.size() - unit.size()));
    const auto threshold_value = number_of(threshold.substr(0, threshold.size() - unit.size()));
    const auto host_count = whole_number_of<std::uint32_t>(hosts);
    if (!median_value || !threshold_value || !host_count || *host_count == 0 || !(*median_value > 0)) {
        return std::nullopt;
    }
    const FigureBaseline read{*median_value, *threshold_value, *host_count};
    // A threshold on the fast side of the median, or a bandwidth's at 0,
    // would judge a node by what it cannot be.
    const bool fast_side = !figure_facts(figure).higher_is_slower && *threshold_value > *median_value;
    // The two tests together cover both kinds of figure. A bandwidth with median 10 is refused at
    // threshold 11 by the first and at 0 by the second; a latency with median 90 is refused at 90
    // or less by has_threshold. A bandwidth threshold equal to its median is accepted.
    if (fast_side || !has_threshold(figure, read)) {
        return std::nullopt;
    }
    return read;
}

// The hardware's lines, in the order both files have them.
void add_hardware_lines(std::string& text, const Hardware& hardware)
{
    // The model line is written even when it is empty, whereas unknown cpus or memory get no line
    // at all. A reader then sees them as unknown, and same_hardware does not hold them against a
    // match.
    add_line(text, cpu_model_key, hardware.cpu_model);
    for (const Cache& cache : kept_caches(hardware.caches)) {
        add_line(text, concat({cache_name(cache), cache_key_ending}),
                 concat({std::to_string(cache.size_kb), cache_unit}));
    }
    if (hardware.cpus) {
        add_line(text, cpus_key, std::to_string(*hardware.cpus));
    }
    if (hardware.memory_mb) {
        add_line(text, memory_key, concat({std::to_string(*hardware.memory_mb), memory_unit}));
    }
}

// Keeps a known key with a bad value apart from a key nobody knows, so that the readers can give a
// different message for each.
enum class Taken { used, unreadable, unknown };

// A line of the hardware, taken into `hardware` when it is one.
Taken take_hardware_line(Hardware& hardware, std::string_view key, std::string_view value)
{
    if (key == cpu_model_key) {
        hardware.cpu_model = value;
        return Taken::used;
    }
    if (key == cpus_key) {
        // The field is assigned before it is checked, so after `unreadable` it may hold nothing or
        // 0. Both readers stop at that failure and drop the hardware. A repeated cpus, memory or
        // model line replaces the earlier one.
        hardware.cpus = whole_number_of<std::uint32_t>(value);
        return hardware.cpus && *hardware.cpus != 0 ? Taken::used : Taken::unreadable;
    }
    if (key == memory_key) {
        hardware.memory_mb = value.ends_with(memory_unit)
            ? whole_number_of<std::uint64_t>(value.substr(0, value.size() - memory_unit.size()))
            : std::nullopt;
        return hardware.memory_mb ? Taken::used : Taken::unreadable;
    }
    if (const std::optional<Cache> cache = cache_of(key, value)) {
        // Caches are added in the order of the lines, repeats included. The readers put them in
        // order with kept_caches once the text is finished.
        hardware.caches.push_back(*cache);
        return Taken::used;
    }
    // cache_of gives nothing both for a foreign key and for a bad value. A key shaped like a
    // cache's must have failed on its level or size, as "l2 cache: 1024" does without " Kb", so it
    // is reported as unreadable and not as unknown.
    if (key.starts_with('l') && key.ends_with(cache_key_ending)) {
        return Taken::unreadable;
    }
    return Taken::unknown;
}

// "10.2 GB/s" read as 10.2, for `figure`'s unit; nothing for another unit,
// or a value that is not a positive finite number.
std::optional<double> figure_value_of(CheckFigure figure, std::string_view value)
{
    const std::string unit = concat({" ", figure_facts(figure).unit});
    if (!value.ends_with(unit)) {
        return std::nullopt;
    }
    const std::optional<double> number = number_of(value.substr(0, value.size() - unit.size()));
    // number_of has already refused infinities and NaN, so this only has to drop zero and negative
    // values.
    return number && *number > 0 ? number : std::nullopt;
}

// The key and value of a "key: value" line, or a failure naming the line.
struct KeyValue {
    // Both are views into the line given to key_value_of, so they are valid only as long as the
    // text being read.
    std::string_view key;
    std::string_view value;
};
Result<KeyValue> key_value_of(std::size_t line_number, std::string_view line);

// Line numbers count from 1. A failure built here carries the exit status for wrong usage, since
// the input was at fault and not the run.
Failure line_failure(std::size_t line_number, std::string_view message)
{
    return {concat({"line ", std::to_string(line_number), ": ", message}), usage_error_status};
}

// A key as a message quotes it: control bytes as '?'.
std::string shown(std::string_view text)
{
    return control_bytes_replaced(text, '?');
}

Result<KeyValue> key_value_of(std::size_t line_number, std::string_view line)
{
    // The first separator divides the line, so a value may itself contain ": ". A colon without a
    // blank after it does not count, and a separator at position 0 would mean an empty key.
    const std::size_t colon = line.find(key_separator);
    if (colon == std::string_view::npos || colon == 0) {
        return {std::nullopt, line_failure(line_number, "not a \"key: value\" line")};
    }
    return {KeyValue{line.substr(0, colon), trimmed(line.substr(colon + key_separator.size()))}, {}};
}

// The failure for a format line that is not `format_line`: another version
// of the same format, or another file.
Failure format_line_failure(std::string_view line, std::string_view format_name, const std::string& format_line,
                            std::string_view what)
{
    // A line that begins with the format's name but differs is taken for another version and
    // quoted back. Otherwise the text is treated as some other file, and its first line is not
    // repeated in the message.
    if (line.starts_with(format_name) && line != format_line) {
        return line_failure(
            1, concat({"\"", shown(line), "\" is a version this vantrel does not read (it reads ", format_line, ")"}));
    }
    return line_failure(1, concat({"not ", what, ": its first line is not \"", format_line, "\""}));
}

// Calls `each(line_number, line)` for every line after the first, without
// its line end or a carriage return before it, skipping blank lines and
// comments, until `each` gives a failure; the first line must be
// `format_line`.
template <typename Each>
Outcome for_each_content_line(std::string_view text, std::string_view format_name, std::uint32_t version,
                              std::string_view what, Each each)
{
    const std::string format_line = concat({format_name, " ", std::to_string(version)});
    Outcome failure;
    std::size_t line_number = 0;
    // for_each_line is given no way to stop, so after a failure the remaining lines are passed
    // over unread. That keeps the first failure from being overwritten by a later one.
    for_each_line(text, [&](std::string_view line) {
        // Counted before any line is skipped, so blank lines and comments are included and the
        // number in a message is the one an editor shows.
        ++line_number;
        if (failure) {
            return;
        }
        // Done before the first line is compared, so a file with Windows line ends still matches
        // the format line.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line_number == 1) {
            // The comparison is exact: a comment, a blank line or trailing blanks in the first
            // line make the file unreadable.
            if (line != format_line) {
                failure = format_line_failure(line, format_name, format_line, what);
            }
            return;
        }
        // A comment needs its mark in the first column. An indented '#' reaches `each` as content,
        // and a mark after a value is part of that value.
        if (trimmed(line).empty() || line.starts_with(comment_mark)) {
            return;
        }
        failure = each(line_number, line);
    });
    // Line number 0 means the callback was never called, so the check of the first line never took
    // place either.
    if (!failure && line_number == 0) {
        failure = Failure{concat({"an empty file, not ", what}), usage_error_status};
    }
    return failure;
}

} // namespace

// The one table that ties a figure to its key in both files, its unit, and the direction that
// counts as slow (true: a higher value is slower). Files hold these names and units as text, so
// altering one makes figures already saved under it unreadable.
FigureFacts figure_facts(CheckFigure figure)
{
    switch (figure) {
    case CheckFigure::l1d_read: return {"l1d read", "GB/s", false};
    case CheckFigure::l2_read: return {"l2 read", "GB/s", false};
    case CheckFigure::l3_read: return {"l3 read", "GB/s", false};
    case CheckFigure::memory_read: return {"memory read", "GB/s", false};
    case CheckFigure::memory_latency: return {"memory latency", "ns", true};
    case CheckFigure::all_core_memory_read: return {"all-core memory read", "GB/s", false};
    case CheckFigure::all_core_memory_write: return {"all-core memory write", "GB/s", false};
    }
    return {};
}

// Searches figure_facts backwards instead of keeping a second table, so a figure's name is spelt
// in one place. A figure missing from check_figures could be written but not read back.
std::optional<CheckFigure> figure_named(std::string_view name)
{
    for (const CheckFigure figure : check_figures) {
        if (figure_facts(figure).name == name) {
            return figure;
        }
    }
    return std::nullopt;
}

// Takes one value per host and puts the threshold on the slow side of their median, at a distance
// of the tolerance or of the hosts' own spread, whichever is larger. With 9.8, 10 and 10.2 and a
// tolerance of 10 %, the median is 10, the tolerance margin is 1, and the spread margin is a fixed
// multiple of the median deviation, 0.2.
std::optional<FigureBaseline> figure_baseline(std::vector<double> host_values, CheckFigure figure,
                                              double tolerance_percent)
{
    if (host_values.empty()) {
        return std::nullopt;
    }
    FigureBaseline baseline;
    baseline.hosts = static_cast<std::uint32_t>(host_values.size());
    baseline.median = rounded(median_of(host_values));
    // Reuses the vector for the distances from the median, so the hosts' values are gone after
    // this loop; the count and the median had to be taken first.
    for (double& value : host_values) {
        value = std::fabs(value - baseline.median);
    }
    const double mad = median_of(std::move(host_values));
    // A single host, or hosts that agree exactly, have a deviation of 0, so the tolerance alone
    // sets the margin. Hosts that scatter widely push the threshold further out, so that normal
    // variation is not judged as slow.
    const double margin = std::max(tolerance_percent / percent * baseline.median,
                                   baseline_spread_deviations * baseline_deviation_per_mad * mad);
    // With a wide spread the margin can exceed a bandwidth's median and leave a threshold of 0 or
    // less. That is not caught here; baseline_of_samples tests the result with has_threshold.
    baseline.threshold
        = rounded(figure_facts(figure).higher_is_slower ? baseline.median + margin : baseline.median - margin);
    return baseline;
}

bool has_threshold(CheckFigure figure, const FigureBaseline& baseline)
{
    // A bandwidth at or below 0 could never be reached by a slow node. A latency's threshold equal
    // to its median, which a zero margin gives, does not pass either.
    return figure_facts(figure).higher_is_slower ? baseline.threshold > baseline.median : baseline.threshold > 0;
}

Hardware hardware_of(const MachineFacts& machine, std::optional<std::uint32_t> cpus)
{
    // The CPU count comes from the caller and not from `machine`. The caches are normalised here,
    // so the result has the same form as hardware read from a file.
    return {machine.cpu_model, kept_caches(machine.caches), cpus, machine.memory_mb};
}

bool same_hardware(const Hardware& one, const Hardware& other)
{
    // An unknown model matches nothing, not even another unknown one; otherwise unrelated machines
    // would fall into one kind.
    if (one.cpu_model.empty() || one.cpu_model != other.cpu_model
        || kept_caches(one.caches) != kept_caches(other.caches)) {
        return false;
    }
    // A count known on only one side is no evidence of a difference, and the same goes for memory
    // below. Matching is therefore not transitive: 32 and 64 cpus differ, yet both match an entry
    // without a count.
    if (one.cpus && other.cpus && *one.cpus != *other.cpus) {
        return false;
    }
    if (one.memory_mb && other.memory_mb) {
        const auto larger = static_cast<double>(std::max(*one.memory_mb, *other.memory_mb));
        const auto smaller = static_cast<double>(std::min(*one.memory_mb, *other.memory_mb));
        // Measured against the larger size, so the answer does not depend on which argument comes
        // first. 100000 and 98000 Mb differ by 2000, which is 2 % of the larger, and that is held
        // against same_memory_percent.
        return larger - smaller <= same_memory_percent / percent * larger;
    }
    return true;
}

// Makes a lower-case name of letters, digits and hyphens. "Example(R) X-200 CPU" with 64 cpus and
// 257000 Mb becomes "example-x-200-cpu-64cpus-251g".
std::string baseline_entry_name(const Hardware& hardware, const std::vector<std::string>& taken)
{
    std::string model = hardware.cpu_model;
    // The marks of registered and trade names are no part of a name to type.
    for (const std::string_view mark : {"(R)", "(r)", "(TM)", "(tm)"}) {
        // Searches from the start again after each removal, so a mark formed by joining the two
        // sides is found too. Each pass shortens the text, so the loop ends.
        for (std::size_t at = model.find(mark); at != std::string::npos; at = model.find(mark)) {
            model.erase(at, mark.size());
        }
    }
    std::string name;
    for (const char c : model) {
        const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
        if (letter_or_digit) {
            name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        } else if (!name.empty() && name.back() != '-') {
            // A run of other characters becomes one hyphen, and none is put at the front. Letters
            // are tested by ASCII ranges, so the name does not change with the locale, and bytes
            // beyond ASCII act as separators.
            name += '-';
        }
    }
    while (!name.empty() && name.back() == '-') {
        name.pop_back();
    }
    // Reached when the model has no ASCII letter or digit. The cpus and memory are still appended,
    // and a name is needed because the reader refuses an entry without one.
    if (name.empty()) {
        name = "hardware";
    }
    if (hardware.cpus) {
        name += concat({"-", std::to_string(*hardware.cpus), "cpus"});
    }
    if (hardware.memory_mb) {
        // Adding half a unit before the division rounds to the nearest: (257000 + 512) / 1024
        // gives 251, where plain division would give 250.
        name += concat({"-", std::to_string((*hardware.memory_mb + mb_per_gib / 2) / mb_per_gib), "g"});
    }
    const auto is_taken
        = [&](const std::string& candidate) { return std::find(taken.begin(), taken.end(), candidate) != taken.end(); };
    if (!is_taken(name)) {
        return name;
    }
    // Starts at 2 because the bare name counts as the first. The list of taken names is finite, so
    // a free number is always found.
    for (std::size_t suffix = 2;; ++suffix) {
        std::string candidate = concat({name, "-", std::to_string(suffix)});
        if (!is_taken(candidate)) {
            return candidate;
        }
    }
}

std::string baseline_file_text(const Baseline& baseline)
{
    // The reader demands exactly this first line, built from the same name and version, so raising
    // the version makes files written before it unreadable.
    std::string text = concat({baseline_format_name, " ", std::to_string(baseline_file_version), "\n"});
    add_line(text, tolerance_key, concat({number_text(baseline.tolerance_percent), percent_unit}));
    for (const BaselineEntry& entry : baseline.entries) {
        // The blank line only separates entries for a person; the reader skips it and starts an
        // entry at its key.
        text += "\n";
        add_line(text, entry_key, entry.name);
        add_hardware_lines(text, entry.hardware);
        for (const auto& [figure, figure_baseline] : entry.figures) {
            add_line(text, figure_facts(figure).name, figure_value(figure, figure_baseline));
        }
    }
    return text;
}

// The order of lines matters: the tolerance comes before the first entry, and each later line
// belongs to the latest entry above it. The first bad line ends the reading, and the caller gets a
// failure without a partly read baseline.
Result<Baseline> read_baseline_file(std::string_view text)
{
    Baseline baseline;
    std::set<std::string> names;
    const Outcome failure = for_each_content_line(
        text, baseline_format_name, baseline_file_version, "a baseline file",
        [&](std::size_t line_number, std::string_view line) -> Outcome {
            const Result<KeyValue> pair = key_value_of(line_number, line);
            if (!pair.value) {
                return pair.failure;
            }
            const auto [key, value] = *pair.value;
            const Failure unreadable
                = line_failure(line_number, concat({"cannot read the value of \"", shown(key), "\""}));
            if (key == entry_key) {
                if (value.empty()) {
                    return line_failure(line_number, "an entry without a name");
                }
                // insert reports whether the name was new. Names must be unique because
                // choose_baseline_entry takes the first entry that has the name asked for.
                if (!names.insert(std::string(value)).second) {
                    return line_failure(line_number, concat({"a second entry \"", shown(value), "\""}));
                }
                baseline.entries.push_back({std::string(value), {}, {}});
                return std::nullopt;
            }
            // Once an entry has begun this branch no longer applies, and a tolerance line falls
            // through to the unknown key failure. Without the line, the value Baseline starts with
            // stays.
            if (key == tolerance_key && baseline.entries.empty()) {
                const auto tolerance = value.ends_with(percent_unit)
                    ? number_of(value.substr(0, value.size() - percent_unit.size()))
                    : std::nullopt;
                // Zero is allowed. At 100 % the margin would be as large as the median and bring a
                // bandwidth's threshold to 0, which has_threshold refuses.
                if (!tolerance || *tolerance < 0 || *tolerance >= percent) {
                    return unreadable;
                }
                baseline.tolerance_percent = *tolerance;
                return std::nullopt;
            }
            if (baseline.entries.empty()) {
                return line_failure(line_number, concat({"\"", shown(key), "\" before the first entry"}));
            }
            // This reference lasts for one line only. Adding the next entry may move the vector's
            // contents, so it must not be kept across calls.
            BaselineEntry& entry = baseline.entries.back();
            if (const std::optional<CheckFigure> figure = figure_named(key)) {
                const std::optional<FigureBaseline> figure_baseline = figure_baseline_of(*figure, value);
                if (!figure_baseline) {
                    return unreadable;
                }
                // emplace leaves the existing value alone when the figure is already there, so a
                // repeated figure is an error and not a silent replacement.
                if (!entry.figures.emplace(*figure, *figure_baseline).second) {
                    return line_failure(line_number,
                                        concat({"a second \"", key, "\" in entry \"", shown(entry.name), "\""}));
                }
                return std::nullopt;
            }
            switch (take_hardware_line(entry.hardware, key, value)) {
            case Taken::used: return std::nullopt;
            case Taken::unreadable: return unreadable;
            case Taken::unknown: break;
            }
            return line_failure(line_number, concat({"unknown key \"", shown(key), "\""}));
        });
    if (failure) {
        return {std::nullopt, *failure};
    }
    // Checked only after the last line, because an entry's model may stand anywhere among its
    // lines. An entry without one could not match a machine, as same_hardware refuses an empty
    // model.
    for (BaselineEntry& entry : baseline.entries) {
        if (entry.hardware.cpu_model.empty()) {
            return {std::nullopt, {concat({"entry \"", shown(entry.name), "\" has no cpu model"}), usage_error_status}};
        }
        // The file may list the caches in any order, so they are put in order by level here.
        entry.hardware.caches = kept_caches(entry.hardware.caches);
    }
    return {baseline, {}};
}

std::string figures_file_text(const FigureSample& sample)
{
    std::string text = concat({figures_format_name, " ", std::to_string(figures_file_version), "\n"});
    // An unnamed host gets no line, and reading then leaves the name empty. Control bytes become
    // blanks first, so that a name cannot break the one-line form, and the ends are trimmed
    // because the reader trims them too.
    if (!sample.host.empty()) {
        add_line(text, host_key, trimmed(control_bytes_replaced(sample.host, ' ')));
    }
    add_hardware_lines(text, sample.hardware);
    for (const auto& [figure, value] : sample.figures) {
        add_line(text, figure_facts(figure).name, concat({number_text(value), " ", figure_facts(figure).unit}));
    }
    return text;
}

// Works as read_baseline_file does, but the file is one flat record: there are no entries, so the
// lines may come in any order after the first. The host is optional and a repeated one replaces
// the earlier; a repeated figure is refused.
Result<FigureSample> read_figures_file(std::string_view text)
{
    FigureSample sample;
    const Outcome failure
        = for_each_content_line(text, figures_format_name, figures_file_version, "a figures file",
                                [&](std::size_t line_number, std::string_view line) -> Outcome {
                                    const Result<KeyValue> pair = key_value_of(line_number, line);
                                    if (!pair.value) {
                                        return pair.failure;
                                    }
                                    const auto [key, value] = *pair.value;
                                    const Failure unreadable = line_failure(
                                        line_number, concat({"cannot read the value of \"", shown(key), "\""}));
                                    if (key == host_key) {
                                        sample.host = value;
                                        return std::nullopt;
                                    }
                                    if (const std::optional<CheckFigure> figure = figure_named(key)) {
                                        const std::optional<double> number = figure_value_of(*figure, value);
                                        if (!number) {
                                            return unreadable;
                                        }
                                        if (!sample.figures.emplace(*figure, *number).second) {
                                            return line_failure(line_number, concat({"a second \"", key, "\""}));
                                        }
                                        return std::nullopt;
                                    }
                                    switch (take_hardware_line(sample.hardware, key, value)) {
                                    case Taken::used: return std::nullopt;
                                    case Taken::unreadable: return unreadable;
                                    case Taken::unknown: break;
                                    }
                                    return line_failure(line_number, concat({"unknown key \"", shown(key), "\""}));
                                });
    if (failure) {
        return {std::nullopt, *failure};
    }
    // The model is the one required line, because baseline_of_samples could not group a sample
    // without it.
    if (sample.hardware.cpu_model.empty()) {
        return {std::nullopt, {"the figures file has no cpu model", usage_error_status}};
    }
    sample.hardware.caches = kept_caches(sample.hardware.caches);
    return {sample, {}};
}

// Groups the samples into kinds of hardware and makes one entry of each. Within a kind, runs are
// first reduced to one value per host, and figure_baseline then sets the threshold over the hosts.
SurveyBaseline baseline_of_samples(const std::vector<FigureSample>& samples, double tolerance_percent)
{
    SurveyBaseline survey;
    Baseline& baseline = survey.baseline;
    baseline.tolerance_percent = tolerance_percent;
    // Each kind's samples, in the order the kinds first come.
    std::vector<std::vector<const FigureSample*>> kinds;
    for (const FigureSample& sample : samples) {
        // Each sample is compared with the first member of a kind only. As same_hardware allows
        // for missing values and small differences in memory, the order of the samples can decide
        // where a borderline one goes. The kinds hold pointers into `samples`, which must not
        // change meanwhile.
        const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto& members) {
            return same_hardware(members.front()->hardware, sample.hardware);
        });
        if (kind == kinds.end()) {
            kinds.push_back({&sample});
        } else {
            kind->push_back(&sample);
        }
    }
    std::vector<std::string> names;
    for (const std::vector<const FigureSample*>& kind : kinds) {
        BaselineEntry entry;
        entry.hardware = kind.front()->hardware;
        std::vector<double> memories;
        std::set<std::string> hosts;
        for (const FigureSample* sample : kind) {
            if (sample->hardware.memory_mb) {
                memories.push_back(static_cast<double>(*sample->hardware.memory_mb));
            }
            // Keeps the first count that is known, so a first sample without one does not leave
            // the entry without it.
            entry.hardware.cpus = entry.hardware.cpus ? entry.hardware.cpus : sample->hardware.cpus;
            hosts.insert(sample->host);
        }
        if (!memories.empty()) {
            // Memory differs slightly between hosts of a kind, so the entry takes the middle
            // value, which keeps it near the others for later comparison. The cast drops the half
            // an even number of samples can give: 257000.5 becomes 257000.
            entry.hardware.memory_mb = static_cast<std::uint64_t>(median_of(memories));
        }
        // A host's samples, by host; or each sample its own when they are
        // the runs of one host.
        std::map<std::string, std::vector<const FigureSample*>> by_host;
        for (std::size_t at = 0; at < kind.size(); ++at) {
            // Hosts a, a, b give two groups. With a, a there is only one name, so the runs are
            // keyed by position and each counts as a host of its own; otherwise a single value
            // would remain and show no spread.
            by_host[hosts.size() >= 2 ? kind[at]->host : std::to_string(at)].push_back(kind[at]);
        }
        std::vector<std::pair<CheckFigure, FigureBaseline>> left_out;
        for (const CheckFigure figure : check_figures) {
            std::vector<double> host_values;
            for (const auto& [host, host_samples] : by_host) {
                std::vector<double> values;
                for (const FigureSample* sample : host_samples) {
                    if (const auto found = sample->figures.find(figure); found != sample->figures.end()) {
                        values.push_back(found->second);
                    }
                }
                if (!values.empty()) {
                    // The median per host comes first so that a host with many runs weighs no more
                    // than one with a single run. With 10 and 12 from a and 8 from b, the values
                    // passed on are 11 and 8, and their median is 9.5.
                    host_values.push_back(median_of(std::move(values)));
                }
            }
            // The leading :: is needed: the variable being declared has the function's name and
            // already hides it in its own initialiser.
            const std::optional<FigureBaseline> figure_baseline
                = ::figure_baseline(std::move(host_values), figure, tolerance_percent);
            // There are three outcomes: a usable rule goes into the entry, a rule without a
            // workable threshold is set aside to be reported, and a figure no host measured is
            // passed over without mention.
            if (figure_baseline && has_threshold(figure, *figure_baseline)) {
                entry.figures[figure] = *figure_baseline;
            } else if (figure_baseline) {
                left_out.push_back({figure, *figure_baseline});
            }
        }
        // Named only now because the name contains the cpus and memory settled above. The figures
        // set aside need the name too, which is why they waited in a list of their own.
        entry.name = baseline_entry_name(entry.hardware, names);
        names.push_back(entry.name);
        for (const auto& [figure, rule] : left_out) {
            survey.left_out.push_back({entry.name, figure, rule});
        }
        // Must come last, since the move empties the entry whose name was used just above.
        baseline.entries.push_back(std::move(entry));
    }
    return survey;
}

// Describes hardware for a message in the same order as the file's lines, leaving out what is
// unknown. The model goes through `shown` because it may come from a file or the system with
// control bytes in it.
std::string hardware_text(const Hardware& hardware)
{
    std::string text = shown(hardware.cpu_model);
    for (const Cache& cache : kept_caches(hardware.caches)) {
        text += concat({", ", cache_name(cache), " ", std::to_string(cache.size_kb), cache_unit});
    }
    if (hardware.cpus) {
        text += concat({", ", std::to_string(*hardware.cpus), " cpus"});
    }
    if (hardware.memory_mb) {
        text += concat({", ", std::to_string(*hardware.memory_mb), memory_unit});
    }
    return text;
}

// Returns a position in baseline.entries, valid as long as the entries are not changed. A given
// name decides alone; without one, exactly one entry has to match the machine.
Result<std::size_t> choose_baseline_entry(const Baseline& baseline, const Hardware& machine,
                                          std::optional<std::string_view> name)
{
    std::string names;
    for (const BaselineEntry& entry : baseline.entries) {
        names += concat({names.empty() ? "" : ", ", shown(entry.name)});
    }
    // The joined names double as the test for having no entries. This holds for a baseline from
    // read_baseline_file, which refuses an entry with an empty name.
    if (names.empty()) {
        return {std::nullopt, {"the baseline has no entries", usage_error_status}};
    }
    if (name) {
        for (std::size_t at = 0; at < baseline.entries.size(); ++at) {
            // The hardware is not compared here, so a caller can deliberately judge a machine by
            // another kind's entry. The name has to match exactly, including case.
            if (baseline.entries[at].name == *name) {
                return {at, {}};
            }
        }
        return {
            std::nullopt,
            {concat({"the baseline has no entry \"", shown(*name), "\" (it has ", names, ")"}), usage_error_status}};
    }
    std::vector<std::size_t> matching;
    for (std::size_t at = 0; at < baseline.entries.size(); ++at) {
        if (same_hardware(baseline.entries[at].hardware, machine)) {
            matching.push_back(at);
        }
    }
    if (matching.size() == 1) {
        return {matching.front(), {}};
    }
    if (matching.empty()) {
        return {std::nullopt,
                {concat({"no entry of the baseline is this machine's hardware (", hardware_text(machine), "); it has ",
                         names}),
                 usage_error_status}};
    }
    // Several entries can match because same_hardware accepts a missing count or nearly equal
    // memory. Picking one could apply the wrong thresholds, so the candidates are listed and the
    // choice is left to the user.
    std::string both;
    for (const std::size_t at : matching) {
        both += concat({both.empty() ? "" : ", ", shown(baseline.entries[at].name)});
    }
    return {std::nullopt,
            {concat({"several entries of the baseline are this machine's hardware (", both, "); name one"}),
             usage_error_status}};
}
