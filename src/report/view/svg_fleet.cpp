// Drawing the fleet's strips with presentation attributes only, so that any
// renderer shows it. It places what the fleet holds and never rescales it.
#include "report/view/svg_fleet.h"

#include <algorithm>
#include <cmath>

#include "report/read/text.h"
#include "report/view/svg_draw.h"
#include "report/view/xml_text.h"

namespace {

inline constexpr double chart_width = 900;
inline constexpr double strip_left = 150;
inline constexpr double strip_width = 720;
// Holds the heading and three notes with baselines at 38, 51 and 64. A fourth would fall at 77,
// inside the first strip, so a further note needs a larger value here.
inline constexpr double header_height = 74;
inline constexpr double dot_band_height = 36;
inline constexpr double axis_height = 26; // tick labels under the band, and a gap
inline constexpr double text_left = 10; // the heading, and each strip's title
// Passed to draw_heading as the first note's baseline; the heading's own baseline is set in there.
inline constexpr double heading_baseline = 38;
inline constexpr double note_row_height = 13;
inline constexpr double bottom_margin = 10;
inline constexpr double title_font_size = 12;
inline constexpr double count_font_size = 10;
inline constexpr double count_drop = 13; // the count of members under the title
inline constexpr double tick_label_drop = 12;
inline constexpr double name_gap = 4; // between the names of slow members
inline constexpr double name_drop = 10; // a name's baseline in its row
inline constexpr double leader_gap = 2; // between a name and its leader line
inline constexpr double host_radius = 2.5;
inline constexpr double slow_radius = 3.5;
inline constexpr const char* host_colour = "#0072B2";
inline constexpr const char* slow_colour = "#D55E00";

// Hosts of one rate spread over the band's height, always the same way, so
// that many of one rate are seen as many.
double jitter(std::size_t index)
{
    // 7919 leaves 19 on division by 25, so indexes 0, 1, 2, 3 give -12, 7, 1, -5, and 25 indexes
    // in a row give 25 different offsets. At most 12 either way, a slow dot of radius 3.5 stays
    // within the band's half height of 18.
    return static_cast<double>((index * 7919) % 25) - 12;
}

double strip_x(double rate_mb_per_s, const RateTicks& ticks)
{
    // The clamp matters for the ends of a slow member's band: plan_strip scales the axis by the
    // rates and the median, not by the bands, so a band's high end can pass the top tick.
    return strip_left + std::clamp(rate_mb_per_s / ticks.top_mb_per_s, 0.0, 1.0) * strip_width;
}

// A strip is planned by plan_strip before it is drawn, since its height depends on how the slow
// members' names fall into rows.
struct Strip {
    // Points into the fleet's levels, so the fleet must outlive the strip and its levels must not
    // move meanwhile.
    const FleetLevel* level = nullptr;
    RateTicks ticks;
    // Indexes into fleet.members, in the fleet's order. Position `at` here goes with position `at`
    // in spots, so the two must stay in step.
    std::vector<std::size_t> slow_members;
    std::vector<LabelSpot> spots; // of the slow members' names
    double height = 0;
};

Strip plan_strip(const Fleet& fleet, const FleetLevel& level)
{
    Strip strip;
    strip.level = &level;
    // Starting from the median keeps its line on the axis whatever the members' rates are.
    double highest = level.median_mb_per_s;
    std::vector<MarkLabel> labels;
    for (std::size_t index = 0; index < fleet.members.size(); ++index) {
        const FleetMember& member = fleet.members[index];
        const auto found = member.rates.find(level.key);
        if (found == member.rates.end()) {
            continue;
        }
        highest = std::max(highest, found->second.rate_mb_per_s);
        // Reached only by members with a rate at this level, which is why the later
        // rates.at(level.key) calls for slow members find their entry.
        if (std::find(member.slow.begin(), member.slow.end(), level.key) != member.slow.end()) {
            strip.slow_members.push_back(index);
        }
    }
    strip.ticks = rate_ticks(highest);
    // A second pass is needed: a name's place depends on the ticks, and the ticks on the highest
    // rate of the whole fleet.
    for (const std::size_t index : strip.slow_members) {
        const double x = strip_x(fleet.members[index].rates.at(level.key).rate_mb_per_s, strip.ticks);
        labels.push_back({x, text_width(fleet.members[index].name, mark_font_size)});
    }
    strip.spots = place_mark_labels(labels, strip_left, strip_left + strip_width, name_gap);
    // draw_strip lays out the same three parts, so a change to one has to be made in both. Two
    // rows of names make 2 * 12 + 36 + 26 = 86.
    strip.height = mark_row_height * rows_taken(strip.spots) + dot_band_height + axis_height;
    return strip;
}

// Where a strip's parts lie: its band of dots under the rows of names.
struct StripBand {
    double top = 0;
    double bottom = 0;
    double middle = 0;
};

// The level's name and, under it, how many members have a rate there.
void draw_strip_title(std::string& out, const Fleet& fleet, const FleetLevel& level, const StripBand& band)
{
    append(out, "<text class=\"strip-title\" x=\"%g\" y=\"%.1f\" font-size=\"%g\" font-weight=\"bold\">%s</text>\n",
           text_left, band.middle, title_font_size, xml_text(fleet_key_name(level.key, fleet.two_sweeps)).c_str());
    append(out, "<text x=\"%g\" y=\"%.1f\" font-size=\"%g\" fill=\"#444444\">%zu %s%s</text>\n", text_left,
           band.middle + count_drop, count_font_size, level.member_count, xml_text(fleet.member_kind).c_str(),
           level.member_count == 1 ? "" : "s");
}

// The axis: grid lines and ticks under the band, and its frame.
void draw_strip_axis(std::string& out, const Strip& strip, const StripBand& band)
{
    // Counting ticks by a rounded whole number keeps the last one, which a quotient slightly below
    // its true value would lose. With a top of 2000 and a step of 500 the ticks stand at 150, 330,
    // 510, 690 and 870.
    const auto tick_count = static_cast<int>(std::lround(strip.ticks.top_mb_per_s / strip.ticks.step_mb_per_s));
    for (int index = 0; index <= tick_count; ++index) {
        const double tick = index * strip.ticks.step_mb_per_s;
        const double x = strip_x(tick, strip.ticks);
        append(out, "<line class=\"grid\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#e4e4e4\"/>\n", x,
               band.top, x, band.bottom);
        append(out, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" text-anchor=\"middle\">%s</text>\n", x,
               band.bottom + tick_label_drop, tick_font_size, fixed_text(tick, strip.ticks.decimals).c_str());
    }
    append(out,
           "<rect class=\"frame\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
           "stroke=\"#444444\"/>\n",
           strip_left, band.top, strip_width, dot_band_height);
}

// The fleet's median and the threshold below which a member is slow.
void draw_median_and_threshold(std::string& out, const FleetLevel& level, const Strip& strip, const StripBand& band)
{
    const double median_x = strip_x(level.median_mb_per_s, strip.ticks);
    append(out,
           "<line class=\"median\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#000000\" "
           "stroke-width=\"1.5\"/>\n",
           median_x, band.top, median_x, band.bottom);
    // A tolerance wide enough can take the threshold to zero or below. No rate is under it then,
    // and the clamp in strip_x would draw a misleading line on the axis's left edge.
    if (level.threshold_mb_per_s > 0) {
        const double threshold_x = strip_x(level.threshold_mb_per_s, strip.ticks);
        append(out,
               "<line class=\"threshold\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
               "stroke-dasharray=\"4 3\"/>\n",
               threshold_x, band.top, threshold_x, band.bottom, slow_colour);
    }
}

// A slow member on top of the dots: its band, its dot, and its name in its
// row above, a leader line down to the dot.
void draw_slow_member(std::string& out, const FleetMember& member, const FleetLevel& level, const Strip& strip,
                      std::size_t at, double top, const StripBand& band)
{
    const BandedRate& rate = member.rates.at(level.key);
    const double x = strip_x(rate.rate_mb_per_s, strip.ticks);
    // Jitter takes the member's index in the fleet, not `at`, so that this dot lands exactly on
    // the host dot draw_strip has already drawn for it.
    const double y = band.middle + jitter(strip.slow_members[at]);
    append(out, "<path class=\"band\" d=\"M%.1f %.1fL%.1f %.1f\" stroke=\"%s\" stroke-width=\"1\"/>\n",
           strip_x(rate.band.low_mb_per_s, strip.ticks), y, strip_x(rate.band.high_mb_per_s, strip.ticks), y,
           slow_colour);
    append(out, "<circle class=\"slow\" cx=\"%.1f\" cy=\"%.1f\" r=\"%g\" fill=\"%s\"><title>%s: %s</title></circle>\n",
           x, y, slow_radius, slow_colour, xml_text(display_name(member.name)).c_str(),
           rate_text(rate.rate_mb_per_s).c_str());
    const LabelSpot& spot = strip.spots[at];
    // Row 0 is the topmost, furthest from the dots; a name in row 1 has its baseline at top + 10 +
    // 12 = top + 22. The leader runs from just below that, at the dot's x, to the dot's upper
    // edge.
    const double baseline = top + name_drop + mark_row_height * spot.row;
    append(out,
           "<line class=\"leader\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
           "stroke-width=\"0.5\"/>\n",
           x, baseline + leader_gap, x, y - slow_radius, slow_colour);
    append(out,
           "<text class=\"slow-name\" x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" stroke=\"#ffffff\" stroke-width=\"3\" "
           "paint-order=\"stroke\" fill=\"%s\">%s</text>\n",
           spot.left, baseline, mark_font_size, slow_colour, xml_text(display_name(member.name)).c_str());
}

void draw_strip(std::string& out, const Fleet& fleet, const Strip& strip, double top)
{
    const FleetLevel& level = *strip.level;
    StripBand band;
    // The rows of names come first, so more rows push the band down by 12 each.
    band.top = top + mark_row_height * rows_taken(strip.spots);
    band.bottom = band.top + dot_band_height;
    band.middle = band.top + dot_band_height / 2;
    append(out, "<g class=\"strip\" id=\"%s-%s-%s\">\n", benchmark_name(level.key.benchmark),
           level.key.level_name.c_str(), operation_name(level.key.operation));
    draw_strip_title(out, fleet, level, band);
    // Later elements cover earlier ones, so the grid goes first, then the median and threshold,
    // then the dots.
    draw_strip_axis(out, strip, band);
    draw_median_and_threshold(out, level, strip, band);
    // Every member a dot; the slow ones on top, with their bands and names.
    for (std::size_t index = 0; index < fleet.members.size(); ++index) {
        // A member without a rate at this level gets no dot, but still uses up its index, so the
        // others keep the same offset in each strip.
        const auto found = fleet.members[index].rates.find(level.key);
        if (found != fleet.members[index].rates.end()) {
            // Named on hover: "node7: 23479.43".
            append(out,
                   "<circle class=\"host\" cx=\"%.1f\" cy=\"%.1f\" r=\"%g\" fill=\"%s\" fill-opacity=\"0.5\">"
                   "<title>%s: %s</title></circle>\n",
                   strip_x(found->second.rate_mb_per_s, strip.ticks), band.middle + jitter(index), host_radius,
                   host_colour, xml_text(display_name(fleet.members[index].name)).c_str(),
                   rate_text(found->second.rate_mb_per_s).c_str());
        }
    }
    // A separate loop after the host dots: drawn within the first one, a slow member could be
    // covered by the hosts after it.
    for (std::size_t at = 0; at < strip.slow_members.size(); ++at) {
        draw_slow_member(out, fleet.members[strip.slow_members[at]], level, strip, at, top, band);
    }
    append(out, "</g>\n");
}

} // namespace

std::string svg_fleet_chart(const Fleet& fleet)
{
    std::vector<Strip> strips;
    // The strips are planned before anything is written because the document's head needs the full
    // height. Two strips of 62 and 86 make 74 + 62 + 86 + 10 = 232.
    double height = header_height;
    for (const FleetLevel& level : fleet.levels) {
        strips.push_back(plan_strip(fleet, level));
        height += strips.back().height;
    }
    height += bottom_margin;

    std::string out;
    draw_document_head(out, chart_width, height, "vantrel-report: the fleet's rates by cache level");
    const std::size_t count = fleet.members.size();
    std::string rule;
    // Built with append for its number formats: %g drops trailing zeros, so a tolerance of 5 reads
    // "5%".
    append(rule,
           "Black line: the fleet's median. Dashed: %g%% or %g x %.4f x the median absolute deviation below it, "
           "whichever is more.",
           fleet.tolerance_percent, fleet_spread_deviations, deviation_per_mad);
    const std::vector<std::string> notes{
        "Rates in MiB/s (1 MiB = 1048576 bytes); one dot per " + fleet.member_kind + ", its runs' median.",
        rule,
        "Named: slow, below the dashed line with its whole band (clock bounds, its runs' range).",
    };
    draw_heading(out, text_left,
                 concat({"Fleet of ", std::to_string(count), " ", fleet.member_kind, count == 1 ? "" : "s",
                         ": each level's rates"}),
                 notes, heading_baseline, note_row_height);
    double top = header_height;
    for (const Strip& strip : strips) {
        draw_strip(out, fleet, strip, top);
        // Advances by the planned height, so the strips fill exactly the space counted into the
        // document's height.
        top += strip.height;
    }
    append(out, "</svg>\n");
    return out;
}
