// The fleet's grouping, medians and verdicts. Every figure the fleet's
// table, CSV and chart show is computed here once.
#include "report/model/fleet.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "report/model/series.h"
#include "report/read/text.h"

std::string fleet_key_name(const FleetKey& key, bool with_benchmark)
{
    const std::string name = concat({key.level_name, key.operation == Operation::reading ? " read" : " write"});
    return with_benchmark ? concat({benchmark_name(key.benchmark), " ", name}) : name;
}

// Works in two passes: the first gathers the hosts and the CPUs seen under each, and the second
// names the inputs in their own order, so names[i] belongs to inputs[i]. Inputs given equal names
// become one member in build_fleet.
FleetNames fleet_names(const std::vector<FleetInput>& inputs)
{
    std::set<std::string> hosts;
    std::map<std::string, std::set<std::uint32_t>> cpus_of_host;
    for (const FleetInput& input : inputs) {
        if (!input.host.empty()) {
            hosts.insert(input.host);
        }
        // A CPU without a host is filed under the empty host name, so when no input names a host,
        // their CPUs are compared as those of one machine.
        if (input.cpu) {
            cpus_of_host[input.host].insert(*input.cpu);
        }
    }
    if (!hosts.empty()) {
        cpus_of_host.erase(""); // named by their labels below
    }
    const bool by_host = hosts.size() >= 2;
    // Two CPUs count only under the same host. With node1 on cpu 3 and node2 on cpu 5 this stays
    // false, and the hosts alone tell the inputs apart.
    const bool by_cpu = std::any_of(cpus_of_host.begin(), cpus_of_host.end(),
                                    [](const auto& host) { return host.second.size() >= 2; });
    FleetNames named;
    const bool any_cpu = !cpus_of_host.empty();
    // One host with at most one CPU falls to the second case and is "host". The third takes
    // several CPUs of one host, or inputs that name CPUs but no host at all.
    named.kind = by_host && by_cpu               ? "host cpu"
        : by_host || (!by_cpu && !hosts.empty()) ? "host"
        : by_cpu || any_cpu                      ? "cpu"
                                                 : "input";
    named.names.reserve(inputs.size());
    for (const FleetInput& input : inputs) {
        const std::string cpu = input.cpu ? concat({"cpu ", std::to_string(*input.cpu)}) : "";
        // Among runs that name their hosts, one that does not is a machine of
        // its own, whatever its CPU.
        if (input.host.empty() && !hosts.empty()) {
            named.names.push_back(input.label);
            continue;
        }
        std::string name = by_host ? input.host : "";
        // The lookup adds no entry: an input with a CPU was entered in the first pass, and its key
        // can have been erased only for inputs already handled above. A host with a single CPU
        // keeps its bare name even when the kind is "host cpu".
        if (!cpu.empty() && cpus_of_host[input.host].size() >= 2) {
            name += concat({name.empty() ? "" : " ", cpu});
        }
        // Nothing tells these inputs apart: they are runs of one machine.
        if (name.empty()) {
            // An input that names no CPU, beside cpu 3 and cpu 5 of a single host, also ends here
            // and takes the host's name, so it forms a member of its own.
            name = !input.host.empty() ? input.host : !cpu.empty() ? cpu : input.label;
        }
        named.names.push_back(std::move(name));
    }
    return named;
}

namespace {

// Whether `left` comes before `right` when runs of digits are compared as
// the numbers they write ("node9" before "node10", "cpu 9" before "cpu 10")
// and everything else as bytes; names equal so ("n01", "n1") by their bytes.
bool naturally_before(const std::string& left, const std::string& right)
{
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t l = 0;
    std::size_t r = 0;
    while (l < left.size() && r < right.size()) {
        if (!is_digit(left[l]) || !is_digit(right[r])) {
            if (left[l] != right[r]) {
                // Plain char may be signed, which would put bytes above 127 before the ASCII ones.
                return static_cast<unsigned char>(left[l]) < static_cast<unsigned char>(right[r]);
            }
            ++l;
            ++r;
            continue;
        }
        // Two numbers, of any length: without their leading zeros the
        // shorter is the smaller, and of equal lengths the first digit that
        // differs tells.
        while (l < left.size() && left[l] == '0') {
            ++l;
        }
        while (r < right.size() && right[r] == '0') {
            ++r;
        }
        std::size_t l_end = l;
        std::size_t r_end = r;
        while (l_end < left.size() && is_digit(left[l_end])) {
            ++l_end;
        }
        while (r_end < right.size() && is_digit(right[r_end])) {
            ++r_end;
        }
        if (l_end - l != r_end - r) {
            return l_end - l < r_end - r;
        }
        if (const int order = left.compare(l, l_end - l, right, r, r_end - r); order != 0) {
            return order < 0;
        }
        l = l_end;
        r = r_end;
    }
    // The remainders are compared, not the whole lengths, since skipped zeros may make those
    // mislead: "n01" and "n1a" are both three long, but nothing is left of the first and one byte
    // of the second, so "n01" comes first.
    if (left.size() - l != right.size() - r) {
        return left.size() - l < right.size() - r;
    }
    return left < right;
}

// The median of a member's inputs at `key`, in the band of them all.
std::optional<BandedRate> member_rate(const std::vector<FleetInput>& inputs, const std::vector<std::size_t>& indices,
                                      const FleetKey& key)
{
    std::vector<double> rates;
    BandedRate rate;
    for (const std::size_t index : indices) {
        const auto found = inputs[index].rates.find(key);
        if (found == inputs[index].rates.end()) {
            continue;
        }
        const BandedRate& one = found->second;
        // An empty list marks the first rate found, whose bounds are taken as they are; a minimum
        // against the band's initial value could yield a bound no input has. The rate must
        // therefore be appended after both bounds are set.
        rate.band.low_mb_per_s
            = rates.empty() ? one.band.low_mb_per_s : std::min(rate.band.low_mb_per_s, one.band.low_mb_per_s);
        rate.band.high_mb_per_s
            = rates.empty() ? one.band.high_mb_per_s : std::max(rate.band.high_mb_per_s, one.band.high_mb_per_s);
        rates.push_back(one.rate_mb_per_s);
    }
    // Without a rate at this key the member gets no entry, so it neither counts in the level's
    // median nor can be slow there.
    if (rates.empty()) {
        return std::nullopt;
    }
    rate.rate_mb_per_s = median_of(std::move(rates));
    return rate;
}

FleetLevel fleet_level(const FleetKey& key, const std::vector<FleetMember>& members, double tolerance_percent)
{
    FleetLevel level;
    level.key = key;
    std::vector<double> rates;
    for (const FleetMember& member : members) {
        if (const auto found = member.rates.find(key); found != member.rates.end()) {
            rates.push_back(found->second.rate_mb_per_s);
        }
    }
    level.member_count = rates.size();
    level.median_mb_per_s = median_of(rates);
    // The list is reused for the deviations, so it holds no rates from here on.
    for (double& rate : rates) {
        rate = std::fabs(rate - level.median_mb_per_s);
    }
    level.median_absolute_deviation_mb_per_s = median_of(std::move(rates));
    // For rates 80, 99, 100, 100 and 101 the median is 100 and the deviations 20, 1, 0, 0 and 1
    // have the median 1. The spread gives 3 x 1.4826 x 1 = 4.45: a tolerance of 5 % outweighs it
    // and sets the threshold at 95, while one of 2 % leaves it at about 95.55.
    const double margin
        = std::max(tolerance_percent / 100 * level.median_mb_per_s,
                   fleet_spread_deviations * deviation_per_mad * level.median_absolute_deviation_mb_per_s);
    level.threshold_mb_per_s = level.median_mb_per_s - margin;
    return level;
}

} // namespace

Fleet build_fleet(const std::vector<FleetInput>& inputs, double tolerance_percent)
{
    Fleet fleet;
    fleet.tolerance_percent = tolerance_percent;
    const FleetNames named = fleet_names(inputs);
    const std::vector<std::string>& names = named.names;
    fleet.member_kind = named.kind;
    // Holds positions in fleet.members as they are before the sort, so it must not be used after
    // it. The indices in each member's inputs refer to the input list and stay valid.
    std::map<std::string, std::size_t> member_of_name;
    // The set's order, by sweep, level and then reading before writing, becomes the order of
    // fleet.levels and of each member's slow keys.
    std::set<FleetKey> keys;
    for (std::size_t index = 0; index < inputs.size(); ++index) {
        const auto [found, added] = member_of_name.try_emplace(names[index], fleet.members.size());
        if (added) {
            fleet.members.push_back({names[index], {}, {}, {}});
        }
        fleet.members[found->second].inputs.push_back(index);
        for (const auto& [key, rate] : inputs[index].rates) {
            keys.insert(key);
        }
    }
    // A shell's glob gives node10 before node9 and cpu10 before cpu9; a
    // host's name already leads its CPU's ("node17 cpu 5").
    std::stable_sort(fleet.members.begin(), fleet.members.end(), [](const FleetMember& left, const FleetMember& right) {
        return naturally_before(left.name, right.name);
    });
    for (FleetMember& member : fleet.members) {
        for (const FleetKey& key : keys) {
            if (const std::optional<BandedRate> rate = member_rate(inputs, member.inputs, key)) {
                member.rates.emplace(key, *rate);
            }
        }
    }
    std::set<Benchmark> sweeps;
    for (const FleetKey& key : keys) {
        sweeps.insert(key.benchmark);
        // Each key came from some input, and each input belongs to a member, so at least one rate
        // stands behind the medians.
        const FleetLevel level = fleet_level(key, fleet.members, tolerance_percent);
        fleet.levels.push_back(level);
        for (FleetMember& member : fleet.members) {
            const auto found = member.rates.find(key);
            // With a threshold of 95, a member at 80 whose band reaches up to 96 is not slow,
            // while one whose band ends at 90 is.
            if (found != member.rates.end() && found->second.rate_mb_per_s < level.threshold_mb_per_s
                && found->second.band.high_mb_per_s < level.threshold_mb_per_s) {
                member.slow.push_back(key);
            }
        }
    }
    fleet.two_sweeps = sweeps.size() > 1;
    return fleet;
}

// Relies on member.slow being in key order, which puts the two operations of a level next to each
// other. L2 read, L2 write and memory read become "L2 read", then ", write", then "; memory read".
std::string slow_levels_text(const FleetMember& member, bool with_benchmark)
{
    std::string text;
    std::optional<FleetKey> last;
    for (const FleetKey& key : member.slow) {
        const char* operation = key.operation == Operation::reading ? "read" : "write";
        // The benchmark is compared even when it is not printed, so the same level of two sweeps
        // is never merged into one entry.
        if (last && last->benchmark == key.benchmark && last->level == key.level) {
            text += concat({", ", operation});
        } else {
            const std::string level
                = with_benchmark ? concat({benchmark_name(key.benchmark), " ", key.level_name}) : key.level_name;
            text += concat({text.empty() ? "" : "; ", level, " ", operation});
        }
        last = key;
    }
    return text;
}
