// Writing the comparisons as JSON through nlohmann. Every figure is the
// model's own value, unrounded; the tables round the same values for show.
#include "report/view/json_report.h"

#include "report/read/text.h"

namespace {

constexpr const char* report_format = "vantrel report";
constexpr const char* program_name = "vantrel-report";

// Keeps a count of 0 apart from an unknown one: 0 is written as 0, and only an empty optional
// becomes null. Both arms are spelled as JsonObject because the conditional needs one common type.
JsonObject count_or_null(const std::optional<std::uint64_t>& count)
{
    return count ? JsonObject(*count) : JsonObject(nullptr);
}

// "faster", "slower", "within noise", or null for the first series and a
// figure without a ratio.
JsonObject verdict_json(Verdict verdict)
{
    switch (verdict) {
    case Verdict::faster: return "faster";
    case Verdict::slower: return "slower";
    case Verdict::within_noise: return "within noise";
    // Leaves the switch for the null below, which stands for "no verdict" and not for a tie; a tie
    // is "within noise".
    case Verdict::none: break;
    }
    return nullptr;
}

// Starts the object of a level for vantrel's series and the companions' alike; each caller then
// adds its own figures to it. A change of a key here changes both parts of the report.
JsonObject span_json(const LevelSpan& span)
{
    JsonObject object;
    object["level"] = span.name;
    object["size_kb"] = count_or_null(span.size_kb);
    object["shared_by_cpus"] = count_or_null(span.shared_by_cpus);
    object["lowest_block_kb"] = span.lowest_block_kb;
    object["highest_block_kb"] = count_or_null(span.highest_block_kb);
    return object;
}

// The totals against the first series; null for the first itself.
JsonObject against_first_json(std::size_t index, std::size_t faster, std::size_t slower, std::size_t within_noise)
{
    // The callers pass the position in the series list, so the series all others are measured
    // against must stay at index 0.
    if (index == 0) {
        return nullptr;
    }
    JsonObject object;
    object["faster_rows"] = faster;
    object["slower_rows"] = slower;
    object["within_noise_rows"] = within_noise;
    return object;
}

// What the input does not tell is null, while the counts of coarse, Inf and unrepeated lines are
// always numbers. These objects keep the order of comparison.inputs, since each series refers to
// them by index.
JsonObject vantrel_input_json(const ComparedInput& input)
{
    JsonObject object;
    object["name"] = input.name;
    object["label"] = input.label;
    object["gigabytes_per_pass"] = input.gigabytes_per_pass ? JsonObject(*input.gigabytes_per_pass) : nullptr;
    object["interrupted"] = input.interrupted_at.has_value();
    object["disturbed"] = input.disturbed;
    object["machine"] = machine_json(input.machine);
    object["coarse_lines"] = input.coarse.count;
    object["inf_lines"] = input.coarse.inf_count;
    object["unrepeated_lines"] = input.coarse.unrepeated_count;
    object["kernel_megabytes_per_array_needed"]
        = input.kernel_warning ? JsonObject(input.kernel_warning->megabytes_per_array_needed) : nullptr;
    return object;
}

// One series' figure of one row: a single run's line as read, or a
// group's median, with the band, the ratio and the verdict.
JsonObject vantrel_rate_json(const Comparison& comparison, const ComparedSeries& series, std::size_t row)
{
    const SeriesRate& rate = series.rates[row];
    const Summary& summary = rate.summary;
    // Counts Inf and NaN lines as well. A row with such rates alone therefore still passes its
    // rate on, while its minimum and maximum, which need a finite rate, are null.
    const bool present = summary.present_count != 0;
    const bool single = series.series.runs.size() == 1;
    // The first run's line, used below only when it is the series' only run. It is taken before
    // that is tested, so a series must have at least one run, and each input one rate per row.
    const InputRate& line = comparison.inputs[series.series.runs.front()].rates[row];
    JsonObject object;
    object["present"] = summary.present_count;
    object["finite"] = summary.finite_count;
    // A single run gives the rate it was read with, and a group gives its median. For three runs
    // of 100, 110 and 130 that is 110.
    object["rate_mb_per_s"] = present ? json_number(single ? line.rate_mb_per_s : summary.median_mb_per_s) : nullptr;
    object["minimum_mb_per_s"] = summary.finite_count != 0 ? json_number(summary.minimum_mb_per_s) : nullptr;
    object["maximum_mb_per_s"] = summary.finite_count != 0 ? json_number(summary.maximum_mb_per_s) : nullptr;
    object["low_mb_per_s"] = rate.bounds ? json_number(rate.bounds->low_mb_per_s) : nullptr;
    object["high_mb_per_s"] = rate.bounds ? json_number(rate.bounds->high_mb_per_s) : nullptr;
    object["spread_percent"] = json_number(rate.spread_percent);
    // Chosen like the rate above: a single run's own uncertainty, or the figure worked out for the
    // group.
    object["clock_percent"] = json_number(single ? line.uncertainty_percent : rate.clock_percent);
    object["ratio_to_first"] = json_number(rate.ratio_to_first);
    object["verdict"] = verdict_json(rate.verdict);
    object["verdict_disturbed"] = rate.verdict_disturbed;
    return object;
}

// Each level holds its block sizes and one entry per sweep. The sweeps have blocks_kb of their own
// beside the level's, so that a reader can see which blocks a figure rests on.
JsonObject vantrel_levels_json(const ComparedSeries& series)
{
    JsonObject levels = JsonObject::array();
    for (const LevelSummary& level : series.levels) {
        JsonObject object = span_json(level.span);
        object["blocks_kb"] = level.blocks_kb;
        JsonObject sweeps = JsonObject::array();
        for (const SweepAtLevel& sweep : level.sweeps) {
            JsonObject one;
            one["benchmark"] = benchmark_name(sweep.benchmark);
            one["operation"] = operation_name(sweep.operation);
            one["blocks_kb"] = sweep.blocks_kb;
            // A sweep without a rate at this level stays in the list with these four figures null.
            // The CSV leaves such a sweep out, so the two outputs can differ in their number of
            // entries.
            one["rate_mb_per_s"] = sweep.rate ? json_number(sweep.rate->rate_mb_per_s) : nullptr;
            // The same rate in a second unit, converted from the unrounded value so that no
            // rounding is carried over.
            one["gigabytes_per_second"]
                = sweep.rate ? json_number(gigabytes_per_second(sweep.rate->rate_mb_per_s)) : nullptr;
            one["low_mb_per_s"] = sweep.rate ? json_number(sweep.rate->band.low_mb_per_s) : nullptr;
            one["high_mb_per_s"] = sweep.rate ? json_number(sweep.rate->band.high_mb_per_s) : nullptr;
            one["spread_percent"] = json_number(sweep.spread_percent);
            sweeps.push_back(std::move(one));
        }
        object["sweeps"] = std::move(sweeps);
        object["megabytes_per_array_needed"] = count_or_null(level.megabytes_per_array_needed);
        levels.push_back(std::move(object));
    }
    return levels;
}

// Gives each sweep's plateaus, the stretches of blocks with one median rate, and then the steps
// down between rates. Both are empty arrays when the model found none.
JsonObject vantrel_sweeps_json(const ComparedSeries& series)
{
    JsonObject sweeps = JsonObject::array();
    for (const SweepSteps& sweep : series.sweeps) {
        JsonObject object;
        object["benchmark"] = benchmark_name(sweep.benchmark);
        object["operation"] = operation_name(sweep.operation);
        JsonObject plateaus = JsonObject::array();
        for (const Plateau& plateau : sweep.plateaus) {
            plateaus.push_back({{"first_block_kb", plateau.first_block_kb},
                                {"last_block_kb", plateau.last_block_kb},
                                {"median_mb_per_s", json_number(plateau.median_mb_per_s)}});
        }
        object["plateaus"] = std::move(plateaus);
        JsonObject steps = JsonObject::array();
        for (const StepDown& step : sweep.steps) {
            JsonObject one;
            one["after_block_kb"] = step.after_block_kb;
            one["to_block_kb"] = step.to_block_kb;
            one["from_first_block_kb"] = step.plateau_first_block_kb;
            one["from_last_block_kb"] = step.plateau_last_block_kb;
            one["from_mb_per_s"] = json_number(step.plateau_mb_per_s);
            // The only block bound of a step that may be null; the other bounds are plain numbers.
            one["below_first_block_kb"] = count_or_null(step.below_first_block_kb);
            one["below_last_block_kb"] = step.below_last_block_kb;
            one["below_mb_per_s"] = json_number(step.below_mb_per_s);
            one["fall_percent"] = json_number(step.fall_percent);
            // Null when the model ties the step to no cache. cache_ends_there is written in either
            // case, so it should be read together with this name.
            one["cache"] = step.cache ? JsonObject(step.cache->name) : nullptr;
            one["cache_ends_there"] = step.cache_ends_in_span;
            steps.push_back(std::move(one));
        }
        object["steps"] = std::move(steps);
        sweeps.push_back(std::move(object));
    }
    return sweeps;
}

// How groups recorded apart were widened: by the references' measured
// move (each reference's ratio, spread and widening) or the fixed allowance.
JsonObject drift_json(const DriftAllowance& drift)
{
    // The return type has to be written out, because a lambda cannot deduce one from a braced
    // list.
    const auto move_json = [](const ReferenceMove& move) -> JsonObject {
        return {{"ratio", json_number(move.ratio)},
                {"spread", json_number(move.spread)},
                {"widen_percent", json_number(move.widen_percent)}};
    };
    JsonObject object;
    // Decides which fields below are filled: when true, the two moves, memory and l1d; when false,
    // the reason and the fixed allowance. The other pair is null, so a reader can tell which way
    // the groups were widened.
    object["measured"] = drift.measured;
    object["why_fixed"] = drift.measured ? JsonObject(nullptr) : JsonObject(drift.why_fixed);
    object["fixed_widen_percent"] = drift.measured ? JsonObject(nullptr) : json_number(sitting_drift_percent / 2);
    object["memory"] = drift.measured ? move_json(drift.memory) : nullptr;
    object["l1d"] = drift.measured ? move_json(drift.l1d) : nullptr;
    return object;
}

JsonObject vantrel_series_json(const Comparison& comparison, std::size_t index)
{
    const ComparedSeries& series = comparison.series[index];
    JsonObject object;
    object["tag"] = series.tag;
    object["name"] = series.name;
    // Positions in the "inputs" array of the same object, counted from 0. They hold only while
    // vantrel_json writes the inputs in the model's order.
    object["inputs"] = series.series.runs;
    object["disturbed"] = series.disturbed;
    JsonObject against = against_first_json(index, series.faster_rows, series.slower_rows, series.within_noise_rows);
    // The first series must keep its null. Setting a key on a null nlohmann value would turn it
    // into an object, and the first series would then seem to have been compared with itself.
    if (!against.is_null()) {
        against["recorded_apart"] = series.recorded_apart;
        against["alternate_pairs"] = series.alternate_pairs;
        against["pair_deviation_percent"] = json_number(series.pair_deviation_percent);
        // Null when the model gave the series no drift allowance, which is not the same as a fixed
        // one: that is an object with "measured" false.
        against["drift"] = series.drift ? drift_json(*series.drift) : nullptr;
    }
    object["against_first"] = std::move(against);
    JsonObject outliers = JsonObject::array();
    for (const OutlierRun& outlier : series.outliers) {
        outliers.push_back({{"input", outlier.run},
                            {"position", outlier.position + 1},
                            {"below_rows", outlier.below_rows},
                            {"shared_rows", outlier.shared_rows},
                            {"least_below_percent", json_number(outlier.least_below_percent)},
                            {"most_below_percent", json_number(outlier.most_below_percent)}});
    }
    object["outliers"] = std::move(outliers);
    object["levels"] = vantrel_levels_json(series);
    object["sweeps"] = vantrel_sweeps_json(series);
    return object;
}

// Inputs, series and rows refer to each other by position only: a series lists indices of inputs,
// and the figures of a row stand in the order of the series. Sorting or skipping entries in one of
// the loops would break that link.
JsonObject vantrel_json(const Comparison& comparison)
{
    JsonObject object;
    object["repeats"] = comparison.repeats;
    JsonObject inputs = JsonObject::array();
    for (const ComparedInput& input : comparison.inputs) {
        inputs.push_back(vantrel_input_json(input));
    }
    object["inputs"] = std::move(inputs);
    JsonObject series = JsonObject::array();
    for (std::size_t index = 0; index < comparison.series.size(); ++index) {
        series.push_back(vantrel_series_json(comparison, index));
    }
    object["series"] = std::move(series);
    JsonObject rows = JsonObject::array();
    for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
        const RowKey& key = comparison.rows[row];
        JsonObject one;
        one["benchmark"] = benchmark_name(key.benchmark);
        one["operation"] = operation_name(key.operation);
        // A kernel has no block size; null keeps whatever key.block_kb holds for it from being
        // read as one.
        one["block_kb"] = is_sweep(key.benchmark) ? JsonObject(key.block_kb) : nullptr;
        JsonObject figures = JsonObject::array();
        // One figure per series, also where the series lacks the row: vantrel_rate_json then gives
        // an object with "present" 0, not a null entry.
        for (const ComparedSeries& compared : comparison.series) {
            figures.push_back(vantrel_rate_json(comparison, compared, row));
        }
        one["series"] = std::move(figures);
        rows.push_back(std::move(one));
    }
    object["rows"] = std::move(rows);
    return object;
}

// The second figure of a companion's row, by what it is.
const char* per_cycle_name(Companion program)
{
    switch (program) {
    case Companion::latency: return "cycles per load";
    case Companion::bandwidth: return "bytes per cycle";
    case Companion::scaling: return "fairness percent";
    }
    // Reached only by a value outside the three programs, since each case above returns.
    return "";
}

// Turns one series' figure of one row into an object. The caller works out `disturbed`, because it
// depends on two series and the figure knows only its own.
JsonObject companion_figure_json(const CompanionFigure& figure, bool disturbed)
{
    const bool present = figure.present_count != 0;
    // Without a present run the model's plain numbers mean nothing, so the six figures that pass
    // through here become null and cannot be taken for a measured 0.
    const auto value = [present](double number) { return present ? json_number(number) : JsonObject(nullptr); };
    // Only a verdict that claims a difference can be put in doubt by a disturbance. "Within noise"
    // from a disturbed run gives verdict_disturbed false, while "slower" from the same run gives
    // true.
    const bool beyond = figure.verdict == Verdict::faster || figure.verdict == Verdict::slower;
    JsonObject object;
    object["present"] = figure.present_count;
    object["median"] = value(figure.median);
    object["minimum"] = value(figure.minimum);
    object["maximum"] = value(figure.maximum);
    object["per_cycle"] = value(figure.per_cycle);
    object["low"] = value(figure.low);
    object["high"] = value(figure.high);
    object["spread_percent"] = json_number(figure.spread_percent);
    object["clock_percent"] = json_number(figure.clock_percent);
    object["huge_percent"] = json_number(figure.huge_percent);
    object["ratio_to_first"] = json_number(figure.ratio_to_first);
    object["verdict"] = verdict_json(figure.verdict);
    object["verdict_disturbed"] = beyond && disturbed;
    return object;
}

// Begins like a vantrel series, without its outliers, steps and drift. Only scaling runs add the
// two lists at the end.
JsonObject companion_series_json(const CompanionComparison& comparison, std::size_t index)
{
    const CompanionSeries& series = comparison.series[index];
    JsonObject object;
    object["tag"] = series.tag;
    object["name"] = series.name;
    object["inputs"] = series.series.runs;
    object["disturbed"] = series.disturbed;
    // Holds the three row totals only; nothing is added to it here, so it needs no test for null.
    object["against_first"]
        = against_first_json(index, series.faster_rows, series.slower_rows, series.within_noise_rows);
    JsonObject levels = JsonObject::array();
    for (const CompanionLevel& level : series.levels) {
        JsonObject one = span_json(level.span);
        one["kind"] = level.kind;
        one["blocks_kb"] = level.blocks_kb;
        one["value"] = json_number(level.value);
        one["per_cycle"] = json_number(level.per_cycle);
        one["spread_percent"] = json_number(level.spread_percent);
        levels.push_back(std::move(one));
    }
    object["levels"] = std::move(levels);
    // For the other programs the keys all_core and saturations are absent, not null or empty, so a
    // reader should look at "program" before asking for them.
    if (comparison.program == Companion::scaling) {
        JsonObject all_core = JsonObject::array();
        // Each entry's figure is a pointer that is read without a test, so all_core_figures must
        // return only entries that have one.
        for (const AllCoreFigure& most : all_core_figures(comparison, series)) {
            all_core.push_back(
                {{"kind", most.kind}, {"cores", most.cores}, {"median", json_number(most.figure->median)}});
        }
        object["all_core"] = std::move(all_core);
        JsonObject saturations = JsonObject::array();
        // Taken from the first run of the group alone, not combined over its runs as the medians
        // are. With three runs in a group, the second and third add nothing to this list.
        for (const CompanionSaturation& saturation : comparison.runs[series.series.runs.front()].saturations) {
            saturations.push_back({{"kind", saturation.kind},
                                   {"cores", saturation.cores},
                                   {"mb_per_s", json_number(saturation.mebibytes_per_second)},
                                   {"largest_cores", saturation.largest_cores},
                                   {"largest_mb_per_s", json_number(saturation.largest_mebibytes_per_second)}});
        }
        object["saturations"] = std::move(saturations);
    }
    return object;
}

// Names the unit, the worse direction and the meaning of per_cycle once at the top, since the
// figures below are bare numbers. An ns figure is worse when higher and a MiB/s figure when lower.
JsonObject companion_json(const CompanionComparison& comparison)
{
    const Companion program = comparison.program;
    JsonObject object;
    object["program"] = companion_program_name(program);
    object["unit"] = program == Companion::latency ? "ns" : "MiB/s";
    object["worse_when"] = higher_is_slower(program) ? "higher" : "lower";
    object["per_cycle"] = per_cycle_name(program);
    object["repeats"] = comparison.repeats;
    JsonObject inputs = JsonObject::array();
    // Goes by index because labels and machines are separate lists parallel to runs; all three
    // must have the same length and order.
    for (std::size_t index = 0; index < comparison.runs.size(); ++index) {
        JsonObject input;
        input["name"] = comparison.runs[index].name;
        input["label"] = comparison.labels[index];
        // An empty width means the run names none, and is written as null and not as an empty
        // string.
        input["width"]
            = comparison.runs[index].width.empty() ? JsonObject(nullptr) : JsonObject(comparison.runs[index].width);
        input["machine"] = machine_json(comparison.machines[index]);
        inputs.push_back(std::move(input));
    }
    object["inputs"] = std::move(inputs);
    JsonObject series = JsonObject::array();
    for (std::size_t index = 0; index < comparison.series.size(); ++index) {
        series.push_back(companion_series_json(comparison, index));
    }
    object["series"] = std::move(series);
    JsonObject rows = JsonObject::array();
    // Tests for an empty list first, as front() must not be called on one.
    const bool first_disturbed = !comparison.series.empty() && comparison.series.front().disturbed;
    for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
        const CompanionRow& key = comparison.rows[row];
        JsonObject one;
        one["kind"] = key.kind;
        one["block_kb"] = key.block_kb;
        // Only scaling tells its rows apart by the number of cores. In the other programs' rows
        // the key is absent.
        if (program == Companion::scaling) {
            one["cores"] = key.cores;
        }
        JsonObject figures = JsonObject::array();
        for (const CompanionSeries& compared : comparison.series) {
            // A ratio rests on both its series, so a disturbance in either one counts: a quiet
            // second series against a disturbed first still gets true here.
            figures.push_back(companion_figure_json(compared.figures[row], compared.disturbed || first_disturbed));
        }
        one["series"] = std::move(figures);
        rows.push_back(std::move(one));
    }
    object["rows"] = std::move(rows);
    return object;
}

} // namespace

// Opens the comparison and the fleet report alike, so both share one format name and version. A
// reader tells them apart by "view", and finds in tolerance_percent the tolerance the caller
// passed in.
JsonObject report_envelope(const std::string& view, double tolerance_percent)
{
    JsonObject object = json_envelope(report_format, report_json_version, program_name);
    object["view"] = view;
    object["tolerance_percent"] = json_number(tolerance_percent);
    return object;
}

// Null as a whole means that the input has no machine file. An object with null fields means that
// there is one, but that it lacks those lines.
JsonObject machine_json(const std::optional<MachineFacts>& machine)
{
    if (!machine) {
        return nullptr;
    }
    // The model keeps a missing line as an empty string. Null says so more plainly than "" would.
    const auto text_or_null
        = [](const std::string& text) { return text.empty() ? JsonObject(nullptr) : JsonObject(text); };
    JsonObject object;
    object["host"] = text_or_null(machine->host);
    object["cpu_model"] = text_or_null(machine->cpu_model);
    // Tested as an optional, so CPU 0 is written as 0 and not as null.
    object["cpu"] = machine->cpu ? JsonObject(*machine->cpu) : nullptr;
    object["date"] = text_or_null(machine->date);
    object["noise"] = text_or_null(machine->noise);
    // True when disturbed_text has something to say about the machine, so the rule for what counts
    // as disturbed stays in that one place.
    object["disturbed"] = !disturbed_text(*machine).empty();
    return object;
}

// A null `vantrel` gives null, and an empty list of companions gives []. Both keys are always
// there, so a report of companions alone has the same outline as a full one.
JsonObject report_object(const Comparison* vantrel, const std::vector<CompanionComparison>& companions,
                         double tolerance_percent)
{
    JsonObject object = report_envelope("comparison", tolerance_percent);
    object["vantrel"] = vantrel ? vantrel_json(*vantrel) : nullptr;
    JsonObject programs = JsonObject::array();
    for (const CompanionComparison& companion : companions) {
        programs.push_back(companion_json(companion));
    }
    object["companions"] = std::move(programs);
    return object;
}
