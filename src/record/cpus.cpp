// The choice of the CPU to pin to, and the refusal that names why a CPU
// cannot be used. Pure; it never asks the system anything.
#include "record/cpus.h"

Result<std::uint32_t> choose_cpu(std::optional<std::uint32_t> requested, const CpuFacts& facts)
{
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
    for (auto at = facts.allowed.rbegin(); at != facts.allowed.rend(); ++at) {
        if (!facts.online || facts.online->count(*at) != 0) {
            return {*at, {}};
        }
    }
    return {std::nullopt, {"no online CPU is among the CPUs this process may use"}};
}
