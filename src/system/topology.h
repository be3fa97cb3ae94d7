// Where each CPU this process may use sits: its physical core, its SMT
// siblings, its last-level cache and its NUMA node; the order in which
// threads take CPUs; the choice of CPUs a user names. Only read_topology
// reads files; it never changes a setting, and nothing here pins a thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/failure.h"
#include "system/cpus.h"
#include "system/roots.h"

// One usable CPU. A core and a cache domain are named by their lowest CPU
// (a number the system does not reuse across packages, as it does
// core_id); the package and the node by the kernel's numbers.
struct CpuPlace {
    std::uint32_t cpu = 0;
    std::uint32_t package = 0; // physical_package_id
    std::uint32_t core = 0; // lowest CPU of the physical core
    std::uint32_t cache_domain = 0; // lowest CPU sharing the last-level cache
    std::uint32_t node = 0;
    std::uint32_t sibling = 0; // 0 for the core's first usable CPU, 1 for its next SMT sibling, ...
};

// The machine as this process may use it.
struct Topology {
    std::vector<CpuPlace> cpus; // every usable CPU, ascending
    std::optional<CpuSet> online; // the kernel's online CPUs, when it says
    std::optional<CpuSet> cpuset; // the control group's cpuset, when there is one
    CpuSet affinity; // the process's affinity mask
    CpuSet memory_nodes; // nodes that hold memory (some hold no CPU)
};

// The control group's cpuset: the effective CPUs of the process's nearest
// group that gives them, in the unified hierarchy or the v1 cpuset one.
std::optional<CpuSet> read_cpuset(const SystemRoots& roots);

// The topology under `roots`, for a process whose affinity mask is
// `affinity`: usable CPUs are online, within the cpuset and the mask. A
// fact the system does not give takes the plain value: each CPU its own
// core and cache domain, package 0, node 0.
Topology read_topology(const SystemRoots& roots, const CpuSet& affinity);

// The topology of this machine for this process (its own affinity mask).
Topology read_topology(const SystemRoots& roots);

// Every usable CPU in the order threads take them: the first CPU of every
// physical core before any SMT sibling; within each such round the CPUs
// taken from the NUMA nodes in turn, and within a node from its
// last-level-cache domains in turn, so that N threads spread as widely as
// N CPUs can.
std::vector<std::uint32_t> cpu_order(const Topology& topology);

// The number of physical cores with a usable CPU.
std::uint32_t physical_cores(const Topology& topology);

// The CPUs a --cores value names, in the order threads take them: a count
// N (the first N of cpu_order), "all" (every usable CPU), or a list in the
// kernel's form with at least one comma or dash ("0-3,8"; "5-5" for CPU 5
// alone). Refused with exit status 2: a malformed value, a count of zero
// or more than the usable CPUs, a CPU that is not usable (the message
// says why).
Result<std::vector<std::uint32_t>> cores_choice(std::string_view text, const Topology& topology);

// One cell of the node matrix: the threads on the CPUs of node cpu_node
// read and write memory placed on node memory_node.
struct NodeCell {
    std::uint32_t cpu_node = 0;
    std::uint32_t memory_node = 0;
    std::vector<std::uint32_t> cpus; // in the order of `chosen`
};

// The node matrix for the chosen CPUs: for every node that holds some of
// them, one cell for every node with memory, rows by CPU node, ascending.
// A machine of one node gives one cell.
std::vector<NodeCell> node_matrix(const Topology& topology, const std::vector<std::uint32_t>& chosen);

// The nodes of the chosen CPUs, ascending, each once.
std::vector<std::uint32_t> nodes_of(const Topology& topology, const std::vector<std::uint32_t>& chosen);
