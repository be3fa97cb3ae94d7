// Reading the load average and the CPUs' times from /proc, and what the other
// CPUs did over a run. The parsers are pure; the readers only open files.
#include "system/activity.h"

#include <algorithm>
#include <unistd.h>

#include "support/files.h"
#include "support/text.h"

namespace {

// The fields of a "cpuN" line of /proc/stat, in the order the kernel writes
// them; kernels before 2.6.11 stop before steal.
enum StatField : std::size_t {
    user_field,
    nice_field,
    system_field,
    idle_field,
    iowait_field,
    irq_field,
    softirq_field,
    steal_field
};
// The enumerators index the ticks without the leading "cpuN" word, so the index of steal, 7, is
// also the number of fields before it.
constexpr std::size_t fields_before_steal = steal_field;

bool is_number(std::string_view word)
{
    return whole_number_of<std::uint64_t>(word).has_value();
}

// The CPU a line of /proc/stat is about: N of "cpuN"; nothing for the
// summary line "cpu" and for every other line.
constexpr std::string_view cpu_line_prefix = "cpu";

// The summary line leaves an empty rest after the prefix, which whole_number_of refuses, as it
// does a rest that is not all digits; "cpu12" gives 12.
std::optional<std::uint32_t> cpu_of_line(const std::vector<std::string_view>& words)
{
    if (words.empty() || !words[0].starts_with(cpu_line_prefix)) {
        return std::nullopt;
    }
    return whole_number_of<std::uint32_t>(words[0].substr(cpu_line_prefix.size()));
}

// The times of a "cpuN" line split in words; nothing when a field is not a
// number or the line stops before softirq.
std::optional<CpuTimes> times_of_line(const std::vector<std::string_view>& words)
{
    // One more word than the fields, for the "cpuN" label: eight at least.
    if (words.size() < 1 + fields_before_steal) {
        return std::nullopt;
    }
    std::vector<std::uint64_t> ticks;
    // Fields after steal are not used below, but they too must be numbers or the whole line is
    // refused.
    for (std::size_t at = 1; at < words.size(); ++at) {
        const std::optional<std::uint64_t> number = whole_number_of<std::uint64_t>(words[at]);
        if (!number) {
            return std::nullopt;
        }
        ticks.push_back(*number);
    }
    CpuTimes times;
    times.busy_ticks
        = ticks[user_field] + ticks[nice_field] + ticks[system_field] + ticks[irq_field] + ticks[softirq_field];
    // Waiting for I/O counts as idle, since the CPU ran nothing meanwhile.
    times.idle_ticks = ticks[idle_field] + ticks[iowait_field];
    // Without the field, steal stays unset and not 0, so that other_cpus_between can tell an
    // unknown steal from none.
    if (ticks.size() > fields_before_steal) {
        times.steal_ticks = ticks[steal_field];
    }
    return times;
}

// The times of `cpu` in `cpus`; nothing when it is not there.
const CpuTimes* times_of_cpu(const std::vector<NumberedCpuTimes>& cpus, std::uint32_t cpu)
{
    // The pointer returned points into `cpus` and holds only until that vector is changed or
    // destroyed.
    const auto found
        = std::find_if(cpus.begin(), cpus.end(), [&](const NumberedCpuTimes& other) { return other.cpu == cpu; });
    return found == cpus.end() ? nullptr : &found->times;
}

Failure unseen(std::string why)
{
    return {std::move(why), 2};
}

// The ticks from `from` to `to`, none when the count went backwards.
std::uint64_t ticks_since(std::uint64_t from, std::uint64_t to)
{
    // The counts are unsigned: without the test, a step back from 10 to 9 would wrap to an
    // enormous span.
    return to >= from ? to - from : 0;
}

} // namespace

// Checks the first three words of the first line and joins them as they were written, without
// converting them, so no digit is rounded. "0.52 0.58 0.59 1/467 999" gives "0.52 0.58 0.59"; one
// malformed word makes the whole result empty.
std::string load_average_from_text(std::string_view text)
{
    const std::vector<std::string_view> words = words_of(text.substr(0, text.find('\n')));
    if (words.size() < 3) {
        return "";
    }
    std::string averages;
    for (std::size_t at = 0; at < 3; ++at) {
        const std::string_view word = words[at];
        const std::size_t point = word.find('.');
        // Without a point, npos makes substr take the whole word. With one, both sides need
        // digits, so "1." and ".5" are refused, and so is "1.2.3".
        if (!is_number(word.substr(0, point))
            || (point != std::string_view::npos && !is_number(word.substr(point + 1)))) {
            return "";
        }
        if (at != 0) {
            averages += ' ';
        }
        averages.append(word);
    }
    return averages;
}

std::string read_load_average(const SystemRoots& roots)
{
    // A file that cannot be read is treated as an empty text, which gives "".
    return load_average_from_text(read_whole_file(roots.proc_dir + "/loadavg").value.value_or(""));
}

std::optional<CpuTimes> cpu_times_from_stat(std::string_view stat, std::uint32_t cpu)
{
    std::optional<CpuTimes> found;
    for_each_line(stat, [&](std::string_view line) {
        const std::vector<std::string_view> words = words_of(line);
        // An empty optional never equals a number, so the summary line cannot match CPU 0. A
        // matching line that does not parse leaves `found` empty, and a later line for the same
        // CPU may still fill it.
        if (!found && cpu_of_line(words) == cpu) {
            found = times_of_line(words);
        }
    });
    return found;
}

std::optional<CpuTimes> read_cpu_times(const SystemRoots& roots, std::uint32_t cpu)
{
    const Result<std::string> stat = read_whole_file(roots.proc_dir + "/stat");
    return stat.value ? cpu_times_from_stat(*stat.value, cpu) : std::nullopt;
}

double clock_ticks_per_second()
{
    const long ticks = sysconf(_SC_CLK_TCK);
    // sysconf returns -1 on failure; 100 then stands in, so callers always get a positive divisor.
    return ticks > 0 ? static_cast<double>(ticks) : 100.0;
}

// Collects the CPUs in the order of their lines, passing over lines that are not about one CPU or
// do not parse. The result is nothing, never an empty vector, when no line was usable.
std::optional<std::vector<NumberedCpuTimes>> every_cpu_times_from_stat(std::string_view stat)
{
    std::vector<NumberedCpuTimes> every;
    bool any_cpu = false;
    for_each_line(stat, [&](std::string_view line) {
        const std::vector<std::string_view> words = words_of(line);
        const std::optional<std::uint32_t> cpu = cpu_of_line(words);
        const std::optional<CpuTimes> times = cpu ? times_of_line(words) : std::nullopt;
        if (!times) {
            return;
        }
        any_cpu = true;
        // The first usable line of a CPU wins; a repeated one would otherwise count its time twice
        // in the sums.
        if (!times_of_cpu(every, *cpu)) {
            every.push_back({*cpu, *times});
        }
    });
    return any_cpu ? std::optional(every) : std::nullopt;
}

std::optional<std::vector<NumberedCpuTimes>> read_every_cpu_times(const SystemRoots& roots)
{
    const Result<std::string> stat = read_whole_file(roots.proc_dir + "/stat");
    return stat.value ? every_cpu_times_from_stat(*stat.value) : std::nullopt;
}

// An empty vector here means that the own CPU was the only one listed, which differs from nothing,
// when no CPU could be read.
std::optional<std::vector<NumberedCpuTimes>> other_cpu_times_from_stat(std::string_view stat, std::uint32_t own_cpu)
{
    std::optional<std::vector<NumberedCpuTimes>> others = every_cpu_times_from_stat(stat);
    if (others) {
        std::erase_if(*others, [&](const NumberedCpuTimes& other) { return other.cpu == own_cpu; });
    }
    return others;
}

std::optional<std::vector<NumberedCpuTimes>> read_other_cpu_times(const SystemRoots& roots, std::uint32_t own_cpu)
{
    const Result<std::string> stat = read_whole_file(roots.proc_dir + "/stat");
    return stat.value ? other_cpu_times_from_stat(*stat.value, own_cpu) : std::nullopt;
}

// Sums the time of the CPUs found in both samples and tolerates gaps: a CPU in only one sample is
// left out, and a count that went backwards adds nothing. other_work_between refuses both cases.
std::optional<OtherCpusActivity> other_cpus_between(const std::optional<std::vector<NumberedCpuTimes>>& before,
                                                    const std::optional<std::vector<NumberedCpuTimes>>& after,
                                                    double ticks_per_second)
{
    // Written as a negation so that a NaN rate is refused along with zero and negative ones.
    if (!before || !after || !(ticks_per_second > 0)) {
        return std::nullopt;
    }
    OtherCpusActivity activity;
    std::uint64_t busy_ticks = 0;
    std::uint64_t accounted_ticks = 0;
    std::uint64_t steal_ticks = 0;
    bool every_steal = true;
    for (const NumberedCpuTimes& end : *after) {
        const auto start = std::find_if(before->begin(), before->end(),
                                        [&](const NumberedCpuTimes& other) { return other.cpu == end.cpu; });
        if (start == before->end()) {
            continue;
        }
        const CpuTimes& from = start->times;
        const CpuTimes& to = end.times;
        ++activity.cpu_count;
        const std::uint64_t busy = ticks_since(from.busy_ticks, to.busy_ticks);
        busy_ticks += busy;
        // The accounted time is busy, idle and known steal together. With busy up 50 ticks, idle
        // 100 and steal 50, it is 200 ticks; at 100 ticks a second that is 2 s, 0.5 s of it busy,
        // and busy_share gives 0.25.
        accounted_ticks += busy + ticks_since(from.idle_ticks, to.idle_ticks);
        if (from.steal_ticks && to.steal_ticks) {
            const std::uint64_t steal = ticks_since(*from.steal_ticks, *to.steal_ticks);
            steal_ticks += steal;
            accounted_ticks += steal;
        } else {
            // One CPU without steal leaves the total unset, as a sum over the others would pass
            // for the whole.
            every_steal = false;
        }
    }
    const auto seconds = [&](std::uint64_t ticks) { return static_cast<double>(ticks) / ticks_per_second; };
    activity.busy_seconds = seconds(busy_ticks);
    activity.accounted_seconds = seconds(accounted_ticks);
    // With no CPU in common the flag is still true, so the count is needed to keep a steal of 0
    // from being reported for nothing measured.
    if (every_steal && activity.cpu_count > 0) {
        activity.steal_seconds = seconds(steal_ticks);
    }
    return activity;
}

// The share is 0 when no time was accounted for, which avoids dividing by zero.
double busy_share(const OtherCpusActivity& activity)
{
    return activity.accounted_seconds > 0 ? activity.busy_seconds / activity.accounted_seconds : 0;
}

// Turns the growth of the counts into an average number of CPUs kept busy by others over the span.
// It is strict: a missing sample, a CPU in only one of them or a used count that fell gives a
// failure with its reason instead of a partial sum.
Result<OtherWork> other_work_between(const std::optional<std::vector<NumberedCpuTimes>>& before,
                                     const std::optional<std::vector<NumberedCpuTimes>>& after, double own_cpu_seconds,
                                     double elapsed_seconds, double ticks_per_second)
{
    if (!before || !after) {
        return {std::nullopt,
                unseen(format("the CPUs' times could not be read %s", before ? "after it" : "before it"))};
    }
    if (!(ticks_per_second > 0) || !(elapsed_seconds > 0)) {
        return {std::nullopt, unseen("no time was seen to pass")};
    }
    std::uint64_t busy_ticks = 0;
    std::uint64_t steal_ticks = 0;
    // Every CPU must be in both samples: one that came or went leaves its
    // work over the span unknown.
    for (const auto& [sample, other] : {std::pair{&*before, &*after}, std::pair{&*after, &*before}}) {
        for (const NumberedCpuTimes& cpu : *sample) {
            if (!times_of_cpu(*other, cpu.cpu)) {
                return {std::nullopt,
                        unseen(format("cpu %u has no times %s it", cpu.cpu, sample == &*before ? "after" : "before"))};
            }
        }
    }
    for (const NumberedCpuTimes& end : *after) {
        const CpuTimes& from = *times_of_cpu(*before, end.cpu);
        const CpuTimes& to = end.times;
        // A steal missing from both samples counts as 0 in each, so kernels that do not report it
        // give no steal instead of a failure.
        const std::uint64_t from_steal = from.steal_ticks.value_or(0);
        const std::uint64_t to_steal = to.steal_ticks.value_or(0);
        // Only the counts used need be steady: idle time (iowait in it) goes
        // backwards on some kernels without making the busy time wrong.
        if (to.busy_ticks < from.busy_ticks || to_steal < from_steal) {
            return {std::nullopt, unseen(format("cpu %u's times went backwards", end.cpu))};
        }
        busy_ticks += to.busy_ticks - from.busy_ticks;
        steal_ticks += to_steal - from_steal;
    }
    const double busy_seconds = static_cast<double>(busy_ticks) / ticks_per_second;
    OtherWork work;
    // The samples cover the caller's own work too, so it is taken off: 300 busy ticks at 100 a
    // second are 3 s, less 1 s of its own, over 2 s elapsed, giving 1 CPU. Ticks are coarse, so
    // its own time can exceed the busy time seen; the maximum keeps the result from going
    // negative.
    work.busy_cpus = std::max(0.0, busy_seconds - own_cpu_seconds) / elapsed_seconds;
    work.steal_cpus = static_cast<double>(steal_ticks) / ticks_per_second / elapsed_seconds;
    return {work, {}};
}
