// Gathering the system's facts for the machine file. Every file is read and
// every call made by the system module; this only fills the record's facts.
#include "record/system_facts.h"

#include "system/machine.h"

MachineFacts read_system_facts(const SystemRoots& roots, std::uint32_t cpu)
{
    MachineFacts facts;
    facts.cpu_model = read_cpu_model(roots, cpu);
    facts.cpu = cpu;
    for (const CpuCache& cache : read_cpu_caches(roots, cpu)) {
        facts.caches.push_back({cache.level, cache.type, cache.size_kb, cache.shared_by_cpus});
    }
    facts.memory_mb = read_total_memory_megabytes(roots);
    facts.kernel = kernel_release();
    facts.transparent_huge_pages = read_transparent_huge_pages(roots);
    facts.governor = read_governor(roots, cpu);
    return facts;
}
