// Telling groups recorded apart from those recorded together, and pairing
// alternated runs by name. Reads no file; a name is only looked at.
#include "report/model/sittings.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace {

// Converts the machines' dates to seconds to judge whether two groups of runs were recorded apart,
// and matches alternated runs by the parts of their names. date_seconds feeds sitting_of, whose
// results recorded_apart compares; alternate_name feeds alternate_pairs. One unreadable date or
// name voids the result for its whole group rather than being skipped.
// alternate_verdict_deviations stands apart from both paths and only looks up or interpolates a
// threshold.
constexpr std::string_view saved_suffix = ".txt";

} // namespace

std::optional<std::int64_t> date_seconds(const std::string& date)
{
    // YYYY-MM-DDTHH:MM:SSZ
    constexpr std::size_t length = 20;
    // The length is tested first, so the indexed characters exist when they are read.
    if (date.size() != length || date[4] != '-' || date[7] != '-' || date[10] != 'T' || date[13] != ':'
        || date[16] != ':' || date[19] != 'Z') {
        return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t digits) -> std::optional<std::int64_t> {
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(date.data() + at, date.data() + at + digits, value);
        // from_chars stops quietly at the first character that is no digit, so "1x" would read as
        // 1; comparing the end pointer rejects it.
        return error == std::errc() && end == date.data() + at + digits ? std::optional(value) : std::nullopt;
    };
    const auto year = number(0, 4);
    const auto month = number(5, 2);
    const auto day = number(8, 2);
    const auto hour = number(11, 2);
    const auto minute = number(14, 2);
    const auto second = number(17, 2);
    constexpr std::int64_t months = 12;
    constexpr std::int64_t days_in_longest_month = 31;
    constexpr std::int64_t hours = 24;
    constexpr std::int64_t sixty = 60;
    // Second 60 is let through for leap seconds and gives the same value as second 0 of the next
    // minute.
    if (!year || !month || !day || !hour || !minute || !second || *month < 1 || *month > months || *day < 1
        || *day > days_in_longest_month || *hour >= hours || *minute >= sixty || *second > sixty) {
        return std::nullopt;
    }
    // Days from the civil date, counting years from March so that a leap
    // day ends one: 400 Gregorian years repeat every 146097 days; from
    // March, every five months take 153 days (31 30 31 30 31); year 0's
    // March 1st lies 719468 days before 1970.
    constexpr std::int64_t days_per_era = 146097;
    constexpr std::int64_t years_per_era = 400;
    constexpr std::int64_t days_per_year = 365;
    constexpr std::int64_t leap_every_years = 4;
    constexpr std::int64_t no_leap_every_years = 100;
    constexpr std::int64_t months_before_march = 2;
    constexpr std::int64_t days_per_five_months = 153;
    constexpr std::int64_t five_months = 5;
    constexpr std::int64_t days_to_1970 = 719468;
    // January and February count as the end of the year before, so 1970-01-01 is worked out in
    // year 1969.
    const std::int64_t y = *year - (*month <= months_before_march ? 1 : 0);
    const std::int64_t era = y / years_per_era;
    const std::int64_t year_of_era = y - era * years_per_era;
    // March becomes 0, January 10 and February 11.
    const std::int64_t month_from_march = (*month + months - months_before_march - 1) % months;
    // The 2 added here is the rounding term of the five-month rule, not a count of months. April
    // 1st gives (153 + 2) / 5 = 31, the length of March.
    const std::int64_t day_of_year
        = (days_per_five_months * month_from_march + months_before_march) / five_months + *day - 1;
    const std::int64_t day_of_era = year_of_era * days_per_year + year_of_era / leap_every_years
        - year_of_era / no_leap_every_years + day_of_year;
    // For 1970-01-01 the era is 4, the year of era 369 and the day of year 306, so day_of_era is
    // 135080 and the sum 584388 + 135080 - 719468 is 0.
    const std::int64_t days = era * days_per_era + day_of_era - days_to_1970;
    return ((days * hours + *hour) * sixty + *minute) * sixty + *second;
}

std::optional<Sitting> sitting_of(const std::vector<std::optional<MachineFacts>>& machines)
{
    std::vector<std::int64_t> times;
    Sitting sitting;
    for (const std::optional<MachineFacts>& machine : machines) {
        const std::optional<std::int64_t> seconds = machine ? date_seconds(machine->date) : std::nullopt;
        if (!seconds) {
            return std::nullopt;
        }
        // An empty `times` marks the first run, which sets both ends; the push must therefore stay
        // after both tests.
        if (times.empty() || *seconds < sitting.first_seconds) {
            sitting.first_date = machine->date;
            sitting.first_seconds = *seconds;
        }
        if (times.empty() || *seconds > sitting.last_seconds) {
            sitting.last_date = machine->date;
            sitting.last_seconds = *seconds;
        }
        times.push_back(*seconds);
    }
    if (times.empty()) {
        return std::nullopt;
    }
    // The runs may come in any order, and gaps mean something only between neighbours in time.
    std::sort(times.begin(), times.end());
    for (std::size_t at = 1; at < times.size(); ++at) {
        sitting.longest_gap_seconds = std::max(sitting.longest_gap_seconds, times[at] - times[at - 1]);
    }
    return sitting;
}

bool recorded_apart(const Sitting& one, const Sitting& other)
{
    // At most one difference is positive, the one measured from the earlier group's end to the
    // later one's start. When the groups overlap in time neither is, so the pause is not above
    // zero.
    const std::int64_t pause = std::max(other.first_seconds - one.last_seconds, one.first_seconds - other.last_seconds);
    const std::int64_t longest = std::max(one.longest_gap_seconds, other.longest_gap_seconds);
    // A zero gap means that neither group has runs at different times to set a scale, so a fixed
    // limit stands in. Otherwise groups spanning 0 to 100 and 400 to 500 seconds, two runs each,
    // pause for 300, more than 2 * 100, and count as apart.
    return pause > (longest == 0 ? single_runs_apart_seconds : 2 * longest);
}

std::optional<AlternateName> alternate_name(const std::string& input_name)
{
    std::string_view name = input_name;
    if (name.size() <= saved_suffix.size() || name.substr(name.size() - saved_suffix.size()) != saved_suffix) {
        return std::nullopt;
    }
    name.remove_suffix(saved_suffix.size());
    const std::size_t dash = name.rfind('-');
    // The test for dash < 2 keeps both look-backs inside the name. "box-a-3.txt" splits into stem
    // "box", side 'a' and pair 3.
    if (dash == std::string_view::npos || dash < 2 || name[dash - 2] != '-'
        || (name[dash - 1] != 'a' && name[dash - 1] != 'b')) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(dash + 1);
    AlternateName parsed{std::string(name.substr(0, dash - 2)), name[dash - 1], 0};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed.pair);
    // Refusing a leading zero leaves each pair number a single spelling. No minus sign can turn
    // up, since the digits follow the last dash.
    if (digits.empty() || digits.front() == '0' || error != std::errc() || end != digits.data() + digits.size()
        || parsed.stem.empty()) {
        return std::nullopt;
    }
    return parsed;
}

std::vector<std::pair<std::size_t, std::size_t>> alternate_pairs(const std::vector<std::string>& first_names,
                                                                 const std::vector<std::string>& other_names)
{
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    if (first_names.empty() || first_names.size() != other_names.size()) {
        return {};
    }
    const std::optional<AlternateName> front = alternate_name(first_names.front());
    for (std::size_t at = 0; at < first_names.size(); ++at) {
        const std::optional<AlternateName> one = alternate_name(first_names[at]);
        // `front` is parsed from the name at index 0, so if it is empty this returns in the first
        // round, before front is dereferenced. All the first names must share one side.
        if (!one || one->side != front->side) {
            return {};
        }
        const auto partner = std::find_if(other_names.begin(), other_names.end(), [&](const std::string& name) {
            const std::optional<AlternateName> other = alternate_name(name);
            return other && other->stem == one->stem && other->pair == one->pair && other->side != one->side;
        });
        if (partner == other_names.end()) {
            return {};
        }
        const std::size_t other = static_cast<std::size_t>(partner - other_names.begin());
        if (std::any_of(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.second == other; })) {
            return {}; // two runs of one pair number
        }
        // As the lists are equally long and no partner is used twice, a full set of pairs also
        // uses up the second list.
        pairs.emplace_back(at, other);
    }
    return pairs;
}

double alternate_verdict_deviations(std::size_t degrees_of_freedom)
{
    // The 99.5% points of Student's t for 1 .. 30 degrees of freedom, then
    // for 40, 60 and 120; beyond, the normal distribution's 2.576.
    static constexpr double up_to_thirty[]
        = {63.657, 9.925, 5.841, 4.604, 4.032, 3.707, 3.499, 3.355, 3.250, 3.169, 3.106, 3.055, 3.012, 2.977, 2.947,
           2.921,  2.898, 2.878, 2.861, 2.845, 2.831, 2.819, 2.807, 2.797, 2.787, 2.779, 2.771, 2.763, 2.756, 2.750};
    static constexpr std::pair<double, double> beyond[] = {{30, 2.750}, {40, 2.704}, {60, 2.660}, {120, 2.617}};
    constexpr double normal = 2.576;
    // No degrees of freedom gets the table's largest value, the one for 1.
    if (degrees_of_freedom == 0) {
        return up_to_thirty[0];
    }
    if (degrees_of_freedom <= std::size(up_to_thirty)) {
        return up_to_thirty[degrees_of_freedom - 1];
    }
    // Between the table's points the quantile runs nearly straight in 1/df.
    const double inverse = 1.0 / static_cast<double>(degrees_of_freedom);
    // The entry for 30 repeats the first table's last value as the lower anchor for 31 to 39. For
    // 50, the share is (1/40 - 1/50) / (1/40 - 1/60) = 0.6, giving 2.704 - 0.6 * 0.044, about
    // 2.678.
    for (std::size_t at = 1; at < std::size(beyond); ++at) {
        const auto [low_df, low_value] = beyond[at - 1];
        const auto [high_df, high_value] = beyond[at];
        if (static_cast<double>(degrees_of_freedom) <= high_df) {
            const double share = (1 / low_df - inverse) / (1 / low_df - 1 / high_df);
            return low_value + share * (high_value - low_value);
        }
    }
    const auto [last_df, last_value] = beyond[std::size(beyond) - 1];
    // This joins the table without a jump: at 120 the factor is 1 and gives 2.617, at 240 it is
    // 0.5 and gives about 2.597, and it goes on shrinking toward 2.576.
    return normal + (last_value - normal) * inverse * last_df;
}
