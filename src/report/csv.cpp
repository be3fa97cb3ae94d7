// Writing runs as CSV fields and records. It changes no value: rates keep
// vantrel's two decimals, and a name is quoted, never altered.
#include "report/csv.h"

#include "report/text.h"

// Builds the whole CSV text in memory: csv_text goes through the inputs and then the rows of the
// comparison, and csv_field quotes the fields that come from outside, the input name and the CPU
// model.
std::string csv_field(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        // Doubling each inner quote keeps it from ending the field: a"b becomes "a""b".
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + "\"";
}

std::string csv_text(const std::vector<SavedRun>& runs)
{
    std::string text = std::string(csv_header) + "\n";
    for (const SavedRun& run : runs) {
        const std::string input = csv_field(run.name);
        for (const auto& [key, rate_mb_per_s] : run.rates_mb_per_s) {
            text += input + "," + benchmark_name(key.benchmark) + "," + operation_name(key.operation) + ",";
            text += is_sweep(key.benchmark) ? std::to_string(key.block_kb) : "";
            text += concat({",", rate_text(rate_mb_per_s), "\n"});
        }
    }
    return text;
}
