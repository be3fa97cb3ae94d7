// Where each usable CPU sits and the order threads take CPUs in, read from
// sysfs trees of machines this one is not: two sockets with SMT and four
// last-level caches each, the same machine fenced by a cpuset, and a
// one-node machine of this one's shape; the --cores choices and the node
// matrix planned on them.
#include <filesystem>
#include <gtest/gtest.h>

#include "common/files.h"
#include "system/topology.h"

namespace {

// A machine as the kernel numbers it: every physical core's first thread
// first (socket by socket, cache domain by cache domain), then every
// core's second thread in the same order, as x86 kernels enumerate them.
struct MachineShape {
    std::uint32_t sockets = 1; // one NUMA node each
    std::uint32_t caches_per_socket = 1; // last-level caches
    std::uint32_t cores_per_cache = 1;
    std::uint32_t threads_per_core = 1;
};

std::uint32_t cores_of(const MachineShape& shape)
{
    return shape.sockets * shape.caches_per_socket * shape.cores_per_cache;
}

void put(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    write_file(path, text + "\n");
}

// The CPUs of the given physical cores, each with all its threads.
std::string threads_of(const MachineShape& shape, std::uint32_t first_core, std::uint32_t cores)
{
    CpuSet cpus;
    for (std::uint32_t thread = 0; thread < shape.threads_per_core; ++thread) {
        for (std::uint32_t core = first_core; core < first_core + cores; ++core) {
            cpus.insert(thread * cores_of(shape) + core);
        }
    }
    return cpu_list_text(cpus);
}

// The files of SYS/devices/system/{cpu,node} that describe the shape.
void write_machine(const std::string& sys, const MachineShape& shape)
{
    const std::string cpu = sys + "/devices/system/cpu";
    const std::string node = sys + "/devices/system/node";
    const std::uint32_t cpus = cores_of(shape) * shape.threads_per_core;
    const std::uint32_t cores_per_socket = shape.caches_per_socket * shape.cores_per_cache;
    put(cpu + "/possible", "0-" + std::to_string(cpus - 1));
    put(cpu + "/online", "0-" + std::to_string(cpus - 1));
    for (std::uint32_t n = 0; n < cpus; ++n) {
        const std::uint32_t core = n % cores_of(shape);
        const std::uint32_t socket = core / cores_per_socket;
        const std::uint32_t cache_first_core = core / shape.cores_per_cache * shape.cores_per_cache;
        const std::string dir = cpu + "/cpu" + std::to_string(n);
        put(dir + "/topology/physical_package_id", std::to_string(socket));
        put(dir + "/topology/core_id", std::to_string(core % cores_per_socket)); // repeats across sockets
        put(dir + "/topology/core_cpus_list", threads_of(shape, core, 1));
        put(dir + "/topology/thread_siblings_list", threads_of(shape, core, 1));
        const struct {
            const char* level;
            const char* type;
            std::string shared;
        } caches[] = {{"1", "Data", threads_of(shape, core, 1)},
                      {"1", "Instruction", threads_of(shape, core, 1)},
                      {"2", "Unified", threads_of(shape, core, 1)},
                      {"3", "Unified", threads_of(shape, cache_first_core, shape.cores_per_cache)}};
        for (std::size_t index = 0; index < std::size(caches); ++index) {
            const std::string cache = dir + "/cache/index" + std::to_string(index);
            put(cache + "/level", caches[index].level);
            put(cache + "/type", caches[index].type);
            put(cache + "/shared_cpu_list", caches[index].shared);
        }
    }
    put(node + "/possible", "0-" + std::to_string(shape.sockets - 1));
    put(node + "/online", "0-" + std::to_string(shape.sockets - 1));
    put(node + "/has_memory", "0-" + std::to_string(shape.sockets - 1));
    for (std::uint32_t socket = 0; socket < shape.sockets; ++socket) {
        put(node + "/node" + std::to_string(socket) + "/cpulist",
            threads_of(shape, socket * cores_per_socket, cores_per_socket));
    }
}

// A process in control group /bench of the unified hierarchy, whose cpuset
// gives `cpus`.
void write_cpuset(const std::string& root, const std::string& cpus)
{
    put(root + "/proc/self/cgroup", "0::/bench");
    put(root + "/proc/self/mountinfo", "29 23 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw");
    put(root + "/sys/fs/cgroup/bench/cpuset.cpus.effective", cpus);
}

SystemRoots roots_in(const std::string& root)
{
    return {root + "/proc", root + "/sys"};
}

CpuSet every_cpu(std::uint32_t count)
{
    CpuSet cpus;
    for (std::uint32_t cpu = 0; cpu < count; ++cpu) {
        cpus.insert(cpu);
    }
    return cpus;
}

// Two sockets (nodes), each with four last-level caches of two cores of
// two threads: 16 physical cores, 32 CPUs, eight cache domains.
constexpr MachineShape two_sockets{2, 4, 2, 2};

struct TopologyTree : ::testing::Test {
    ScratchDirectory scratch;
    Topology topology_of(const MachineShape& shape, const CpuSet& affinity)
    {
        write_machine(scratch.path + "/sys", shape);
        return read_topology(roots_in(scratch.path), affinity);
    }
};

TEST_F(TopologyTree, TwoSocketsGiveEachCoreItsPlace)
{
    const Topology topology = topology_of(two_sockets, every_cpu(32));
    ASSERT_EQ(topology.cpus.size(), 32U);
    // CPU 13: socket 1's fifth core (second cache domain there), first thread.
    // CPU 29: the same core's second thread.
    const CpuPlace& first = topology.cpus[13];
    const CpuPlace& second = topology.cpus[29];
    EXPECT_EQ(first.cpu, 13U);
    EXPECT_EQ(first.package, 1U);
    EXPECT_EQ(first.node, 1U);
    EXPECT_EQ(first.core, 13U);
    EXPECT_EQ(first.cache_domain, 12U);
    EXPECT_EQ(first.sibling, 0U);
    EXPECT_EQ(second.core, 13U);
    EXPECT_EQ(second.cache_domain, 12U);
    EXPECT_EQ(second.sibling, 1U);
    EXPECT_EQ(physical_cores(topology), 16U);
    EXPECT_EQ(topology.memory_nodes, (CpuSet{0, 1}));
}

TEST_F(TopologyTree, TheOrderTakesEveryCoreBeforeAnySiblingAcrossNodesAndCaches)
{
    const Topology topology = topology_of(two_sockets, every_cpu(32));
    // Node 0 and node 1 by turns; within a node its four caches by turns;
    // then every core's second thread in the same way.
    const std::vector<std::uint32_t> expected{0,  8,  2,  10, 4,  12, 6,  14, 1,  9,  3,  11, 5,  13, 7,  15,
                                              16, 24, 18, 26, 20, 28, 22, 30, 17, 25, 19, 27, 21, 29, 23, 31};
    EXPECT_EQ(cpu_order(topology), expected);

    // What the order is for: the first 8 threads hold all eight caches,
    // both nodes equally, and no core twice.
    const std::vector<std::uint32_t> order = cpu_order(topology);
    std::set<std::uint32_t> caches;
    std::set<std::uint32_t> cores;
    std::uint32_t on_node_one = 0;
    for (std::size_t at = 0; at < 8; ++at) {
        const CpuPlace& place = topology.cpus[order[at]];
        caches.insert(place.cache_domain);
        cores.insert(place.core);
        on_node_one += place.node;
    }
    EXPECT_EQ(caches.size(), 8U);
    EXPECT_EQ(cores.size(), 8U);
    EXPECT_EQ(on_node_one, 4U);
}

TEST_F(TopologyTree, ACpusetAndTheAffinityFenceTheCpus)
{
    // The cpuset leaves socket 0's first four cores with their siblings,
    // and CPU 20 without its sibling 4; the affinity mask takes CPU 19 away.
    write_cpuset(scratch.path, "0-3,16-20");
    CpuSet affinity = every_cpu(32);
    affinity.erase(19);
    const Topology topology = topology_of(two_sockets, affinity);
    EXPECT_EQ(topology.cpuset, (CpuSet{0, 1, 2, 3, 16, 17, 18, 19, 20}));
    // CPU 20 is the first usable CPU of its core, so it comes before the
    // siblings of cores already taken.
    EXPECT_EQ(cpu_order(topology), (std::vector<std::uint32_t>{0, 2, 20, 1, 3, 16, 18, 17}));
    EXPECT_EQ(physical_cores(topology), 5U);
    EXPECT_EQ(nodes_of(topology, cpu_order(topology)), (std::vector<std::uint32_t>{0}));
}

TEST_F(TopologyTree, CpusetsOfEitherHierarchyAndNone)
{
    const SystemRoots roots = roots_in(scratch.path);
    EXPECT_EQ(read_cpuset(roots), std::nullopt);

    // v2: a group without the cpuset controller takes its parent's set.
    put(scratch.path + "/proc/self/cgroup", "0::/bench/job");
    put(scratch.path + "/proc/self/mountinfo", "29 23 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw");
    put(scratch.path + "/sys/fs/cgroup/bench/cpuset.cpus.effective", "2-5");
    EXPECT_EQ(read_cpuset(roots), (CpuSet{2, 3, 4, 5}));

    // v1: the cpuset hierarchy's own group, effective_cpus before cpus.
    put(scratch.path + "/proc/self/cgroup", "3:cpuset:/box\n0::/");
    put(scratch.path + "/proc/self/mountinfo",
        "39 36 0:35 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset");
    put(scratch.path + "/sys/fs/cgroup/cpuset/box/cpuset.cpus", "0-7");
    EXPECT_EQ(read_cpuset(roots), (CpuSet{0, 1, 2, 3, 4, 5, 6, 7}));
    put(scratch.path + "/sys/fs/cgroup/cpuset/box/cpuset.effective_cpus", "6-7");
    EXPECT_EQ(read_cpuset(roots), (CpuSet{6, 7}));
}

TEST_F(TopologyTree, OneNodeOfThisMachinesShape)
{
    // Fifteen cores without SMT under one last-level cache, one node.
    const Topology topology = topology_of({1, 1, 15, 1}, every_cpu(15));
    std::vector<std::uint32_t> ascending(15);
    for (std::uint32_t cpu = 0; cpu < 15; ++cpu) {
        ascending[cpu] = cpu;
    }
    EXPECT_EQ(cpu_order(topology), ascending);
    EXPECT_EQ(physical_cores(topology), 15U);
    const std::vector<NodeCell> cells = node_matrix(topology, cpu_order(topology));
    ASSERT_EQ(cells.size(), 1U);
    EXPECT_EQ(cells[0].cpu_node, 0U);
    EXPECT_EQ(cells[0].memory_node, 0U);
    EXPECT_EQ(cells[0].cpus, ascending);
}

TEST_F(TopologyTree, WithoutTopologyFilesEachCpuStandsAlone)
{
    put(scratch.path + "/sys/devices/system/cpu/online", "0-3");
    const Topology topology = read_topology(roots_in(scratch.path), every_cpu(8));
    ASSERT_EQ(topology.cpus.size(), 4U); // the offline CPUs 4-7 are not usable
    for (const CpuPlace& place : topology.cpus) {
        EXPECT_EQ(place.core, place.cpu);
        EXPECT_EQ(place.cache_domain, place.cpu);
        EXPECT_EQ(place.node, 0U);
        EXPECT_EQ(place.sibling, 0U);
    }
    EXPECT_EQ(topology.memory_nodes, CpuSet{0});
}

TEST_F(TopologyTree, TheNodeMatrixPairsEveryCpuNodeWithEveryMemoryNode)
{
    Topology topology = topology_of(two_sockets, every_cpu(32));
    topology.memory_nodes.insert(2); // memory without CPUs, as a memory expander shows
    const std::vector<std::uint32_t> chosen{0, 8, 2, 10};
    const std::vector<NodeCell> cells = node_matrix(topology, chosen);
    ASSERT_EQ(cells.size(), 6U);
    const std::pair<std::uint32_t, std::uint32_t> pairs[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
    for (std::size_t at = 0; at < cells.size(); ++at) {
        EXPECT_EQ(cells[at].cpu_node, pairs[at].first) << at;
        EXPECT_EQ(cells[at].memory_node, pairs[at].second) << at;
        EXPECT_EQ(cells[at].cpus,
                  (cells[at].cpu_node == 0 ? std::vector<std::uint32_t>{0, 2} : std::vector<std::uint32_t>{8, 10}))
            << at;
    }
    // CPUs of one node give one row.
    EXPECT_EQ(node_matrix(topology, {8, 9}).size(), 3U);
}

TEST_F(TopologyTree, CoresChoices)
{
    // Usable: 0-2 and 16-19 (the cpuset), less CPU 3 (the affinity mask),
    // with CPU 31 offline. CPU 19 stands for its core, as its sibling 3 cannot run.
    write_machine(scratch.path + "/sys", two_sockets);
    write_cpuset(scratch.path, "0-3,16-19");
    put(scratch.path + "/sys/devices/system/cpu/online", "0-30");
    CpuSet affinity = every_cpu(32);
    affinity.erase(3);
    const Topology fenced = read_topology(roots_in(scratch.path), affinity);
    const std::vector<std::uint32_t> order{0, 2, 1, 19, 16, 18, 17};
    ASSERT_EQ(cpu_order(fenced), order);

    const struct {
        const char* text;
        std::vector<std::uint32_t> cpus;
    } choices[] = {
        {"1", {0}},
        {"3", {0, 2, 1}},
        {"7", order},
        {"all", order},
        {"16-19", {19, 16, 18, 17}}, // the list's CPUs in the order
        {"2,1", {2, 1}},
        {"1-1", {1}},
    };
    for (const auto& choice : choices) {
        const Result<std::vector<std::uint32_t>> chosen = cores_choice(choice.text, fenced);
        ASSERT_TRUE(chosen.value) << choice.text << ": " << chosen.failure.message;
        EXPECT_EQ(*chosen.value, choice.cpus) << choice.text;
    }

    const std::string usable = "this process may use 7 (0-2,16-19)";
    const struct {
        const char* text;
        std::string message;
    } refusals[] = {
        {"8", "--cores 8: more threads than the CPUs " + usable},
        {"99999999999", "--cores 99999999999: more threads than the CPUs " + usable},
        {"0", "--cores 0: at least one thread is needed"},
        {"0-2,4", "--cores 0-2,4: CPU 4 is outside the control group's cpuset; " + usable},
        {"3,30-31",
         "--cores 3,30-31: CPU 31 is not online; CPU 30 is outside the control group's cpuset; CPU 3 is "
         "outside this process's affinity; "
             + usable},
    };
    for (const auto& refusal : refusals) {
        const Result<std::vector<std::uint32_t>> chosen = cores_choice(refusal.text, fenced);
        EXPECT_FALSE(chosen.value) << refusal.text;
        EXPECT_EQ(chosen.failure.message, refusal.message);
        EXPECT_EQ(chosen.failure.exit_status, usage_error_status) << refusal.text;
    }
    const std::string malformed = ": not a count, all, or a list of CPUs such as 0-3,8 (5-5 for CPU 5 alone)";
    for (const char* text : {"", "x", "3,", "-1", "1-", "0x3", "all,1", " 2", "4-2", "1,,2"}) {
        const Result<std::vector<std::uint32_t>> chosen = cores_choice(text, fenced);
        EXPECT_FALSE(chosen.value) << text;
        EXPECT_EQ(chosen.failure.message, std::string("--cores ") + text + malformed);
        EXPECT_EQ(chosen.failure.exit_status, usage_error_status) << text;
    }
}

TEST(MachineTopology, ThisMachinesOrderHoldsEveryUsableCpuOnce)
{
    const Topology topology = read_topology(SystemRoots{});
    std::vector<std::uint32_t> order = cpu_order(topology);
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.size(), topology.cpus.size());
    std::sort(order.begin(), order.end());
    EXPECT_EQ(std::adjacent_find(order.begin(), order.end()), order.end());
    for (const std::uint32_t cpu : order) {
        EXPECT_TRUE(topology.affinity.contains(cpu)) << cpu;
    }
}

} // namespace
