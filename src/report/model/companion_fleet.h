// The fleet by the companions' figures: each host's L3 and memory latency
// and its wide L3 and memory bandwidth, the fleet's median of each and the
// hosts clearly worse than it. Pure: figures in, verdicts out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "report/model/companion_comparison.h"
#include "report/model/fleet.h"

// One figure the fleet compares: a program's kind at one level, "L3
// latency (base pages)" or "memory read".
struct CompanionFleetColumn {
    Companion program = Companion::latency;
    std::string level; // "L3", "memory"
    std::string kind; // the page mode or the operation
    std::size_t member_count = 0; // members with the figure
    double median = 0;
    double median_absolute_deviation = 0;
    // The fleet rule turned the way the figure counts: for a bandwidth the
    // median less the margin, for a latency the median plus it.
    double threshold = 0;
};

// "L3 latency ns", "memory read MiB/s".
std::string companion_column_name(const CompanionFleetColumn& column);

// A member's figure at a column: the median of its runs, in the band of
// them all.
struct CompanionFleetFigure {
    double value = 0;
    double low = 0;
    double high = 0;
    bool slow = false;
};

struct CompanionFleetMember {
    std::string name;
    std::vector<std::size_t> runs; // indices into the runs given
    std::vector<std::optional<CompanionFleetFigure>> figures; // one per column
};

struct CompanionFleet {
    std::string member_kind; // as FleetNames gives it
    std::vector<CompanionFleetColumn> columns;
    std::vector<CompanionFleetMember> members; // by name
    double tolerance_percent = 0;
};

// One run of a companion as the fleet sees it: its machine file's host and
// CPU and the run alone compared, so that its levels are its own.
struct CompanionFleetInput {
    FleetInput place; // label, host and CPU; its rates unused
    CompanionComparison run;
};

// The fleet of latency and bandwidth runs together, grouped as fleet_names
// groups them: each host's L3 and memory latency of base pages (or the
// first page mode its runs have), its wide L3 read and memory read and
// write, and its all-core memory read and write (on the most cores run). A member is slow at a column when it lies
// beyond the threshold with its whole band, as the sweeps' fleet rule says.
CompanionFleet build_companion_fleet(const std::vector<CompanionFleetInput>& inputs, double tolerance_percent);
