// Reading the companions' outputs through their owners in format/. It keeps
// every complete result line and adds no figure the line does not give.
#include "report/read/companion_run.h"

#include <algorithm>

#include "format/latency_lines.h"
#include "report/read/measurement.h"
#include "report/read/text.h"

namespace {

constexpr std::string_view latency_banner_start = "Vantrel latency v";

Result<CompanionRun> refused(const std::string& name, const std::string& message)
{
    return {std::nullopt, {concat({input_label(name), ": ", message})}};
}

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
        const double clock = row.ns_per_load * row.clock_percent / 100;
        set_band(point, row.ns_per_load - clock, row.ns_per_load + clock);
        run.points.push_back(point);
    }
    return {std::move(run), {}};
}

} // namespace

const char* companion_program_name(Companion program)
{
    return program == Companion::latency ? "vantrel-latency" : "vantrel-bandwidth";
}

std::optional<Companion> companion_of(std::string_view first_line)
{
    if (first_line.starts_with(latency_banner_start)) {
        return Companion::latency;
    }
    return std::nullopt;
}

void set_band(CompanionPoint& point, double clock_low, double clock_high)
{
    point.clock_low = clock_low;
    point.clock_high = clock_high;
    const double rounds = point.value * point.spread_percent / 100;
    point.low = std::min(clock_low, point.value - rounds);
    point.high = std::max(clock_high, point.value + rounds);
}

Result<CompanionRun> read_companion_run(Companion program, std::string_view text, const std::string& name)
{
    Result<CompanionRun> run = read_latency_run(text, name);
    if (run.value && run.value->points.empty()) {
        return refused(name, concat({"no result line: nothing of ", companion_program_name(program), " to compare"}));
    }
    return run;
}
