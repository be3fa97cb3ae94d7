// Applying the fleet rule to the companions' level figures, the same margin
// as the sweeps' fleet, turned for a latency, where more is worse.
#include "report/model/companion_fleet.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "report/read/text.h"

namespace {

// Holds the members of a fleet against one another on a fixed list of latency, bandwidth and
// scaling columns. Inputs are grouped into members by name, each member is reduced to one figure
// per column, and the members' median and scatter set the column's threshold. A member is slow
// only if both its value and its whole band lie past that threshold on the worse side. Columns and
// every member's figures are filled in step and matched by position, so a column nobody has is
// taken out of both.
struct Wanted {
    Companion program;
    const char* level;
    const char* kind; // empty: the first page mode present
};

// The figures a fleet survey compares, in the table's order.
constexpr Wanted wanted_columns[] = {
    {Companion::latency, "L3", ""},
    {Companion::latency, "memory", ""},
    {Companion::bandwidth, "L3", "read"},
    {Companion::bandwidth, "memory", "read"},
    {Companion::bandwidth, "memory", "write"},
    {Companion::scaling, "memory", "read"},
    {Companion::scaling, "memory", "write"},
};

// The latency's page mode: base pages, the default, or else the first the
// runs have.
std::string latency_kind(const std::vector<CompanionFleetInput>& inputs)
{
    std::string first;
    for (const CompanionFleetInput& input : inputs) {
        if (input.run.program != Companion::latency) {
            continue;
        }
        // A base mode in any latency run wins at once, even if an earlier run offered another;
        // without latency runs the result is empty.
        for (const std::string& kind : input.run.kinds) {
            if (kind == "base") {
                return kind;
            }
            first = first.empty() ? kind : first;
        }
    }
    return first;
}

// Looks only at the input's first series. The result is empty when the input comes from another
// program, has no series or lacks the column's level and kind.
std::optional<CompanionFleetFigure> figure_of(const CompanionFleetInput& input, const CompanionFleetColumn& column)
{
    if (input.run.program != column.program || input.run.series.empty()) {
        return std::nullopt;
    }
    if (column.program == Companion::scaling) {
        // The aggregate on the most cores the run used.
        for (const AllCoreFigure& most : all_core_figures(input.run, input.run.series.front())) {
            // A scaling kind carries its level in its name, so the column's "memory" and "read"
            // are joined to match "memory read".
            if (most.kind == column.level + " " + column.kind) {
                return CompanionFleetFigure{most.figure->median, most.figure->low, most.figure->high, false};
            }
        }
        return std::nullopt;
    }
    for (const CompanionLevel& level : input.run.series.front().levels) {
        if (level.span.name != column.level || level.kind != column.kind) {
            continue;
        }
        // The band starts at the level's own value, not at 0, so that the rows below can only
        // widen it.
        CompanionFleetFigure figure{level.value, level.value, level.value, false};
        // The band of the level's blocks: the lowest low to the highest high.
        for (std::size_t row = 0; row < input.run.rows.size(); ++row) {
            const CompanionRow& key = input.run.rows[row];
            const CompanionFigure& at = input.run.series.front().figures[row];
            // Only block sizes that went into the level's value may widen its band.
            if (key.kind == level.kind && at.present_count != 0
                && std::find(level.blocks_kb.begin(), level.blocks_kb.end(), key.block_kb) != level.blocks_kb.end()) {
                figure.low = std::min(figure.low, at.low);
                figure.high = std::max(figure.high, at.high);
            }
        }
        return figure;
    }
    return std::nullopt;
}

} // namespace

// A latency column does not name its page mode: "L3 latency ns", against "memory read MiB/s" and
// "all-core memory read MiB/s".
std::string companion_column_name(const CompanionFleetColumn& column)
{
    if (column.program == Companion::latency) {
        return concat({column.level, " latency ns"});
    }
    if (column.program == Companion::scaling) {
        return concat({"all-core ", column.level, " ", column.kind, " MiB/s"});
    }
    return concat({column.level, " ", column.kind, " MiB/s"});
}

CompanionFleet build_companion_fleet(const std::vector<CompanionFleetInput>& inputs, double tolerance_percent)
{
    CompanionFleet fleet;
    fleet.tolerance_percent = tolerance_percent;
    std::vector<FleetInput> places;
    places.reserve(inputs.size());
    for (const CompanionFleetInput& input : inputs) {
        places.push_back(input.place);
    }
    const FleetNames named = fleet_names(places);
    fleet.member_kind = named.kind;
    std::map<std::string, std::size_t> member_of_name;
    for (std::size_t index = 0; index < inputs.size(); ++index) {
        // The size before the push is the index the new member will get. A name seen before leads
        // to its existing member, so repeated runs of one machine are gathered there.
        const auto [found, added] = member_of_name.try_emplace(named.names[index], fleet.members.size());
        if (added) {
            fleet.members.push_back({named.names[index], {}, {}});
        }
        fleet.members[found->second].runs.push_back(index);
    }
    // Sorting must wait until the grouping is done, because member_of_name holds positions that it
    // would upset.
    std::sort(fleet.members.begin(), fleet.members.end(),
              [](const CompanionFleetMember& one, const CompanionFleetMember& other) { return one.name < other.name; });
    const std::string page_mode = latency_kind(inputs);
    for (const Wanted& wanted : wanted_columns) {
        CompanionFleetColumn column{wanted.program, wanted.level, *wanted.kind ? wanted.kind : page_mode, 0, 0, 0, 0};
        std::vector<double> values;
        for (CompanionFleetMember& member : fleet.members) {
            std::vector<double> own;
            CompanionFleetFigure figure;
            for (const std::size_t index : member.runs) {
                if (const auto one = figure_of(inputs[index], column)) {
                    // The band covers all the member's runs; the first run sets it, since the
                    // initial zeros are not measurements.
                    figure.low = own.empty() ? one->low : std::min(figure.low, one->low);
                    figure.high = own.empty() ? one->high : std::max(figure.high, one->high);
                    own.push_back(one->value);
                }
            }
            // An empty entry is added even for a member without the column, so that back() below
            // is this column's for every member.
            member.figures.push_back(own.empty() ? std::nullopt : std::optional(figure));
            if (!own.empty()) {
                member.figures.back()->value = median_of(own);
                values.push_back(member.figures.back()->value);
            }
        }
        if (values.empty()) {
            // Takes back the empty entries just added; otherwise every later figure would stand
            // one place off its column.
            for (CompanionFleetMember& member : fleet.members) {
                member.figures.pop_back();
            }
            continue;
        }
        column.member_count = values.size();
        column.median = median_of(values);
        // Overwrites the values with their distances from the median, so the count and the median
        // must be taken first. Values of 100, 98 and 80 have median 98, distances 2, 0 and 18, and
        // a median deviation of 2.
        for (double& value : values) {
            value = std::fabs(value - column.median);
        }
        column.median_absolute_deviation = median_of(values);
        // The tolerance is a floor that keeps a nearly uniform fleet from flagging tiny
        // differences. At 5 percent and a median of 200 the margin is at least 10, which puts the
        // threshold at 210 for a latency and 190 for a bandwidth; a wider scatter moves it further
        // out.
        const double margin = std::max(tolerance_percent / 100 * column.median,
                                       fleet_spread_deviations * deviation_per_mad * column.median_absolute_deviation);
        const bool higher_worse = higher_is_slower(column.program);
        column.threshold = higher_worse ? column.median + margin : column.median - margin;
        for (CompanionFleetMember& member : fleet.members) {
            std::optional<CompanionFleetFigure>& figure = member.figures.back();
            if (figure) {
                // With a latency threshold of 210, a value of 215 whose band starts at 205 is not
                // slow, because part of the band is still inside.
                figure->slow = higher_worse ? figure->value > column.threshold && figure->low > column.threshold
                                            : figure->value < column.threshold && figure->high < column.threshold;
            }
        }
        fleet.columns.push_back(column);
    }
    return fleet;
}
