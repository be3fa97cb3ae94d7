// Measuring the machine's noise over a run from the CPUs' times in
// /proc/stat and vantrel's own processor time.
#include "record/noise.h"

#include <algorithm>
#include <chrono>
#include <sys/resource.h>

#include "support/text.h"

namespace {

// Joins whole seconds and microseconds: 2 s and 500000 us give 2.5.
double seconds_of(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// "0.31 s in 61.20 s (0.5 %)".
std::string share_text(double seconds, double elapsed_seconds)
{
    // A span of no length shows as 0 %, not as the result of a division by zero.
    const double percent = elapsed_seconds > 0 ? 100 * seconds / elapsed_seconds : 0;
    return format("%.2f s in %.2f s (%.1f %%)", seconds, elapsed_seconds, percent);
}

// "312.40 s of 4410.00 s (7.1 %)": a part of all the other CPUs' time.
std::string part_text(double seconds, double accounted_seconds)
{
    const double percent = accounted_seconds > 0 ? 100 * seconds / accounted_seconds : 0;
    return format("%.2f s of %.2f s (%.1f %%)", seconds, accounted_seconds, percent);
}

// Whether other work and stolen time together reach both the share and the
// least that count.
bool is_disturbed(const Noise& noise)
{
    // An unknown time counts as none here, so a missing steal time leaves the verdict to the other
    // work alone.
    const double disturbance = noise.other_work_seconds.value_or(0) + noise.steal_seconds.value_or(0);
    // The least in seconds keeps a short run from being called disturbed over a trifle, and the
    // share lets a long run bear more. In a span of no length the share asks for nothing and the
    // least alone decides.
    return disturbance >= least_disturbance_seconds && disturbance >= disturbed_share * noise.elapsed_seconds;
}

// Unknown if either part is, so that the time of one span is never shown as that of both.
std::optional<double> sum_of(const std::optional<double>& a, const std::optional<double>& b)
{
    return a && b ? std::optional(*a + *b) : std::nullopt;
}

} // namespace

// Most of these readings are running totals that mean something only as the difference of two
// samples, so noise_between needs one sample from before the run and one from after it, for the
// same CPU.
NoiseSample sample_noise(const SystemRoots& roots, std::uint32_t cpu)
{
    NoiseSample sample;
    sample.load_average = read_load_average(roots);
    sample.cpu_times = read_cpu_times(roots, cpu);
    sample.other_cpu_times = read_other_cpu_times(roots, cpu);
    // The steady clock does not jump when the system's time is set; its starting point is
    // arbitrary, which a difference cancels.
    sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    rusage usage{};
    // RUSAGE_CHILDREN covers only children that have ended and been waited for, so the second
    // sample must follow the wait for vantrel; otherwise its own time would count as other work.
    if (getrusage(RUSAGE_CHILDREN, &usage) == 0) {
        sample.children_cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    }
    return sample;
}

Noise noise_between(const NoiseSample& before, const NoiseSample& after, double ticks_per_second)
{
    Noise noise;
    noise.load_average_before = before.load_average;
    noise.load_average_after = after.load_average;
    noise.elapsed_seconds = std::max(0.0, after.seconds - before.seconds);
    noise.other_cpus = other_cpus_between(before.other_cpu_times, after.other_cpu_times, ticks_per_second);
    // Without both readings of the CPU, or a usable tick rate, other work stays unset and no
    // verdict is reached. What was filled in above is still returned, so those steps must come
    // first.
    if (!before.cpu_times || !after.cpu_times || ticks_per_second <= 0) {
        return noise;
    }
    // The counters are unsigned: one that went backwards would wrap to a huge difference, so it
    // counts as 0. At 100 ticks a second, 250 ticks are 2.5 s.
    const auto ticks_between = [&](std::uint64_t from, std::uint64_t to) {
        return to >= from ? static_cast<double>(to - from) / ticks_per_second : 0.0;
    };
    const double busy_seconds = ticks_between(before.cpu_times->busy_ticks, after.cpu_times->busy_ticks);
    const double vantrel_seconds = std::max(0.0, after.children_cpu_seconds - before.children_cpu_seconds);
    // What the CPU was busy with beyond the children's own time: 10.00 s busy less 9.70 s of
    // vantrel leaves 0.30 s. The two are counted by different means, so a small negative
    // difference is taken as 0.
    noise.other_work_seconds = std::max(0.0, busy_seconds - vantrel_seconds);
    if (before.cpu_times->steal_ticks && after.cpu_times->steal_ticks) {
        noise.steal_seconds = ticks_between(*before.cpu_times->steal_ticks, *after.cpu_times->steal_ticks);
    }
    noise.disturbed = is_disturbed(noise);
    return noise;
}

// Joins two spans given in the order they ran: the load before comes from the first and the load
// after from the second. Time between them is not in the elapsed seconds.
Noise noise_together(const Noise& first, const Noise& second)
{
    Noise noise;
    noise.load_average_before = first.load_average_before;
    noise.load_average_after = second.load_average_after;
    noise.elapsed_seconds = first.elapsed_seconds + second.elapsed_seconds;
    noise.other_work_seconds = sum_of(first.other_work_seconds, second.other_work_seconds);
    noise.steal_seconds = sum_of(first.steal_seconds, second.steal_seconds);
    if (first.other_cpus && second.other_cpus) {
        OtherCpusActivity& others = noise.other_cpus.emplace();
        // The times are added up but the CPUs are not, being counted in both spans; if the counts
        // differ, the smaller is kept.
        others.cpu_count = std::min(first.other_cpus->cpu_count, second.other_cpus->cpu_count);
        others.busy_seconds = first.other_cpus->busy_seconds + second.other_cpus->busy_seconds;
        others.accounted_seconds = first.other_cpus->accounted_seconds + second.other_cpus->accounted_seconds;
        others.steal_seconds = sum_of(first.other_cpus->steal_seconds, second.other_cpus->steal_seconds);
    }
    // Judged afresh from the sums, not from the two verdicts: two spans that each fall short of
    // the least seconds can reach it together, and a long quiet span can outweigh a short
    // disturbed one.
    noise.disturbed = noise.other_work_seconds && is_disturbed(noise);
    return noise;
}

void add_noise(MachineFacts& facts, const Noise& noise)
{
    facts.load_average_before = noise.load_average_before;
    facts.load_average_after = noise.load_average_after;
    // A run whose other work could not be measured gets no verdict, rather than being called
    // quiet.
    if (noise.other_work_seconds) {
        facts.other_work = share_text(*noise.other_work_seconds, noise.elapsed_seconds);
        facts.noise = noise.disturbed ? "disturbed by other work" : "quiet";
    }
    if (noise.steal_seconds) {
        facts.steal_time = share_text(*noise.steal_seconds, noise.elapsed_seconds);
    }
    // Says nothing of other CPUs when none was counted, as where the measured CPU is the only one.
    if (noise.other_cpus && noise.other_cpus->cpu_count > 0) {
        const OtherCpusActivity& others = *noise.other_cpus;
        facts.other_cpus_busy = part_text(others.busy_seconds, others.accounted_seconds) + " on "
            + std::to_string(others.cpu_count) + (others.cpu_count == 1 ? " cpu" : " cpus");
        if (others.steal_seconds) {
            facts.other_cpus_steal_time = part_text(*others.steal_seconds, others.accounted_seconds);
        }
    }
    facts.noise_seen = noise_seen;
    facts.noise_unseen = noise_unseen;
}

// Gives a clause without a full stop, to be set into a longer message, such as "other work ran on
// CPU 3 for 0.31 s in 61.20 s (0.5 %)". Unknown other work would read as 0.00 s.
std::string disturbance_text(const Noise& noise, std::uint32_t cpu)
{
    std::string text = format("other work ran on CPU %u for %s", cpu,
                              share_text(noise.other_work_seconds.value_or(0), noise.elapsed_seconds).c_str());
    if (noise.steal_seconds && *noise.steal_seconds > 0) {
        text += ", and the hypervisor stole " + share_text(*noise.steal_seconds, noise.elapsed_seconds);
    }
    return text;
}
