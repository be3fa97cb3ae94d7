// The choice of the CPU to pin to, and the refusal that names why a CPU
// cannot be used. Pure; it never asks the system anything.
#include "record/cpus.h"

#include <algorithm>

namespace {

constexpr double percent = 100;

// A CPU missing from the counts reads as 0; cpu_away_from_interrupts compares only once every
// candidate is known to be listed.
std::uint64_t interrupts_of(const InterruptCounts& interrupts, std::uint32_t cpu)
{
    const auto found = interrupts.find(cpu);
    return found == interrupts.end() ? 0 : found->second;
}

} // namespace

std::optional<std::uint32_t> cpu_away_from_interrupts(const CpuSet& candidates, const InterruptCounts& interrupts)
{
    if (candidates.empty()) {
        return std::nullopt;
    }
    // One candidate without a count makes the comparison void, since its 0 would pass for a quiet
    // CPU; the last candidate is then taken unseen.
    const bool known = std::all_of(candidates.begin(), candidates.end(),
                                   [&](std::uint32_t cpu) { return interrupts.contains(cpu); });
    if (!known || candidates.size() == 1) {
        return *candidates.rbegin();
    }
    std::uint64_t most = 0;
    for (const std::uint32_t cpu : candidates) {
        most = std::max(most, interrupts_of(interrupts, cpu));
    }
    // With 5000 interrupts on the busiest CPU and a share of 10 percent, 500 makes another CPU
    // busy and 499 does not. When none served any, busy_from is 0 and the test for 0 below keeps
    // each candidate quiet, so the last is taken.
    const double busy_from = static_cast<double>(most) * device_interrupts_share_percent / percent;
    const auto busy = [&](std::uint32_t cpu) {
        const std::uint64_t count = interrupts_of(interrupts, cpu);
        return count != 0 && static_cast<double>(count) >= busy_from;
    };
    for (auto at = candidates.rbegin(); at != candidates.rend(); ++at) {
        if (!busy(*at)) {
            return *at;
        }
    }
    // Every candidate serves as many: the last.
    return *candidates.rbegin();
}

Result<std::uint32_t> choose_cpu(std::optional<std::uint32_t> requested, const CpuFacts& facts)
{
    // The sets are asked in the order possible, online, allowed, so that the failure gives the
    // most basic reason; a list the system did not tell is passed over.
    if (requested) {
        const std::uint32_t cpu = *requested;
        const std::string name = "CPU " + std::to_string(cpu);
        if (facts.possible && facts.possible->count(cpu) == 0) {
            return {std::nullopt,
                    {"there is no " + name + " on this machine (its CPUs: " + cpu_list_text(*facts.possible) + ")"}};
        }
        if (facts.online && facts.online->count(cpu) == 0) {
            return {std::nullopt, {name + " is offline (online: " + cpu_list_text(*facts.online) + ")"}};
        }
        if (facts.allowed.count(cpu) == 0) {
            return {std::nullopt,
                    {name + " is not among the CPUs this process may use (" + cpu_list_text(facts.allowed) + ")"}};
        }
        return {cpu, {}};
    }
    // Without a list of online CPUs, the allowed ones are taken as they are.
    CpuSet usable;
    for (const std::uint32_t cpu : facts.allowed) {
        if (!facts.online || facts.online->count(cpu) != 0) {
            usable.insert(cpu);
        }
    }
    if (const std::optional<std::uint32_t> cpu = cpu_away_from_interrupts(usable, facts.interrupts)) {
        return {*cpu, {}};
    }
    return {std::nullopt, {"no online CPU is among the CPUs this process may use"}};
}
