// The program's entry: banner, options, usage text, the fixed run order of
// the benchmarks and the exit status. It never prints during a timed run.
#include "driver/driver.h"

#include <cstring>

#include "driver/limits.h"
#include "format/options.h"
#include "format/ranges.h"
#include "format/result_lines.h"
#include "format/usage.h"
#include "format/version.h"
#include "kernels/flow.h"
#include "runtime/output.h"
#include "support/failure.h"
#include "support/terminal_text.h"
#include "sweep/sweep.h"

namespace {

constexpr std::string_view program_name = "vantrel";

// Output that could not be written is a failure: the exit status says so,
// as the standard tools do. A reader that closed a pipe early has already
// ended the program quietly through SIGPIPE.
int finish(int status)
{
    if (const int error = finish_output(); error != 0) {
        report_error(program_name, std::string("cannot write the output: ") + std::strerror(error));
        return 1;
    }
    return status;
}

// Refuses, before anything runs, values that a chosen benchmark cannot
// take and a working set larger than the tightest bound on its memory: what
// the system has available, a control group's limit, the address space.
Outcome refusal(const Options& options)
{
    if (Outcome out_of_range_value = out_of_range(options)) {
        return out_of_range_value;
    }
    if (const auto room = tightest(memory_rooms(SystemRoots{}))) {
        return memory_shortfall(options, *room);
    }
    return std::nullopt;
}

} // namespace

int run_driver(int count, const char* const words[])
{
    // On a terminal every call's text is on the screen when the call
    // returns, so that a sweep's label shows while its timed run goes on;
    // files and pipes get the text when the buffer fills and at the end. A
    // run ended by Ctrl-C, SIGTERM or SIGHUP still leaves every line it
    // completed, and the label of the run under way.
    start_output();
    end_output_on_signals();

    print("%s\n\n", banner_line(vantrel_version).c_str());

    const OptionReading reading = read_options(count, words);
    for (const std::string& diagnostic : reading.diagnostics) {
        report_error(program_name, diagnostic);
    }
    const Options& options = reading.options;
    if (options.help) {
        print("%s", usage_text().c_str());
        return finish(0);
    }

    print("%s\n\n", gigabytes_per_pass_line(options.gigabytes_per_pass).c_str());

    if (!chooses_a_benchmark(options)) {
        print("%s\n%s\n", no_benchmark_lines[0].data(), no_benchmark_lines[1].data());
        return finish(1);
    }
    if (const Outcome refused = refusal(options)) {
        return finish(reported(program_name, *refused));
    }

    const std::int32_t m = options.megabytes_per_array;
    const std::int32_t g = options.gigabytes_per_pass;
    if (options.fix_sweep) {
        fix_sweep(m, g);
    }
    if (options.real_sweep) {
        real_sweep(m, g);
    }
    if (options.fix_flow) {
        fix_flow(m, g);
    }
    if (options.real_flow) {
        real_flow(m, g);
    }
    return finish(0);
}
