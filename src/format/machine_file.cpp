// The machine file saved beside a vantrel output, written and read from one
// list of keys. A fault in a file costs the line it is on and a warning.
#include "format/machine_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string_view>
#include <utility>

#include "format/rate_text.h"
#include "support/text.h"

namespace {

// Turns a MachineFacts into "key: value" lines and such lines back into a MachineFacts.
// machine_file_text hands each line it writes to add_line, which cleans and bounds the value;
// read_machine_file splits each line and passes key and value to take_fact, which finds the field.
// Both directions share the key constants and the two tables of text fields, so a key changed
// there changes for writer and reader together. Caches and the reference have a writing and a
// reading function each, and those pairs must be changed together. No state is kept between calls.
constexpr std::string_view host_key = "host";
constexpr std::string_view cpu_model_key = "cpu model";
constexpr std::string_view cpu_key = "cpu";
constexpr std::string_view memory_key = "memory";
constexpr std::string_view memory_unit = " Mb";
constexpr std::string_view line_size_key = "line size";
constexpr std::string_view page_size_key = "page size";
constexpr std::string_view bytes_unit = " bytes";
constexpr std::string_view cache_key_ending = " cache";
constexpr std::string_view cache_unit = " Kb";

constexpr std::string_view shared_by = ", shared by ";
constexpr std::string_view key_separator = ": ";

constexpr std::string_view command_key = "command";
constexpr std::string_view reference_key = "reference";
constexpr std::string_view slurm_job_id_key = "slurm job id";
constexpr std::string_view reference_program = "vantrel-bandwidth ";
constexpr std::string_view reference_none_opening = "none (";
// read_reference splits at this text, while reference_text spells the same "; " out in its
// literals; the two must stay equal.
constexpr std::string_view part_separator = "; ";
constexpr int reference_decimals = 1;
constexpr std::string_view chosen_because_key = "chosen because";

// The facts that are text as they stand, after the cpu, caches and memory,
// in the order of the file: those before the commands, and those after.
template <typename Facts>
auto texts_before_commands(Facts& facts)
{
    using Field = decltype(&facts.kernel);
    // With a const Facts the pointers are to const strings, for writing; otherwise take_fact
    // assigns through them. They point into `facts` and last no longer than it. The array's size
    // must equal the number of rows: a spare element would hold an empty key and a null pointer,
    // which the loops dereference.
    return std::array<std::pair<std::string_view, Field>, 10>{{
        {"kernel", &facts.kernel},
        {"transparent huge pages", &facts.transparent_huge_pages},
        {"governor", &facts.governor},
        {"date", &facts.date},
        {"vantrel version", &facts.vantrel_version},
        {"compiler", &facts.compiler},
        {"build flags", &facts.build_flags},
        {"build facts", &facts.build_facts},
        {"bandwidth width", &facts.bandwidth_width},
        {"bandwidth instructions", &facts.bandwidth_instructions},
    }};
}

template <typename Facts>
auto texts_after_commands(Facts& facts)
{
    using Field = decltype(&facts.kernel);
    // The slurm job id row also marks the place where machine_file_text inserts the reference;
    // without that row the reference would not be written at all.
    return std::array<std::pair<std::string_view, Field>, 12>{{
        {"load average before", &facts.load_average_before},
        {"load average after", &facts.load_average_after},
        {"other work on cpu", &facts.other_work},
        {"steal time", &facts.steal_time},
        {"noise", &facts.noise},
        {"other cpus busy", &facts.other_cpus_busy},
        {"other cpus steal time", &facts.other_cpus_steal_time},
        {"noise seen", &facts.noise_seen},
        {"noise unseen", &facts.noise_unseen},
        {slurm_job_id_key, &facts.slurm_job_id},
        {"slurm job name", &facts.slurm_job_name},
        {"slurm node name", &facts.slurm_node_name},
    }};
}

// A value on one line: control bytes (a newline in a command word, say)
// become blanks, and blanks at either end go.
std::string one_line(std::string_view value)
{
    // Replacing comes before trimming, so a newline at the end first becomes a blank and then goes
    // with the other blanks.
    return std::string(trimmed(control_bytes_replaced(value, ' ')));
}

// A value of at most most_machine_value_bytes: a longer one (a compiler
// line of megabytes in a build's facts) is cut at a character's start and
// says how much was left out, so that no file outgrows what its readers take.
std::string bounded(std::string value, std::size_t most_bytes = most_machine_value_bytes)
{
    if (value.size() <= most_bytes) {
        return value;
    }
    constexpr std::size_t room_for_note = 64;
    // The note takes at most 43 bytes even with a 20-digit count, so cut text and note together
    // stay within `most_bytes`, which must be at least 64 or this subtraction wraps. With the
    // default 8192, a value of 10000 ASCII bytes is cut at 8128 and the note says 1872.
    std::size_t cut = most_bytes - room_for_note;
    // value[cut] is the first byte to be dropped. If a three-byte character starts at 8127, byte
    // 8128 is a continuation, so the cut moves back to 8127 and the whole character goes.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) {
        --cut; // a UTF-8 continuation byte: not a character's start
    }
    const std::size_t left_out = value.size() - cut;
    value.resize(cut);
    return value.append(" [").append(std::to_string(left_out)).append(" more bytes left out]");
}

void add_line(std::string& text, std::string_view key, std::string_view value)
{
    // Cleaning comes first, so the bound counts the bytes that are really written. A value of
    // nothing but blanks ends up empty and, like an absent fact, gets no line. The key is written
    // as it is, so callers must pass one without control bytes or ": ".
    const std::string clean = bounded(one_line(value));
    if (!clean.empty()) {
        text.append(key).append(key_separator).append(clean).append("\n");
    }
}

// A key as a warning quotes it: control bytes as '?', so that none of them
// reaches the terminal.
std::string shown_key(std::string_view key)
{
    return control_bytes_replaced(key, '?');
}

// "l1d cache" for a data cache, "l2 cache" for a unified one.
std::string cache_key(const Cache& cache)
{
    std::string key = "l" + std::to_string(cache.level);
    key += cache.type == CacheType::data ? "d" : "";
    return key.append(cache_key_ending);
}

// For "l1d cache" the middle is "1d": the 'd' makes it a data cache and leaves "1" as the level.
// `cache` may be changed even when the result is false, so the caller must then discard it.
bool read_cache_key(std::string_view key, Cache& cache)
{
    if (!key.starts_with('l') || !key.ends_with(cache_key_ending)) {
        return false;
    }
    // The length cannot wrap: the ending begins with a blank, so a key that passes both tests has
    // its 'l' outside the ending.
    std::string_view level = key.substr(1, key.size() - 1 - cache_key_ending.size());
    cache.type = level.ends_with('d') ? CacheType::data : CacheType::unified;
    if (cache.type == CacheType::data) {
        level.remove_suffix(1);
    }
    // A level that is not a number becomes 0, so one test refuses both that and a written 0.
    cache.level = whole_number_of<std::uint32_t>(level).value_or(0);
    return cache.level != 0;
}

// "48 Kb, shared by 2 cpus", or "48 Kb" when the sharing is not known.
std::string cache_value(const Cache& cache)
{
    std::string value = std::to_string(cache.size_kb).append(cache_unit);
    if (cache.shared_by_cpus && *cache.shared_by_cpus != 0) {
        value.append(shared_by)
            .append(std::to_string(*cache.shared_by_cpus))
            .append(*cache.shared_by_cpus == 1 ? " cpu" : " cpus");
    }
    return value;
}

// For "48 Kb, shared by 2 cpus" the size is the "48" before the unit, then ", shared by " is taken
// off and "2 cpus" splits into the count "2" and the word " cpus". Text after the unit that has
// any other form refuses the whole value.
bool read_cache_value(std::string_view value, Cache& cache)
{
    const std::size_t unit = value.find(cache_unit);
    const auto size_kb = whole_number_of<std::uint64_t>(value.substr(0, unit));
    // A missing unit must be refused before `unit` is used as a position below.
    if (unit == std::string_view::npos || !size_kb || *size_kb > most_cache_kb) {
        return false;
    }
    cache.size_kb = *size_kb;
    std::string_view rest = value.substr(unit + cache_unit.size());
    if (rest.empty()) {
        return true;
    }
    if (!rest.starts_with(shared_by)) {
        return false;
    }
    rest.remove_prefix(shared_by.size());
    const std::size_t blank = rest.find(' ');
    // The blank stays at the front of the word, as the comparison below expects. substr throws for
    // a position past the end, hence the test for npos.
    const std::string_view word = blank == std::string_view::npos ? "" : rest.substr(blank);
    const auto cpus = whole_number_of<std::uint32_t>(rest.substr(0, blank));
    if ((word != " cpus" && word != " cpu") || !cpus) {
        return false;
    }
    cache.shared_by_cpus = cpus;
    return true;
}

// "64 bytes": a size in bytes, as the line and page sizes are written.
std::optional<std::uint32_t> bytes_from_text(std::string_view value)
{
    return value.ends_with(bytes_unit)
        ? whole_number_of<std::uint32_t>(value.substr(0, value.size() - bytes_unit.size()))
        : std::nullopt;
}

bool readable_rate(double mib_per_s)
{
    // The finite test is what refuses infinity, which is also above zero.
    return std::isfinite(mib_per_s) && mib_per_s > 0;
}

// "l1d read 91234.5 MiB/s, memory read 10234.5 MiB/s"
std::string reads_text(const ReferenceReads& reads)
{
    return "l1d read " + fixed_text(reads.l1d_mib_per_s, reference_decimals) + " MiB/s, memory read "
        + fixed_text(reads.memory_mib_per_s, reference_decimals) + " MiB/s";
}

std::string reference_text(const Reference& reference)
{
    // read_reference expects these four parts in this order with exactly these words, so a change
    // here needs the same change there.
    return reads_text(reference.before) + " before; " + reads_text(reference.after) + " after; blocks "
        + std::to_string(reference.l1d_block_kb) + std::string(cache_unit) + " and "
        + std::to_string(reference.memory_block_kb) + std::string(cache_unit) + "; " + std::string(reference_program)
        + reference.version;
}

// Holds back a reference that would not come back the same. A version containing "; " would make a
// fifth part for the reader, and one with control bytes or outer blanks would be altered by
// add_line.
bool readable_reference(const Reference& reference)
{
    return readable_rate(reference.before.l1d_mib_per_s) && readable_rate(reference.before.memory_mib_per_s)
        && readable_rate(reference.after.l1d_mib_per_s) && readable_rate(reference.after.memory_mib_per_s)
        && reference.l1d_block_kb != 0 && reference.memory_block_kb != 0 && !reference.version.empty()
        && reference.version.find(part_separator) == std::string::npos
        && reference.version == trimmed(control_bytes_replaced(reference.version, ' '));
}

// Takes `prefix` off the front of `text`, if it is there.
bool take_prefix(std::string_view& text, std::string_view prefix)
{
    if (!text.starts_with(prefix)) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

// A rate up to the next blank, with at most one dot and digits only.
std::optional<double> take_rate(std::string_view& text)
{
    const std::size_t blank = text.find(' ');
    const std::string_view digits = text.substr(0, blank);
    double value = 0;
    const auto [end, error]
        = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
    // The parse must end exactly at the blank: "1e5" stops at the 'e' in fixed format and is
    // refused. from_chars also accepts a minus sign, "inf" and "nan", which readable_rate turns
    // away.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || !readable_rate(value)) {
        return std::nullopt;
    }
    // The blank after the rate stays in `text`, since the next prefix read_reads takes begins with
    // it. On failure `text` is left as it was.
    text.remove_prefix(digits.size());
    return value;
}

std::optional<ReferenceReads> read_reads(std::string_view text, std::string_view ending)
{
    ReferenceReads reads;
    std::optional<double> l1d;
    std::optional<double> memory;
    // Each step takes its piece off `text`, and the first that fails ends the chain, so the order
    // of the conditions is the order of the words. What remains must be exactly `ending`, "
    // before" for instance.
    if (!take_prefix(text, "l1d read ") || !(l1d = take_rate(text)) || !take_prefix(text, " MiB/s, memory read ")
        || !(memory = take_rate(text)) || !take_prefix(text, " MiB/s") || text != ending) {
        return std::nullopt;
    }
    reads.l1d_mib_per_s = *l1d;
    reads.memory_mib_per_s = *memory;
    return reads;
}

// "none (why)" as reference_none, or the four parts of a reference.
bool read_reference(std::string_view value, MachineFacts& machine)
{
    if (take_prefix(value, reference_none_opening)) {
        // At least one character of reason must stand before the closing bracket. Only the last
        // bracket is dropped below, so "none (failed (2))" gives "failed (2)".
        if (value.size() < 2 || !value.ends_with(')')) {
            return false;
        }
        machine.reference_none = value.substr(0, value.size() - 1);
        return true;
    }
    std::vector<std::string_view> parts;
    // Empty pieces are kept, so a stray separator changes the count and the value is refused
    // below.
    for (std::size_t at = 0; at != std::string_view::npos;) {
        const std::size_t next = value.find(part_separator, at);
        parts.push_back(value.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        at = next == std::string_view::npos ? next : next + part_separator.size();
    }
    constexpr std::size_t reference_parts = 4;
    if (parts.size() != reference_parts) {
        return false;
    }
    const std::optional<ReferenceReads> before = read_reads(parts[0], " before");
    const std::optional<ReferenceReads> after = read_reads(parts[1], " after");
    std::string_view blocks = parts[2];
    const std::size_t and_at = blocks.find(" and ");
    std::string_view first = blocks.substr(0, and_at);
    // The 5 is the length of " and ". Without that word `second` is empty and fails the unit test
    // below.
    std::string_view second = and_at == std::string_view::npos ? "" : blocks.substr(and_at + 5);
    std::string_view version = parts[3];
    if (!before || !after || !take_prefix(first, "blocks ") || !first.ends_with(cache_unit)
        || !second.ends_with(cache_unit) || !take_prefix(version, reference_program) || version.empty()) {
        return false;
    }
    const auto l1d_kb = whole_number_of<std::uint64_t>(first.substr(0, first.size() - cache_unit.size()));
    const auto memory_kb = whole_number_of<std::uint64_t>(second.substr(0, second.size() - cache_unit.size()));
    if (!l1d_kb || !memory_kb || *l1d_kb == 0 || *memory_kb == 0) {
        return false;
    }
    // Stored only after every part has been read, so a refused value leaves `machine` untouched.
    // The order of the initialisers follows the fields of Reference.
    machine.reference = Reference{*before, *after, *l1d_kb, *memory_kb, std::string(version)};
    return true;
}

// The reference's line, when there is one or a reason for none.
void write_reference(std::string& text, const MachineFacts& facts)
{
    if (facts.reference && readable_reference(*facts.reference)) {
        add_line(text, reference_key, reference_text(*facts.reference));
    } else if (facts.reference || !facts.reference_none.empty()) {
        const std::string why = facts.reference_none.empty() ? "its rates could not be read" : facts.reference_none;
        // Bounded inside its brackets, so that the closing one stays.
        constexpr std::size_t room_for_brackets = 16;
        // The reason is held to 8176 bytes; with "none (" and ")" that makes at most 8183, below
        // the 8192 at which add_line would cut again.
        add_line(text, reference_key,
                 std::string(reference_none_opening)
                     + bounded(one_line(why), most_machine_value_bytes - room_for_brackets) + ")");
    }
}

// What became of one line: read_machine_file stays silent for `used` and adds a warning for each
// of the other two.
enum class Taken { used, unreadable, unknown };

// A text key that comes twice keeps its last value, while command, chosen because and cache lines
// add up.
Taken take_fact(MachineFacts& machine, std::string_view key, std::string_view value)
{
    if (key == host_key) {
        machine.host = value;
        return Taken::used;
    }
    if (key == cpu_model_key) {
        machine.cpu_model = value;
        return Taken::used;
    }
    for (const auto& [name, field] : texts_before_commands(machine)) {
        if (key == name) {
            *field = value;
            return Taken::used;
        }
    }
    for (const auto& [name, field] : texts_after_commands(machine)) {
        if (key == name) {
            *field = value;
            return Taken::used;
        }
    }
    // The first command is the run's own; any more ran after it.
    if (key == command_key) {
        (machine.command.empty() ? machine.command : machine.next_commands.emplace_back()) = value;
        return Taken::used;
    }
    if (key == reference_key) {
        return read_reference(value, machine) ? Taken::used : Taken::unreadable;
    }
    if (key == chosen_because_key) {
        machine.chosen_because.emplace_back(value);
        return Taken::used;
    }
    if (key == cpu_key) {
        machine.cpu = whole_number_of<std::uint32_t>(value);
        return machine.cpu ? Taken::used : Taken::unreadable;
    }
    if (key == memory_key) {
        machine.memory_mb = value.ends_with(memory_unit)
            ? whole_number_of<std::uint64_t>(value.substr(0, value.size() - memory_unit.size()))
            : std::nullopt;
        return machine.memory_mb ? Taken::used : Taken::unreadable;
    }
    if (key == line_size_key || key == page_size_key) {
        std::optional<std::uint32_t>& field = key == line_size_key ? machine.line_bytes : machine.page_bytes;
        field = bytes_from_text(value);
        return field ? Taken::used : Taken::unreadable;
    }
    // Filled locally and added only when key and value are both read, so no half-read cache
    // reaches the list.
    Cache cache;
    if (read_cache_key(key, cache)) {
        if (!read_cache_value(value, cache)) {
            return Taken::unreadable;
        }
        machine.caches.push_back(cache);
        return Taken::used;
    }
    return Taken::unknown;
}

} // namespace

std::string machine_file_text(const MachineFacts& facts)
{
    std::string text;
    add_line(text, host_key, facts.host);
    add_line(text, cpu_model_key, facts.cpu_model);
    if (facts.cpu) {
        add_line(text, cpu_key, std::to_string(*facts.cpu));
    }
    std::vector<Cache> caches;
    // cache_key has no mark for an instruction cache: a level 1 one would be written "l1 cache"
    // and read back as unified.
    std::copy_if(facts.caches.begin(), facts.caches.end(), std::back_inserter(caches), [](const Cache& cache) {
        // A size no reader takes is no fact of a machine.
        return cache.type != CacheType::instruction && cache.size_kb <= most_cache_kb;
    });
    // Stable, so caches of one level keep the order they were given in.
    std::stable_sort(caches.begin(), caches.end(), [](const Cache& a, const Cache& b) { return a.level < b.level; });
    for (const Cache& cache : caches) {
        add_line(text, cache_key(cache), cache_value(cache));
    }
    if (facts.memory_mb) {
        add_line(text, memory_key, std::to_string(*facts.memory_mb).append(memory_unit));
    }
    for (const auto& [key, field] : {std::pair{line_size_key, &facts.line_bytes}, {page_size_key, &facts.page_bytes}}) {
        if (*field) {
            add_line(text, key, std::to_string(**field).append(bytes_unit));
        }
    }
    for (const auto& [key, field] : texts_before_commands(facts)) {
        add_line(text, key, *field);
    }
    add_line(text, command_key, facts.command);
    for (const std::string& command : facts.next_commands) {
        add_line(text, command_key, command);
    }
    for (const auto& [key, field] : texts_after_commands(facts)) {
        // The reference after the noise it stands beside, before the scheduler's names.
        if (key == slurm_job_id_key) {
            write_reference(text, facts);
        }
        add_line(text, key, *field);
    }
    for (const std::string& reason : facts.chosen_because) {
        add_line(text, chosen_because_key, reason);
    }
    return text;
}

MachineReading read_machine_file(const std::string& text)
{
    MachineReading reading;
    std::istringstream lines(text);
    std::string line;
    std::size_t line_number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank lines are skipped, so a warning's number is the line's place in the
        // file.
        ++line_number;
        std::string_view rest = line;
        if (rest.ends_with('\r')) {
            rest.remove_suffix(1);
        }
        if (rest.empty()) {
            continue;
        }
        // The first separator splits the line, so a value may hold more of them: "noise:
        // disturbed: x" gives the key "noise" and the value "disturbed: x".
        const std::size_t colon = rest.find(key_separator);
        if (colon == std::string_view::npos || colon == 0) {
            reading.warnings.push_back({line_number, "not a \"key: value\" line; left out"});
            continue;
        }
        const std::string key(rest.substr(0, colon));
        switch (take_fact(reading.machine, key, rest.substr(colon + key_separator.size()))) {
        case Taken::used: break;
        case Taken::unreadable:
            reading.warnings.push_back({line_number, "cannot read the value of \"" + shown_key(key) + "\"; left out"});
            break;
        case Taken::unknown:
            reading.warnings.push_back({line_number, "unknown key \"" + shown_key(key) + "\"; left out"});
            break;
        }
    }
    return reading;
}
