// Writing the fleet as a table and as CSV. Every figure comes from the
// fleet as it is; this only lays it out.
#include "report/view/fleet_table.h"

#include <algorithm>

#include "report/read/text.h"
#include "report/view/csv.h"

namespace {

std::string padded_left(const std::string& text, std::size_t width)
{
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string padded_right(const std::string& text, std::size_t width)
{
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string percent_text(double percent)
{
    std::string text = fixed_text(percent, 1);
    return text.ends_with(".0") ? text.substr(0, text.size() - 2) : text;
}

std::string rule_text(const Fleet& fleet)
{
    return concat(
        {"A ", fleet.member_kind, " is slow at a level (marked <) when its rate is below the fleet's median by more ",
         "than\nthe larger of ", percent_text(fleet.tolerance_percent), "% and ", percent_text(fleet_spread_deviations),
         " x ", fixed_text(deviation_per_mad, 4), " x the median absolute deviation (the threshold), and its whole\n",
         "band (clock bounds, the range of its runs) is below the threshold too.\n"});
}

using Cells = std::vector<std::vector<std::string>>;

// A name longer than this is shortened in the table, so that one machine
// file's long host line does not pad every row to its width; the CSV keeps
// it whole.
constexpr std::size_t longest_member_name = 48;
constexpr std::string_view shortened_mark = "...";

std::string member_text(const std::string& name)
{
    std::string shown = display_name(name);
    if (shown.size() <= longest_member_name) {
        return shown;
    }
    // Cut at a character's start: display_name leaves UTF-8 whole.
    std::size_t cut = longest_member_name - shortened_mark.size();
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0U) == 0x80U) {
        --cut;
    }
    return concat({std::string_view(shown).substr(0, cut), shortened_mark});
}

// The header, one row per member, then the fleet's median and threshold.
Cells fleet_cells(const Fleet& fleet)
{
    Cells rows;
    std::vector<std::string> header = {fleet.member_kind, "runs"};
    for (const FleetLevel& level : fleet.levels) {
        header.push_back(fleet_key_name(level.key, fleet.two_sweeps) + " "); // over the rates' marks
    }
    header.push_back("slow at");
    rows.push_back(header);
    for (const FleetMember& member : fleet.members) {
        std::vector<std::string> row = {member_text(member.name), std::to_string(member.inputs.size())};
        for (const FleetLevel& level : fleet.levels) {
            const auto found = member.rates.find(level.key);
            const bool slow = std::find(member.slow.begin(), member.slow.end(), level.key) != member.slow.end();
            row.push_back(found == member.rates.end() ? "-"
                                                      : rate_text(found->second.rate_mb_per_s) + (slow ? "<" : " "));
        }
        row.push_back(slow_levels_text(member, fleet.two_sweeps));
        rows.push_back(row);
    }
    for (const bool median : {true, false}) {
        std::vector<std::string> row = {median ? "median" : "threshold", ""};
        for (const FleetLevel& level : fleet.levels) {
            // A threshold of 0 or less: the fleet is too spread for any to be below it.
            const bool none_below = !median && !(level.threshold_mb_per_s > 0);
            row.push_back(none_below ? "- "
                                     : rate_text(median ? level.median_mb_per_s : level.threshold_mb_per_s) + " ");
        }
        row.push_back("");
        rows.push_back(row);
    }
    return rows;
}

// Names and the slow levels to the left, numbers to the right, each column
// as wide as its widest cell.
std::string aligned_text(const Cells& rows)
{
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            const bool text_column = column == 0 || column + 1 == row.size();
            line += (column == 0 ? "" : "  ")
                + (text_column ? padded_right(row[column], widths[column]) : padded_left(row[column], widths[column]));
        }
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    return text;
}

// A line per slow member, or one that says none is, and why none can be.
std::string slow_members_text(const Fleet& fleet)
{
    std::string text;
    for (const FleetMember& member : fleet.members) {
        if (!member.slow.empty()) {
            text += concat({member_text(member.name), ": slow at ", slow_levels_text(member, fleet.two_sweeps), "\n"});
        }
    }
    if (text.empty()) {
        const bool too_few = std::all_of(fleet.levels.begin(), fleet.levels.end(),
                                         [](const FleetLevel& level) { return level.member_count < 3; });
        text += concat({"No ", fleet.member_kind, " lies clearly below the fleet",
                        too_few ? " (none can: that takes three or more with rates at a level)" : "", ".\n"});
    }
    return text;
}

// One run on a shared machine can dip by a quarter or more for several
// block sizes while its machine file says quiet: a host of one run marked
// slow may be healthy.
std::string single_runs_text(const Fleet& fleet)
{
    const std::size_t single
        = static_cast<std::size_t>(std::count_if(fleet.members.begin(), fleet.members.end(),
                                                 [](const FleetMember& member) { return member.inputs.size() == 1; }));
    if (single == 0) {
        return "";
    }
    const std::string which = single == fleet.members.size()
        ? concat({"Every ", fleet.member_kind, " has a single run"})
        : concat({std::to_string(single), " of ", std::to_string(fleet.members.size()), " ", fleet.member_kind,
                  "s have a single run"});
    return concat({which, ": one run can dip by a quarter or more for several block sizes on a\n",
                   "busy machine, so a ", fleet.member_kind, " of one run marked slow may be healthy; ",
                   "record three runs of each\n(vantrel-record --runs 3).\n"});
}

} // namespace

std::string fleet_table_text(const Fleet& fleet)
{
    const std::size_t count = fleet.members.size();
    std::string text = concat({"Fleet of ", std::to_string(count), " ", fleet.member_kind, count == 1 ? "" : "s",
                               " by the rates of their cache levels\n"});
    text += rule_text(fleet) + "\n";
    text += aligned_text(fleet_cells(fleet)) + "\n";
    text += slow_members_text(fleet);
    text += single_runs_text(fleet);
    if (fleet.levels.empty()) {
        text += "No level rates: the fleet needs block sweeps with their machine files beside them, which name the "
                "caches.\n";
    }
    return text;
}

std::string fleet_csv_text(const Fleet& fleet)
{
    std::string text = std::string(fleet_csv_header) + "\n";
    for (const FleetMember& member : fleet.members) {
        const std::string head = concat({csv_field(member.name), ",", std::to_string(member.inputs.size()), ","});
        for (const FleetLevel& level : fleet.levels) {
            const auto found = member.rates.find(level.key);
            if (found == member.rates.end()) {
                continue;
            }
            const BandedRate& rate = found->second;
            const bool slow = std::find(member.slow.begin(), member.slow.end(), level.key) != member.slow.end();
            text += concat({head, benchmark_name(level.key.benchmark), ",", level.key.level_name, ",",
                            operation_name(level.key.operation), ",", rate_text(rate.rate_mb_per_s), ",",
                            rate_text(rate.band.low_mb_per_s), ",", rate_text(rate.band.high_mb_per_s), ",",
                            rate_text(level.median_mb_per_s), ",", rate_text(level.threshold_mb_per_s), ",",
                            slow ? "yes" : "no", "\n"});
        }
    }
    return text;
}
