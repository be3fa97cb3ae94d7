// Drawing the companions' fleet strips. It places the fleet's figures as they
// are on a linear axis from 0; the marked hosts are those the fleet marked.
#include "report/view/svg_companion_fleet.h"

#include <algorithm>
#include <cmath>

#include "report/read/text.h"
#include "report/view/svg_axes.h"
#include "report/view/svg_draw.h"
#include "report/view/xml_text.h"

namespace {

constexpr double chart_width = 900;
constexpr double strip_left = 150;
// The axis ends at 150 + 720 = 870, which leaves 30 pixels for the right half of the last tick
// label.
constexpr double strip_width = 720;
constexpr double strip_height = 78; // the dots' band, the axis and the marked names
constexpr double band_height = 30;
constexpr double heading_height = 40;
constexpr double text_left = 10;
constexpr double dot_radius = 2.5;
constexpr double marked_radius = 3.5;
constexpr const char* dot_colour = "#0072B2";
constexpr const char* marked_colour = "#D55E00";

// Many hosts of one figure spread over the band's height, the same way
// every time.
double jitter(std::size_t index)
{
    // 7919 leaves 2 on division by 21, so indexes 0, 1, 2 give -10, -8, -6, and 21 indexes in a
    // row give 21 different offsets. With at most 10 either way, a marked dot of radius 3.5 stays
    // inside the band's half height of 15.
    return static_cast<double>((index * 7919) % 21) - 10;
}

// The chart's size as its <svg> element gives it.
std::pair<double, double> chart_size(const std::string& chart)
{
    const auto number_after = [&](std::string_view key) {
        // The key's leading space stops it from matching inside a name such as stroke-width. The
        // first match counts, so the svg element has to come before other sized elements. An empty
        // chart gives 0 by 0.
        const std::size_t at = chart.find(key);
        return at == std::string::npos ? 0.0 : std::strtod(chart.c_str() + at + key.size(), nullptr);
    };
    return {number_after(" width=\""), number_after(" height=\"")};
}

void draw_strip(std::string& out, const CompanionFleet& fleet, std::size_t column_index, double top)
{
    const CompanionFleetColumn& column = fleet.columns[column_index];
    // The scale has to reach the threshold too: it can lie above the median and the figures, and
    // x_of would then pin its line to the right edge.
    double highest = std::max(column.median, column.threshold);
    for (const CompanionFleetMember& member : fleet.members) {
        if (const auto& figure = member.figures[column_index]) {
            highest = std::max(highest, figure->value);
        }
    }
    const RateTicks ticks = rate_ticks(highest);
    // With a top tick of 100, a value of 25 lands at 150 + 0.25 * 720 = 330.
    const auto x_of
        = [&](double value) { return strip_left + std::clamp(value / ticks.top_mb_per_s, 0.0, 1.0) * strip_width; };
    const double middle = top + band_height / 2;
    append(out, "<g class=\"companion-strip\">\n<text x=\"%.0f\" y=\"%.1f\" font-size=\"12\">%s</text>\n", text_left,
           middle + 4, xml_text(companion_column_name(column)).c_str());
    append(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#333333\"/>\n", strip_left,
           top + band_height, strip_left + strip_width, top + band_height);
    // Ticks counted by their number, so that no rounding of a sum can add
    // or lose one.
    const auto tick_count = static_cast<int>(std::lround(ticks.top_mb_per_s / ticks.step_mb_per_s));
    for (int tick = 0; tick <= tick_count; ++tick) {
        const double value = ticks.step_mb_per_s * tick;
        append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"9\" text-anchor=\"middle\">%s</text>\n", x_of(value),
               top + band_height + 12, fixed_text(value, ticks.decimals).c_str());
    }
    append(out, "<line class=\"median\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#000000\"/>\n",
           x_of(column.median), top, x_of(column.median), top + band_height);
    append(out,
           "<line class=\"threshold\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#000000\" "
           "stroke-dasharray=\"4 3\"/>\n",
           x_of(column.threshold), top, x_of(column.threshold), top + band_height);
    std::string names;
    for (std::size_t index = 0; index < fleet.members.size(); ++index) {
        const CompanionFleetMember& member = fleet.members[index];
        // A member must have an entry for this column; an unset one means no figure and no dot.
        // Jitter takes the member's place in the fleet, so a host keeps its height in the band
        // from strip to strip.
        const auto& figure = member.figures[column_index];
        if (!figure) {
            continue;
        }
        const double x = x_of(figure->value);
        append(out, "<circle class=\"%s\" cx=\"%.1f\" cy=\"%.1f\" r=\"%g\" fill=\"%s\"><title>%s</title></circle>\n",
               figure->slow ? "slow" : "host", x, middle + jitter(index), figure->slow ? marked_radius : dot_radius,
               figure->slow ? marked_colour : dot_colour, xml_text(display_name(member.name)).c_str());
        if (figure->slow) {
            names += (names.empty() ? "" : ", ") + display_name(member.name);
        }
    }
    if (!names.empty()) {
        // The names were joined unescaped, so the list is escaped once, here.
        append(out, "<text class=\"slow-names\" x=\"%.0f\" y=\"%.1f\" font-size=\"10\" fill=\"%s\">slow: %s</text>\n",
               strip_left, top + band_height + 26, marked_colour, xml_text(names).c_str());
    }
    append(out, "</g>\n");
}

} // namespace

std::string svg_companion_fleet_chart(const std::string& chart, const CompanionFleet& fleet)
{
    if (fleet.columns.empty()) {
        return chart;
    }
    // An empty chart measures 0 by 0, so the width falls back to 900 and the strips start at the
    // top. A chart 500 high with two columns makes 500 + 40 + 2 * 78 = 696.
    const auto [width, height] = chart_size(chart);
    const double strips_height = heading_height + strip_height * static_cast<double>(fleet.columns.size());
    std::string out;
    draw_document_head(out, std::max(width, chart_width), height + strips_height,
                       "vantrel-report: the fleet's rates, latency and bandwidth");
    if (!chart.empty()) {
        // XML allows a declaration only at the start of a document, so the copy begins at the
        // chart's svg element. Offset 4 passes the tag's name and keeps its attributes; searching
        // from the back finds the outer closing tag. A non-empty chart must hold both tags.
        const std::size_t element = chart.find("<svg ");
        const std::size_t end = chart.rfind("</svg>");
        out += "<svg x=\"0\" y=\"0\"" + chart.substr(element + 4, end - element - 4) + "</svg>\n";
    }
    append(out, "<g transform=\"translate(0 %.0f)\">\n", height);
    append(out,
           "<text x=\"%.0f\" y=\"24\" font-size=\"13\" font-weight=\"bold\">Latency (higher is slower) and "
           "bandwidth (lower is slower) by %s: median black, threshold dashed, slow in orange</text>\n",
           text_left, xml_text(fleet.member_kind).c_str());
    for (std::size_t index = 0; index < fleet.columns.size(); ++index) {
        draw_strip(out, fleet, index, heading_height + strip_height * static_cast<double>(index));
    }
    // Closes the group and the outer svg element, which draw_document_head leaves open.
    append(out, "</g>\n</svg>\n");
    return out;
}
