// Writing the fleet as JSON through nlohmann. Every figure and mark is the
// fleet model's own; nothing is judged here.
#include "report/view/json_fleet.h"

#include <algorithm>

#include "report/view/json_report.h"

namespace {

// The runs a member is made of, by label, each said disturbed or not.
JsonObject runs_json(const std::vector<std::size_t>& indices, const std::vector<const FleetInput*>& places)
{
    // Made an array from the start: a default nlohmann value is null, and a member without runs
    // should give [].
    JsonObject runs = JsonObject::array();
    for (const std::size_t index : indices) {
        // The indices are not checked here, so places must be built from the same inputs, in the
        // same order, as the fleet was.
        runs.push_back({{"label", places[index]->label}, {"disturbed", places[index]->disturbed}});
    }
    return runs;
}

// What every member has: its name, its runs and whether one of them was
// disturbed, and whether it rests on a single run (which may dip).
JsonObject member_head(const std::string& name, const std::vector<std::size_t>& indices,
                       const std::vector<const FleetInput*>& places)
{
    JsonObject object;
    object["name"] = name;
    object["runs"] = indices.size();
    object["single_run"] = indices.size() == 1;
    object["inputs"] = runs_json(indices, places);
    // One disturbed run is enough to mark the member; with no runs the answer is false.
    object["disturbed"]
        = std::any_of(indices.begin(), indices.end(), [&](std::size_t index) { return places[index]->disturbed; });
    return object;
}

// A threshold of 0 or less marks no member: the fleet is too spread.
JsonObject threshold_json(double threshold)
{
    // The test is written as "above 0", so a NaN threshold becomes null too.
    return threshold > 0 ? json_number(threshold) : JsonObject(nullptr);
}

// Writes the levels first, then the members, whose figures follow the order of those levels. A
// reader pairs figures[i] with levels[i], so both loops must go through fleet.levels in the same
// way.
JsonObject sweep_fleet_json(const Fleet& fleet, const std::vector<FleetInput>& inputs)
{
    // Pointers to the caller's inputs, not copies; they are used only during this call. The
    // companions keep the same kind of record inside their own inputs, so with pointers both
    // fleets can share member_head.
    std::vector<const FleetInput*> places;
    places.reserve(inputs.size());
    for (const FleetInput& input : inputs) {
        places.push_back(&input);
    }
    JsonObject object;
    object["member_kind"] = fleet.member_kind;
    JsonObject levels = JsonObject::array();
    for (const FleetLevel& level : fleet.levels) {
        JsonObject one;
        // The table passes fleet.two_sweeps here. The constant true keeps a level's name from
        // varying with that flag, and slow_at below must use the same value so that its names
        // match.
        one["name"] = fleet_key_name(level.key, true);
        one["benchmark"] = benchmark_name(level.key.benchmark);
        one["level"] = level.key.level_name;
        one["operation"] = operation_name(level.key.operation);
        one["members"] = level.member_count;
        one["median_mb_per_s"] = json_number(level.median_mb_per_s);
        one["median_absolute_deviation_mb_per_s"] = json_number(level.median_absolute_deviation_mb_per_s);
        one["threshold_mb_per_s"] = threshold_json(level.threshold_mb_per_s);
        levels.push_back(std::move(one));
    }
    object["levels"] = std::move(levels);
    JsonObject members = JsonObject::array();
    for (const FleetMember& member : fleet.members) {
        JsonObject one = member_head(member.name, member.inputs, places);
        JsonObject figures = JsonObject::array();
        JsonObject slow_at = JsonObject::array();
        for (const FleetLevel& level : fleet.levels) {
            const auto found = member.rates.find(level.key);
            if (found == member.rates.end()) {
                // A null holds the place of a level the member has no rate for. With rates at the
                // first and third of three levels the array is figure, null, figure; leaving the
                // entry out would shift the third under the second level.
                figures.push_back(nullptr);
                continue;
            }
            // The mark is looked up in the member's own list and not worked out again from the
            // threshold, so it agrees with the table and the CSV.
            const bool slow = std::find(member.slow.begin(), member.slow.end(), level.key) != member.slow.end();
            figures.push_back({{"rate_mb_per_s", json_number(found->second.rate_mb_per_s)},
                               {"low_mb_per_s", json_number(found->second.band.low_mb_per_s)},
                               {"high_mb_per_s", json_number(found->second.band.high_mb_per_s)},
                               {"slow", slow}});
            if (slow) {
                slow_at.push_back(fleet_key_name(level.key, true));
            }
        }
        one["figures"] = std::move(figures);
        one["slow"] = !member.slow.empty();
        one["slow_at"] = std::move(slow_at);
        members.push_back(std::move(one));
    }
    object["members"] = std::move(members);
    return object;
}

// Has the same shape as the sweeps' object, with columns in place of levels. Here a member's
// figures are a vector parallel to fleet.columns, and each figure carries its own slow mark, so
// nothing is searched for.
JsonObject companion_fleet_json(const CompanionFleet& fleet, const std::vector<CompanionFleetInput>& inputs)
{
    std::vector<const FleetInput*> places;
    places.reserve(inputs.size());
    for (const CompanionFleetInput& input : inputs) {
        places.push_back(&input.place);
    }
    JsonObject object;
    object["member_kind"] = fleet.member_kind;
    JsonObject columns = JsonObject::array();
    for (const CompanionFleetColumn& column : fleet.columns) {
        JsonObject one;
        one["name"] = companion_column_name(column);
        one["program"] = companion_program_name(column.program);
        one["level"] = column.level;
        one["kind"] = column.kind;
        // Only latency is a time; the other companions are rates. Since the unit changes with the
        // column, the keys "median" and "threshold" name none, unlike the sweeps' keys.
        one["unit"] = column.program == Companion::latency ? "ns" : "MiB/s";
        // Tells the reader on which side of the threshold a figure is slow: above it for "higher",
        // below it for "lower".
        one["worse_when"] = higher_is_slower(column.program) ? "higher" : "lower";
        one["members"] = column.member_count;
        one["median"] = json_number(column.median);
        one["median_absolute_deviation"] = json_number(column.median_absolute_deviation);
        one["threshold"] = threshold_json(column.threshold);
        columns.push_back(std::move(one));
    }
    object["columns"] = std::move(columns);
    JsonObject members = JsonObject::array();
    for (const CompanionFleetMember& member : fleet.members) {
        JsonObject one = member_head(member.name, member.runs, places);
        JsonObject figures = JsonObject::array();
        JsonObject slow_at = JsonObject::array();
        for (std::size_t index = 0; index < fleet.columns.size(); ++index) {
            // Needs one entry per column in every member's figures, empty where the member has
            // none.
            const std::optional<CompanionFleetFigure>& figure = member.figures[index];
            if (!figure) {
                // Keeps the later figures under their own columns, as in the sweeps' object.
                figures.push_back(nullptr);
                continue;
            }
            figures.push_back({{"value", json_number(figure->value)},
                               {"low", json_number(figure->low)},
                               {"high", json_number(figure->high)},
                               {"slow", figure->slow}});
            if (figure->slow) {
                slow_at.push_back(companion_column_name(fleet.columns[index]));
            }
        }
        one["figures"] = std::move(figures);
        // Taken from the list just filled, and so it has to come before the list is moved away on
        // the next line.
        one["slow"] = !slow_at.empty();
        one["slow_at"] = std::move(slow_at);
        members.push_back(std::move(one));
    }
    object["members"] = std::move(members);
    return object;
}

} // namespace

JsonObject fleet_object(const Fleet* fleet, const std::vector<FleetInput>& inputs, const CompanionFleet* companions,
                        const std::vector<CompanionFleetInput>& companion_inputs, double tolerance_percent)
{
    JsonObject object = report_envelope("fleet", tolerance_percent);
    // A null pointer means that no run gave this fleet. The key is written all the same, so a
    // reader can test for null and need not test whether the key exists.
    object["fleet"] = fleet ? sweep_fleet_json(*fleet, inputs) : nullptr;
    object["companion_fleet"] = companions ? companion_fleet_json(*companions, companion_inputs) : nullptr;
    return object;
}
