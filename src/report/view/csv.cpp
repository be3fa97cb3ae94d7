// Writing runs as CSV fields and records. It changes no value: rates keep
// vantrel's two decimals, and a name is quoted, never altered.
#include "report/view/csv.h"

#include "report/read/text.h"

// An empty text, or one without these four characters, comes back as it is. Otherwise it is
// wrapped in quotes and each quote inside is doubled: a"b becomes "a""b". A line break stays
// inside the quotes, so one record may span several lines.
std::string csv_field(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + "\"";
}

// Every record must have the header's eleven fields, so each optional part below falls back to its
// bare commas. rates runs parallel to comparison.rows, one entry per row for each input.
std::string csv_text(const Comparison& comparison)
{
    std::string text = std::string(csv_header) + "\n";
    for (const ComparedInput& input : comparison.inputs) {
        const std::string name = csv_field(input.name);
        // Built once per input, as it is the same on each of its rows. Both arms hold three
        // commas, which keeps the last three columns in place without a machine file.
        const std::string machine = input.machine
            ? concat({",", csv_field(input.machine->cpu_model), ",",
                      input.machine->cpu ? std::to_string(*input.machine->cpu) : "", ",",
                      csv_field(input.machine->noise)})
            : ",,,";
        for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
            const RowKey& key = comparison.rows[row];
            const InputRate& rate = input.rates[row];
            if (!rate.present) {
                continue;
            }
            text += concat({name, ",", benchmark_name(key.benchmark), ",", operation_name(key.operation), ","});
            // The comma that ends this field comes with the next piece, so a kernel leaves the
            // field empty and not missing.
            text += is_sweep(key.benchmark) ? std::to_string(key.block_kb) : "";
            text += concat({",", rate.text, ","});
            text += rate.clock ? std::to_string(rate.clock->elapsed_units) : "";
            text += rate.bounds
                ? concat({",", rate_text(rate.bounds->low_mb_per_s), ",", rate_text(rate.bounds->high_mb_per_s)})
                : ",,";
            text += machine + "\n";
        }
    }
    return text;
}

namespace {

std::string optional_percent(const std::optional<double>& percent)
{
    return percent ? fixed_text(*percent, 1) : "";
}

} // namespace

// Both loops write the same eleven columns: block rows leave level empty, level rows leave
// block_kb empty.
std::string repeats_csv_text(const Comparison& comparison)
{
    std::string text = std::string(repeats_csv_header) + "\n";
    for (std::size_t index = 0; index < comparison.series.size(); ++index) {
        const ComparedSeries& series = comparison.series[index];
        const std::string head = concat({std::to_string(index + 1), ",", csv_field(series.name), ","});
        const std::string run_count = std::to_string(series.series.runs.size());
        for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
            const RowKey& key = comparison.rows[row];
            const SeriesRate& rate = series.rates[row];
            const Summary& summary = rate.summary;
            // A row that no run of the group has is left out. One whose rates are all Inf or NaN
            // is still written, with its median but empty minimum and maximum.
            if (summary.present_count == 0) {
                continue;
            }
            const bool finite = summary.finite_count != 0;
            // The ",," closes block_kb and skips level. The last field is a share: two finite
            // rates in a group of three runs give 2/3.
            text += concat({head, benchmark_name(key.benchmark), ",", operation_name(key.operation), ",",
                            is_sweep(key.benchmark) ? std::to_string(key.block_kb) : "", ",,",
                            rate_text(summary.median_mb_per_s), ",", finite ? rate_text(summary.minimum_mb_per_s) : "",
                            ",", finite ? rate_text(summary.maximum_mb_per_s) : "", ",",
                            optional_percent(rate.spread_percent), ",", std::to_string(summary.finite_count), "/",
                            run_count, "\n"});
        }
        for (const LevelSummary& level : series.levels) {
            for (const SweepAtLevel& sweep : level.sweeps) {
                if (!sweep.rate) {
                    continue;
                }
                // The ",,," after the rate skips minimum and maximum, which a level does not have.
                // The run share has the group's size on both sides, such as 3/3.
                text += concat({head, benchmark_name(sweep.benchmark), ",", operation_name(sweep.operation), ",,",
                                level.span.name, ",", rate_text(sweep.rate->rate_mb_per_s), ",,,",
                                optional_percent(sweep.spread_percent), ",", run_count, "/", run_count, "\n"});
            }
        }
    }
    return text;
}

std::string terminal_csv_text(const std::string& text)
{
    std::string shown;
    std::size_t start = 0;
    // Line feeds are taken out before display_name and put back after, so that they are not
    // escaped with the other control bytes. For "a\nb" the pieces are at 0 and 2; a text that ends
    // in a newline gains no extra line.
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        shown += display_name(std::string_view(text).substr(start, stop - start));
        shown += end == std::string::npos ? "" : "\n";
        // After a last line without a newline this is one past the size, so the loop has to test
        // with < and not with !=.
        start = stop + 1;
    }
    return shown;
}
