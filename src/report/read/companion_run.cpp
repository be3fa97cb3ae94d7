// Reading the companions' outputs through their owners in format/. It keeps
// every complete result line and adds no figure the line does not give.
#include "report/read/companion_run.h"

#include <algorithm>

#include "format/bandwidth_lines.h"
#include "format/cores_lines.h"
#include "format/latency_lines.h"
#include "report/read/measurement.h"
#include "report/read/text.h"
#include "support/text.h"

namespace {

// A saved output is told apart by the start of its first line, so the version or settings that
// follow do not matter to companion_of.
constexpr std::string_view latency_banner_start = "Vantrel latency v";
constexpr std::string_view bandwidth_first_line_start = "# vantrel-bandwidth:";

Result<CompanionRun> refused(const std::string& name, const std::string& message)
{
    // An empty value beside a message is how each reader here reports failure; no partly read run
    // is handed on with it.
    return {std::nullopt, {concat({input_label(name), ": ", message})}};
}

// The latency reader takes the output whole or not at all: a single line it cannot read leaves no
// run, so rows read before that line are not kept either.
Result<CompanionRun> read_latency_run(std::string_view text, const std::string& name)
{
    const std::optional<LatencyOutput> output = read_latency_output(text);
    if (!output) {
        return refused(name, "not vantrel-latency output: a line departs from its forms");
    }
    CompanionRun run;
    run.program = Companion::latency;
    run.name = name;
    run.core_clock_ghz = output->header.core_clock_ghz;
    for (const LatencyRow& row : output->rows) {
        CompanionPoint point;
        point.kind = page_mode_name(row.mode);
        point.block_kb = row.block_kb;
        point.value = row.ns_per_load;
        point.clock_percent = row.clock_percent;
        point.spread_percent = row.spread_percent;
        point.per_cycle = row.cycles_per_load;
        point.huge_percent = row.huge_percent;
        // The row gives the clock's half width in per cent, and the band needs it in ns: 80 ns at
        // 5 % is 4 ns, so the clock's interval is 76 to 84.
        const double clock = row.ns_per_load * row.clock_percent / 100;
        // set_band reads the point's value and spread_percent, so both must be filled in before
        // this call; set later, they would leave the band computed from zeros.
        set_band(point, row.ns_per_load - clock, row.ns_per_load + clock);
        run.points.push_back(point);
    }
    return {std::move(run), {}};
}

// A line of --cores: an aggregate of many threads (its kind the level and
// the operation, "memory read"), or where one saturates. A node-matrix line
// is read and left out: the report compares the scaling, not the matrix.
bool take_cores_line(CompanionRun& run, std::string_view line)
{
    // True means the line is dealt with, even when nothing was stored. False sends the caller on
    // to the one-core reader, and only a line that fails there too is refused.
    if (const std::optional<CoresLine> cores = read_cores_line(line)) {
        if (cores->matrix) {
            return true; // read, and left out
        }
        // The count is checked before the cast below, which would silently wrap a larger one to a
        // small, believable block size.
        if (cores->block_kb > UINT32_MAX) {
            return false;
        }
        CompanionPoint point;
        point.kind = concat({cores->level, " ", cores->operation});
        point.block_kb = static_cast<std::uint32_t>(cores->block_kb);
        point.cores = cores->threads;
        point.value = cores->mebibytes_per_second;
        point.spread_percent = cores->spread_percent;
        point.fairness_percent = cores->fairness_percent;
        // Half the distance between lowest and highest, as a share of the value: 90 to 110 around
        // 100 gives 10 %. A value of 0 gets 0 instead of a division by zero.
        point.clock_percent = point.value > 0
            ? (cores->highest_mebibytes_per_second - cores->lowest_mebibytes_per_second) / 2 / point.value * 100
            : 0;
        set_band(point, cores->lowest_mebibytes_per_second, cores->highest_mebibytes_per_second);
        run.points.push_back(point);
        return true;
    }
    if (const std::optional<SaturationLine> saturation = read_saturation_line(line)) {
        // Saturation lines give gigabytes per second while the points hold MiB/s; converting here
        // puts both in one unit.
        const double mebibytes_per_gigabyte = bytes_per_gigabyte / bytes_per_mebibyte;
        run.saturations.push_back({concat({saturation->level, " ", saturation->operation}), saturation->cores,
                                   saturation->gigabytes_per_second * mebibytes_per_gigabyte, saturation->largest_cores,
                                   saturation->largest_gigabytes_per_second * mebibytes_per_gigabyte});
        return true;
    }
    return false;
}

// Every line is the header's ("# "), a result line or blank; a last line
// without its line end was cut off as it was written and is left out.
Result<CompanionRun> read_bandwidth_run(std::string_view text, const std::string& name)
{
    const std::optional<BandwidthHeader> header = read_bandwidth_header(text);
    if (!header) {
        return refused(name, "not vantrel-bandwidth output: its header is incomplete");
    }
    CompanionRun run;
    run.program = Companion::bandwidth;
    run.name = name;
    run.width = header->width;
    run.core_clock_ghz = header->core_gigahertz;
    // Keeps everything up to and including the last line end: "ab\ncd" becomes "ab\n". Text
    // without a line end becomes empty, which leaves no points, and read_companion_run then
    // refuses it.
    const std::size_t complete = text.rfind('\n');
    text = complete == std::string_view::npos ? std::string_view() : text.substr(0, complete + 1);
    std::size_t line_number = 0;
    // Returning from the lambda ends one line, not the loop, so this also serves as a stop flag:
    // once set, later lines are passed over and the first refusal is the one reported.
    std::optional<std::string> refusal;
    for_each_line(text, [&](std::string_view line) {
        ++line_number;
        if (refusal || line.empty() || line.starts_with("# ")) {
            return;
        }
        if (take_cores_line(run, line)) {
            return;
        }
        const std::optional<BandwidthLine> result = read_bandwidth_line(line);
        if (!result || result->block_kb > UINT32_MAX) {
            // The text starts with the line number because the input's name is put in front after
            // the loop, giving "NAME:7: not ...".
            refusal = concat({std::to_string(line_number), ": not vantrel-bandwidth output: \"",
                              display_name(line.substr(0, 60)), line.size() > 60 ? "...\"" : "\""});
            return;
        }
        CompanionPoint point;
        point.kind = result->operation;
        point.block_kb = static_cast<std::uint32_t>(result->block_kb);
        point.value = result->mebibytes_per_second;
        point.spread_percent = result->spread_percent;
        point.per_cycle = result->bytes_per_cycle;
        point.clock_percent = point.value > 0
            ? (result->highest_mebibytes_per_second - result->lowest_mebibytes_per_second) / 2 / point.value * 100
            : 0;
        set_band(point, result->lowest_mebibytes_per_second, result->highest_mebibytes_per_second);
        run.points.push_back(point);
    });
    if (refusal) {
        return {std::nullopt, {concat({input_label(name), ":", *refusal})}};
    }
    return {std::move(run), {}};
}

} // namespace

const char* companion_program_name(Companion program)
{
    switch (program) {
    case Companion::latency: return "vantrel-latency";
    case Companion::bandwidth: return "vantrel-bandwidth";
    case Companion::scaling: return "vantrel-bandwidth --cores";
    }
    return "";
}

// Never answers scaling: many-core lines are read as part of a bandwidth run and become a scaling
// run only through take_scaling.
std::optional<Companion> companion_of(std::string_view first_line)
{
    if (first_line.starts_with(latency_banner_start)) {
        return Companion::latency;
    }
    if (first_line.starts_with(bandwidth_first_line_start)) {
        return Companion::bandwidth;
    }
    return std::nullopt;
}

// Call it after a successful read. The run left behind may have no points at all, when every line
// was a many-core one, since read_companion_run checks for points before this split.
std::optional<CompanionRun> take_scaling(CompanionRun& run)
{
    // One-core points have cores 0 and move to the front, many-core points behind them. The
    // partition is stable so both groups stay in the output's order.
    const auto one_core_end = std::stable_partition(run.points.begin(), run.points.end(),
                                                    [](const CompanionPoint& point) { return point.cores == 0; });
    if (one_core_end == run.points.end()) {
        return std::nullopt;
    }
    CompanionRun scaling;
    scaling.program = Companion::scaling;
    scaling.name = run.name;
    scaling.width = run.width;
    scaling.core_clock_ghz = run.core_clock_ghz;
    // Copied out before the erase below, which invalidates these iterators.
    scaling.points.assign(one_core_end, run.points.end());
    scaling.saturations = std::move(run.saturations);
    run.points.erase(one_core_end, run.points.end());
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    run.saturations.clear();
    return scaling;
}

void set_band(CompanionPoint& point, double clock_low, double clock_high)
{
    point.clock_low = clock_low;
    point.clock_high = clock_high;
    // With value 200, spread 3 % and a clock interval of 195 to 210, rounds is 6 and reaches 194
    // to 206; the band takes the outer end on each side, 194 to 210.
    const double rounds = point.value * point.spread_percent / 100;
    point.low = std::min(clock_low, point.value - rounds);
    point.high = std::max(clock_high, point.value + rounds);
}

Result<CompanionRun> read_companion_run(Companion program, std::string_view text, const std::string& name)
{
    Result<CompanionRun> run
        = program == Companion::latency ? read_latency_run(text, name) : read_bandwidth_run(text, name);
    // An output can be well formed and still end here: node-matrix and saturation lines add no
    // point. A run that already failed has no value and passes through with its own message.
    if (run.value && run.value->points.empty()) {
        return refused(name, concat({"no result line: nothing of ", companion_program_name(program), " to compare"}));
    }
    return run;
}
