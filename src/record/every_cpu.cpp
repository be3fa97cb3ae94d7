// The CPUs of a survey and their names. It only reads the lists handed in;
// which CPUs exist and may be used is the system module's to find.
#include "record/every_cpu.h"

#include <map>

#include "record/cpus.h"

std::vector<SurveyedCpu> every_cpu_survey(const std::string& name, const CpuFacts& facts)
{
    std::vector<SurveyedCpu> survey;
    for (const std::uint32_t cpu : facts.allowed) {
        if (!facts.online || facts.online->count(cpu) != 0) {
            survey.push_back({cpu, name + "-cpu" + std::to_string(cpu)});
        }
    }
    return survey;
}

std::vector<SurveyedCpu> every_socket_survey(const std::string& name, const std::vector<CpuPlace>& usable,
                                             const InterruptCounts& interrupts)
{
    std::map<std::uint32_t, CpuSet> by_package;
    for (const CpuPlace& place : usable) {
        by_package[place.package].insert(place.cpu);
    }
    std::vector<SurveyedCpu> survey;
    for (const auto& [package, cpus] : by_package) {
        if (const std::optional<std::uint32_t> cpu = cpu_away_from_interrupts(cpus, interrupts)) {
            survey.push_back({*cpu, name + "-socket" + std::to_string(package)});
        }
    }
    return survey;
}

std::string surveyed_cpu_text(const SurveyedCpu& surveyed, std::size_t index, std::size_t count)
{
    return "cpu " + std::to_string(surveyed.cpu) + " (" + std::to_string(index + 1) + " of " + std::to_string(count)
        + ")";
}
