// Laying out the companions' fleet. Every figure comes from the fleet as it
// is; this only lays it out and marks the hosts it found worse.
#include "report/view/companion_fleet_table.h"

#include "report/read/text.h"
#include "report/view/csv.h"
#include "report/view/table.h"

namespace {

// Gives a latency three decimals and everything else one. The table cells, the median and
// threshold rows and the CSV fields all come through here, so one figure reads the same in each of
// them.
std::string figure_text(const CompanionFleetColumn& column, double value)
{
    return fixed_text(value, column.program == Companion::latency ? 3 : 1);
}

// "10", "2.5": a percentage without a needless decimal.
std::string percent_text(double percent)
{
    // Rounding comes before the test of the suffix, so 9.96 becomes "10.0" and then "10", while
    // 2.5 stays "2.5".
    std::string text = fixed_text(percent, 1);
    return text.ends_with(".0") ? text.substr(0, text.size() - 2) : text;
}

} // namespace

std::string companion_fleet_text(const CompanionFleet& fleet)
{
    // Without this return the rule would be followed by a table of names and run counts alone, and
    // by a line saying that none is slow although nothing was compared.
    if (fleet.columns.empty()) {
        return fleet.members.empty() ? ""
                                     : "The latency and bandwidth runs reach neither L3 nor memory by their machine "
                                       "files:\nthe fleet has none of their figures to compare.\n";
    }
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> header{fleet.member_kind, "runs"};
    for (const CompanionFleetColumn& column : fleet.columns) {
        // The trailing space matches the one-character mark that closes each figure cell, "<" or a
        // blank.
        header.push_back(companion_column_name(column) + " ");
    }
    rows.push_back(header);
    std::string marked;
    for (const CompanionFleetMember& member : fleet.members) {
        std::vector<std::string> row{display_name(member.name), std::to_string(member.runs.size())};
        std::string worse;
        for (std::size_t index = 0; index < fleet.columns.size(); ++index) {
            // Read by the column's index, so each member needs one entry per column in the order
            // of fleet.columns; a figure it lacks is an empty optional, not a shorter vector.
            const std::optional<CompanionFleetFigure>& figure = member.figures[index];
            const bool slow = figure && figure->slow;
            // A latency of 95.2 reads "95.200<" when slow and "95.200 " when not. A missing figure
            // is a bare "-" and never counts as slow.
            row.push_back(figure ? figure_text(fleet.columns[index], figure->value) + (slow ? "<" : " ") : "-");
            if (slow) {
                worse += (worse.empty() ? "" : ", ") + companion_column_name(fleet.columns[index]);
            }
        }
        rows.push_back(row);
        if (!worse.empty()) {
            marked += concat({display_name(member.name), ": slow at ", worse, "\n"});
        }
    }
    // The empty second cell fills the "runs" column, so that the medians and thresholds stay under
    // their own headings.
    for (const bool median : {true, false}) {
        std::vector<std::string> row{median ? "fleet median" : "threshold", ""};
        for (const CompanionFleetColumn& column : fleet.columns) {
            row.push_back(figure_text(column, median ? column.median : column.threshold) + " ");
        }
        rows.push_back(row);
    }
    // This wording only describes the rule; the verdict is read from `slow`. If the rule changes
    // where that is set, this text has to change with it.
    constexpr std::string_view which_way = " is slow (marked <) when its latency is above the fleet's\n"
                                           "median, or its bandwidth below it, by more than the larger of ";
    constexpr std::string_view band = " x\nthe median absolute deviation (the threshold), with its whole band (its "
                                      "rounds, clock\nand runs) beyond the threshold too. A latency is in ns of "
                                      "one load, base pages; a\nbandwidth in MiB/s of one core's widest accesses.\n";
    std::string text
        = concat({"Latency and wide bandwidth: a ", fleet.member_kind, which_way, percent_text(fleet.tolerance_percent),
                  "% and ", percent_text(fleet_spread_deviations), " x ", fixed_text(deviation_per_mad, 4), band});
    text += aligned_text(rows, 1);
    return text
        + (marked.empty() ? concat({"No ", fleet.member_kind, " is slow by latency or wide bandwidth.\n"}) : marked);
}

// Writes no header, so the order of the fields below has to agree with the header the records are
// put under.
std::string companion_fleet_csv_rows(const CompanionFleet& fleet)
{
    std::string text;
    for (const CompanionFleetMember& member : fleet.members) {
        for (std::size_t index = 0; index < fleet.columns.size(); ++index) {
            const CompanionFleetColumn& column = fleet.columns[index];
            const std::optional<CompanionFleetFigure>& figure = member.figures[index];
            if (!figure) {
                // Where the table shows "-", the CSV has no record at all, so the number of
                // records can be less than members times columns.
                continue;
            }
            // Only the member's name goes through csv_field; level and kind are written as they
            // are and must hold no comma, quote or line end. Median and threshold belong to the
            // column and repeat in each of its records.
            text += concat({csv_field(member.name),
                            ",",
                            std::to_string(member.runs.size()),
                            ",",
                            companion_program_name(column.program),
                            ",",
                            column.level,
                            ",",
                            column.kind,
                            ",",
                            figure_text(column, figure->value),
                            ",",
                            figure_text(column, figure->low),
                            ",",
                            figure_text(column, figure->high),
                            ",",
                            figure_text(column, column.median),
                            ",",
                            figure_text(column, column.threshold),
                            ",",
                            figure->slow ? "yes" : "no",
                            ",",
                            column.program == Companion::latency ? "ns" : "MiB/s",
                            "\n"});
        }
    }
    return text;
}
