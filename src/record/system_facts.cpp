// Gathering the system's facts for the machine file. Every file is read and
// every call made by the system module; this only fills the record's facts.
#include "record/system_facts.h"

#include "record/machine.h"
#include "system/machine.h"
#include "system/origin.h"
#include "system/pages.h"

MachineFacts read_system_facts(const SystemRoots& roots, std::uint32_t cpu, const char* const* environment)
{
    MachineFacts facts;
    facts.host = host_name();
    facts.cpu_model = read_cpu_model(roots, cpu);
    facts.cpu = cpu;
    for (const CpuCache& cache : read_cpu_caches(roots, cpu)) {
        if (const std::optional<CacheType> type = cache_type_from_sysfs(cache.type)) {
            const std::optional<std::uint32_t> shared_by_cpus
                = cache.shared_by_cpus == 0 ? std::nullopt : std::optional(cache.shared_by_cpus);
            facts.caches.push_back({cache.level, *type, cache.size_kb, shared_by_cpus});
        }
    }
    facts.memory_mb = read_total_memory_megabytes(roots);
    facts.line_bytes = read_line_bytes(roots, cpu);
    facts.page_bytes = base_page_bytes();
    facts.kernel = kernel_release();
    facts.transparent_huge_pages = read_transparent_huge_pages(roots);
    facts.governor = read_governor(roots, cpu);
    const SlurmNames slurm = read_slurm_names(environment);
    facts.slurm_job_id = slurm.job_id;
    facts.slurm_job_name = slurm.job_name;
    facts.slurm_node_name = slurm.node_name;
    return facts;
}
