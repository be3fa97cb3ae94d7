// Reading where each usable CPU sits, the order threads take CPUs in, and
// the CPUs a --cores value names. Reads files; it never changes a setting.
#include "system/topology.h"

#include <algorithm>
#include <map>

#include "support/files.h"
#include "support/text.h"
#include "system/control_groups.h"

namespace {

// More cache directories (index0, index1, ...) than any CPU describes.
constexpr std::uint32_t most_cache_indexes = 16;

// A number of its own in a file, as the topology files hold one.
std::optional<std::uint32_t> number_in(const std::string& path)
{
    const std::optional<std::string> text = read_whole_file(path).value;
    // Only the first line counts, and it must be a number as a whole; a missing file and an
    // unreadable number both give nothing.
    return text ? whole_number_of<std::uint32_t>(trimmed(text->substr(0, text->find('\n')))) : std::nullopt;
}

std::optional<CpuSet> list_in(const std::string& path)
{
    const std::optional<std::string> text = read_whole_file(path).value;
    std::optional<CpuSet> cpus = text ? read_cpu_list(*text) : std::nullopt;
    // An empty list is turned into nothing, so a caller that gets a set may read its first element
    // unchecked, as core_of and cache_domain_of do.
    return cpus && !cpus->empty() ? cpus : std::nullopt;
}

std::string text_in(const std::string& path)
{
    // A missing file gives an empty text, so in cache_domain_of a cache without a type file is not
    // taken for an instruction cache.
    const std::string text = read_whole_file(path).value.value_or("");
    return std::string(trimmed(text.substr(0, text.find('\n'))));
}

// The lowest CPU of the physical core: core_cpus_list on newer kernels,
// thread_siblings_list on older ones, the CPU itself when neither is there.
std::uint32_t core_of(const std::string& cpu_path, std::uint32_t cpu)
{
    // The lowest CPU number names the core because it is unique in the whole machine, whereas the
    // kernel's own core ids can repeat from one package to the next. read_topology relies on that
    // when it counts siblings by core.
    for (const char* name : {"core_cpus_list", "thread_siblings_list"}) {
        if (const std::optional<CpuSet> siblings = list_in(cpu_path + "/topology/" + name)) {
            return *siblings->begin();
        }
    }
    return cpu;
}

// The lowest CPU sharing the cache of the highest level that holds data.
std::uint32_t cache_domain_of(const std::string& cpu_path, std::uint32_t cpu)
{
    std::uint32_t highest_level = 0;
    std::uint32_t domain = cpu;
    // Every index is tried, so a gap in the numbering does not hide a later cache. With no usable
    // cache at all, the CPU is a domain of its own.
    for (std::uint32_t index = 0; index < most_cache_indexes; ++index) {
        const std::string dir = cpu_path + "/cache/index" + std::to_string(index);
        const std::optional<std::uint32_t> level = number_in(dir + "/level");
        const std::optional<CpuSet> shared = list_in(dir + "/shared_cpu_list");
        // Only a strictly higher level replaces the one held, so the first of two caches at one
        // level stays. For CPU 5 with a level 1 data cache shared by 5 and 13 and a level 3 cache
        // shared by 0-7, the domain goes from 5 to 0.
        if (!level || !shared || *level <= highest_level || text_in(dir + "/type") == "Instruction") {
            continue;
        }
        highest_level = *level;
        domain = *shared->begin();
    }
    return domain;
}

// The node of every CPU the node directories list.
std::map<std::uint32_t, std::uint32_t> node_of_cpus(const std::string& node_dir)
{
    std::map<std::uint32_t, std::uint32_t> nodes;
    const CpuSet node_numbers
        = list_in(node_dir + "/online").value_or(list_in(node_dir + "/possible").value_or(CpuSet{}));
    for (const std::uint32_t node : node_numbers) {
        // value_or returns the set by value, and the loop keeps that temporary alive to its end. A
        // reference into the optional would dangle, since the optional is gone once the range is
        // set up.
        for (const std::uint32_t cpu :
             list_in(node_dir + "/node" + std::to_string(node) + "/cpulist").value_or(CpuSet{})) {
            // emplace keeps an entry that is already there, so a CPU listed under two nodes stays
            // with the first.
            nodes.emplace(cpu, node);
        }
    }
    return nodes;
}

std::string node_dir(const SystemRoots& roots)
{
    return roots.sys_dir + "/devices/system/node";
}

CpuSet usable_cpus(const Topology& topology)
{
    CpuSet usable;
    for (const CpuPlace& place : topology.cpus) {
        usable.insert(place.cpu);
    }
    return usable;
}

const CpuPlace* place_of(const Topology& topology, std::uint32_t cpu)
{
    // The binary search needs topology.cpus in ascending CPU order. read_topology gives that by
    // walking the affinity set in order; a topology built another way has to keep it too. The
    // pointer returned points into the topology, so it holds only while that list is unchanged.
    const auto at = std::lower_bound(topology.cpus.begin(), topology.cpus.end(), cpu,
                                     [](const CpuPlace& place, std::uint32_t wanted) { return place.cpu < wanted; });
    return at != topology.cpus.end() && at->cpu == cpu ? &*at : nullptr;
}

std::string cpus_word(const CpuSet& cpus)
{
    return (cpus.size() == 1 ? "CPU " : "CPUs ") + cpu_list_text(cpus);
}

// Why the named CPUs are not usable, one clause for each reason.
std::string unusable_reasons(const CpuSet& unusable, const Topology& topology)
{
    CpuSet offline;
    CpuSet outside_cpuset;
    CpuSet outside_affinity;
    for (const std::uint32_t cpu : unusable) {
        // The first reason that fits wins, so each CPU is named once, and an unknown set is passed
        // over. With CPUs 0-7 online, cpuset 0-3 and affinity 0-1, asking for 2, 5 and 9 blames 9
        // on being offline, 5 on the cpuset and 2 on the affinity.
        if (topology.online && !topology.online->contains(cpu)) {
            offline.insert(cpu);
        } else if (topology.cpuset && !topology.cpuset->contains(cpu)) {
            outside_cpuset.insert(cpu);
        } else {
            outside_affinity.insert(cpu);
        }
    }
    std::string reasons;
    const auto add = [&](const CpuSet& cpus, const std::string& why) {
        if (!cpus.empty()) {
            reasons += (reasons.empty() ? "" : "; ") + cpus_word(cpus) + (cpus.size() == 1 ? " is " : " are ") + why;
        }
    };
    add(offline, "not online");
    add(outside_cpuset, "outside the control group's cpuset");
    add(outside_affinity, "outside this process's affinity");
    return reasons;
}

Failure refusal(std::string_view text, const std::string& why)
{
    // The view need not end in a null character, so its length is passed as the precision, which
    // printf formats take as an int.
    return Failure{format("--cores %.*s: %s", static_cast<int>(text.size()), text.data(), why.c_str()),
                   usage_error_status};
}

} // namespace

std::optional<CpuSet> read_cpuset(const SystemRoots& roots)
{
    const std::optional<std::string> proc_cgroup = read_whole_file(roots.proc_dir + "/self/cgroup").value;
    const std::optional<std::string> mountinfo = read_whole_file(roots.proc_dir + "/self/mountinfo").value;
    // Both texts are needed: one names the process's groups, the other shows where their
    // hierarchies are mounted.
    if (!proc_cgroup || !mountinfo) {
        return std::nullopt;
    }
    // The levels run from the process's own group upwards; in the unified
    // hierarchy a group without the cpuset controller has no file, and its
    // nearest ancestor's effective set holds for it.
    for (const ControlGroupLevel& level : control_group_levels(*proc_cgroup, *mountinfo, "cpuset")) {
        const std::string files = under_roots(roots, level.directory) + "/cpuset.";
        // The names are tried in order of preference. As list_in treats an empty file like a
        // missing one, the search then goes on to the next name and after that to the next level
        // up.
        const std::vector<std::string> names = level.unified ? std::vector<std::string>{"cpus.effective"}
                                                             : std::vector<std::string>{"effective_cpus", "cpus"};
        for (const std::string& name : names) {
            if (std::optional<CpuSet> cpus = list_in(files + name)) {
                return cpus;
            }
        }
    }
    return std::nullopt;
}

Topology read_topology(const SystemRoots& roots, const CpuSet& affinity)
{
    Topology topology;
    const CpuFacts facts = read_cpu_facts(roots);
    topology.online = facts.online;
    topology.cpuset = read_cpuset(roots);
    topology.affinity = affinity;
    const std::map<std::uint32_t, std::uint32_t> nodes = node_of_cpus(node_dir(roots));

    std::map<std::uint32_t, std::uint32_t> siblings_seen; // by core
    for (const std::uint32_t cpu : affinity) {
        // Online CPUs are preferred, then possible ones. When neither is known the affinity set
        // stands in for itself, so this test drops nothing.
        const CpuSet& present = facts.online ? *facts.online : facts.possible ? *facts.possible : affinity;
        if (!present.contains(cpu) || (topology.cpuset && !topology.cpuset->contains(cpu))) {
            continue;
        }
        const std::string cpu_path = cpu_dir(roots) + "/cpu" + std::to_string(cpu);
        CpuPlace place;
        place.cpu = cpu;
        place.package = number_in(cpu_path + "/topology/physical_package_id").value_or(0);
        place.core = core_of(cpu_path, cpu);
        place.cache_domain = cache_domain_of(cpu_path, cpu);
        const auto node = nodes.find(cpu);
        place.node = node == nodes.end() ? 0 : node->second;
        // Siblings are counted among the usable CPUs alone, since unusable ones were skipped
        // above. If a core holds CPUs 0 and 8 and only 8 is usable, 8 gets sibling 0, so cpu_order
        // still takes it in the first round and physical_cores still counts the core.
        place.sibling = siblings_seen[place.core]++;
        topology.cpus.push_back(place);
    }

    topology.memory_nodes = list_in(node_dir(roots) + "/has_memory").value_or(CpuSet{});
    // Without a list of nodes that have memory, the nodes of the usable CPUs are taken, so that
    // node_matrix still has columns.
    if (topology.memory_nodes.empty()) {
        for (const CpuPlace& place : topology.cpus) {
            topology.memory_nodes.insert(place.node);
        }
    }
    return topology;
}

Topology read_topology(const SystemRoots& roots)
{
    return read_topology(roots, read_cpu_facts(roots).allowed);
}

std::vector<std::uint32_t> cpu_order(const Topology& topology)
{
    // Each round below takes one sibling number, so every core gives its first usable CPU before
    // any core gives a second. Within a round, nodes alternate, and so do the cache domains of a
    // node. With node 0 holding domains {0,1} and {2,3}, node 1 holding {4,5,6,7} and one CPU per
    // core, the order is 0, 4, 2, 5, 1, 6, 3, 7.
    std::uint32_t most_siblings = 0;
    for (const CpuPlace& place : topology.cpus) {
        most_siblings = std::max(most_siblings, place.sibling + 1);
    }
    std::vector<std::uint32_t> order;
    for (std::uint32_t sibling = 0; sibling < most_siblings; ++sibling) {
        // This round's CPUs by node, then by cache domain, each list ascending.
        std::map<std::uint32_t, std::map<std::uint32_t, std::vector<std::uint32_t>>> by_node;
        for (const CpuPlace& place : topology.cpus) {
            if (place.sibling == sibling) {
                by_node[place.node][place.cache_domain].push_back(place.cpu);
            }
        }
        // Each node in turn gives one CPU, from its next cache domain in turn;
        // a node or a domain that has given all its CPUs is passed over.
        struct NodeTurn {
            std::vector<std::vector<std::uint32_t>> domains;
            std::size_t next_domain = 0;
            std::size_t taken = 0;
        };
        std::vector<NodeTurn> turns;
        std::size_t left = 0;
        for (auto& [node, domains] : by_node) {
            NodeTurn turn;
            for (auto& [domain, cpus] : domains) {
                std::reverse(cpus.begin(), cpus.end()); // taken from the back
                // The size is added before the list is moved from on the next line.
                left += cpus.size();
                turn.domains.push_back(std::move(cpus));
            }
            turns.push_back(std::move(turn));
        }
        while (left > 0) {
            for (NodeTurn& turn : turns) {
                // At most one full turn over the node's domains is made, so a node with nothing
                // left simply gives no CPU. While `left` is above zero some domain still holds
                // one, so each pass of the outer loop lowers it and the loop ends.
                for (std::size_t tried = 0; tried < turn.domains.size(); ++tried) {
                    std::vector<std::uint32_t>& domain = turn.domains[turn.next_domain];
                    // The turn moves on before the domain is looked at, so both a taken and an
                    // empty domain hand over to the next one.
                    turn.next_domain = (turn.next_domain + 1) % turn.domains.size();
                    if (!domain.empty()) {
                        order.push_back(domain.back());
                        domain.pop_back();
                        --left;
                        break;
                    }
                }
            }
        }
    }
    return order;
}

std::uint32_t physical_cores(const Topology& topology)
{
    return static_cast<std::uint32_t>(std::count_if(topology.cpus.begin(), topology.cpus.end(),
                                                    [](const CpuPlace& place) { return place.sibling == 0; }));
}

Result<std::vector<std::uint32_t>> cores_choice(std::string_view text, const Topology& topology)
{
    const std::vector<std::uint32_t> order = cpu_order(topology);
    const CpuSet usable = usable_cpus(topology);
    const std::string usable_text
        = format("this process may use %zu (%s)", usable.size(), cpu_list_text(usable).c_str());
    if (text == "all") {
        return {order, {}};
    }
    // Digits alone are a count, so "5" means five threads and never CPU 5; that CPU alone is
    // written "5-5".
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos) {
        const std::optional<std::uint32_t> count = whole_number_of<std::uint32_t>(text);
        // An empty optional does not equal 0, so a count that could not be read passes this test
        // and is refused by the next one as too many.
        if (count == 0U) {
            return {std::nullopt, refusal(text, "at least one thread is needed")};
        }
        if (!count || *count > order.size()) {
            return {std::nullopt, refusal(text, "more threads than the CPUs " + usable_text)};
        }
        // A count takes the front of the order, so even a few threads are spread over nodes and
        // cache domains before they share any.
        return {std::vector<std::uint32_t>(order.begin(), order.begin() + *count), {}};
    }
    const std::optional<CpuSet> listed
        = text.find_first_of(",-") == std::string_view::npos ? std::nullopt : read_cpu_list(std::string(text));
    if (!listed || listed->empty()) {
        return {std::nullopt, refusal(text, "not a count, all, or a list of CPUs such as 0-3,8 (5-5 for CPU 5 alone)")};
    }
    CpuSet unusable;
    // set_difference needs both ranges sorted, which the ordered sets give. What remains is the
    // listed CPUs this process may not use, and a single one refuses the whole list.
    std::set_difference(listed->begin(), listed->end(), usable.begin(), usable.end(),
                        std::inserter(unusable, unusable.end()));
    if (!unusable.empty()) {
        return {std::nullopt, refusal(text, unusable_reasons(unusable, topology) + "; " + usable_text)};
    }
    std::vector<std::uint32_t> chosen;
    // The result follows cpu_order, not the order typed: on the machine traced there, "5,0,1"
    // gives 0, 5, 1.
    std::copy_if(order.begin(), order.end(), std::back_inserter(chosen),
                 [&](std::uint32_t cpu) { return listed->contains(cpu); });
    return {chosen, {}};
}

std::vector<std::uint32_t> nodes_of(const Topology& topology, const std::vector<std::uint32_t>& chosen)
{
    // The set drops repeats and sorts the nodes; a chosen CPU the topology does not hold adds
    // none.
    CpuSet nodes;
    for (const std::uint32_t cpu : chosen) {
        if (const CpuPlace* place = place_of(topology, cpu)) {
            nodes.insert(place->node);
        }
    }
    return {nodes.begin(), nodes.end()};
}

std::vector<NodeCell> node_matrix(const Topology& topology, const std::vector<std::uint32_t>& chosen)
{
    std::vector<NodeCell> cells;
    for (const std::uint32_t cpu_node : nodes_of(topology, chosen)) {
        std::vector<std::uint32_t> cpus;
        std::copy_if(chosen.begin(), chosen.end(), std::back_inserter(cpus), [&](std::uint32_t cpu) {
            const CpuPlace* place = place_of(topology, cpu);
            return place != nullptr && place->node == cpu_node;
        });
        // Every node with chosen CPUs is paired with every memory node, including one that has no
        // CPUs. For chosen CPUs 0, 4 and 2, with 4 on node 1 and memory on nodes 0 and 1, there
        // are four cells: two with CPUs 0 and 2, then two with CPU 4.
        for (const std::uint32_t memory_node : topology.memory_nodes) {
            cells.push_back({cpu_node, memory_node, cpus});
        }
    }
    return cells;
}
