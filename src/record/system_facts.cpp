// Reading the system's description of itself. Reads files and calls uname
// and sched_getaffinity; it never changes a setting.
#include "record/system_facts.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/utsname.h>

namespace {

std::string first_line(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

std::string cpu_path(const SystemRoots& roots, std::uint32_t cpu, const std::string& rest)
{
    return roots.cpu_dir + "/cpu" + std::to_string(cpu) + "/" + rest;
}

CpuSet allowed_cpus()
{
    CpuSet cpus;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) {
        return cpus;
    }
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &mask)) {
            cpus.insert(static_cast<std::uint32_t>(cpu));
        }
    }
    return cpus;
}

// An empty list tells nothing: better no list than one that refuses all.
std::optional<CpuSet> read_listed(const std::string& path)
{
    std::optional<CpuSet> cpus = read_cpu_list(file_text(path));
    if (cpus && cpus->empty()) {
        cpus.reset();
    }
    return cpus;
}

} // namespace

std::string file_text(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return file ? text.str() : "";
}

CpuFacts read_cpu_facts(const SystemRoots& roots)
{
    CpuFacts facts;
    facts.possible = read_listed(roots.cpu_dir + "/possible");
    facts.online = read_listed(roots.cpu_dir + "/online");
    facts.allowed = allowed_cpus();
    return facts;
}

std::vector<Cache> read_caches(const SystemRoots& roots, std::uint32_t cpu)
{
    std::vector<std::string> index_dirs;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(cpu_path(roots, cpu, "cache"), error)) {
        if (entry.path().filename().string().starts_with("index")) {
            index_dirs.push_back(entry.path().string());
        }
    }
    std::sort(index_dirs.begin(), index_dirs.end());

    std::vector<Cache> caches;
    for (const std::string& dir : index_dirs) {
        Cache cache;
        const std::string level = first_line(file_text(dir + "/level"));
        const std::optional<std::uint64_t> size_kb = cache_size_kb(file_text(dir + "/size"));
        const std::optional<CacheType> type = cache_type_from_sysfs(first_line(file_text(dir + "/type")));
        const auto [end, failure] = std::from_chars(level.data(), level.data() + level.size(), cache.level);
        if (level.empty() || failure != std::errc() || end != level.data() + level.size() || !size_kb || !type) {
            continue;
        }
        cache.type = *type;
        cache.size_kb = *size_kb;
        if (const auto sharing = read_cpu_list(file_text(dir + "/shared_cpu_list"))) {
            cache.shared_by_cpus = static_cast<std::uint32_t>(sharing->size());
        }
        caches.push_back(cache);
    }
    return caches;
}

MachineFacts read_system_facts(const SystemRoots& roots, std::uint32_t cpu)
{
    MachineFacts facts;
    facts.cpu_model = cpu_model_from_cpuinfo(file_text(roots.proc_dir + "/cpuinfo"), cpu);
    facts.cpu = cpu;
    facts.caches = read_caches(roots, cpu);
    facts.memory_mb = memory_mb_from_meminfo(file_text(roots.proc_dir + "/meminfo"));
    utsname names{};
    if (uname(&names) == 0) {
        facts.kernel = names.release;
    }
    facts.transparent_huge_pages = bracketed_choice(file_text(roots.huge_pages_file));
    facts.governor = first_line(file_text(cpu_path(roots, cpu, "cpufreq/scaling_governor")));
    return facts;
}
