// Writing runs as CSV fields and records. It changes no value: rates keep
// vantrel's two decimals, and a name is quoted, never altered.
#include "report/view/csv.h"

#include "report/read/text.h"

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

std::string csv_text(const Comparison& comparison)
{
    std::string text = std::string(csv_header) + "\n";
    for (const ComparedInput& input : comparison.inputs) {
        const std::string name = csv_field(input.name);
        const std::string machine = input.machine
            ? concat({",", csv_field(input.machine->cpu_model), ",",
                      input.machine->cpu ? std::to_string(*input.machine->cpu) : ""})
            : ",,";
        for (std::size_t row = 0; row < comparison.rows.size(); ++row) {
            const RowKey& key = comparison.rows[row];
            const InputRate& rate = input.rates[row];
            if (!rate.present) {
                continue;
            }
            text += concat({name, ",", benchmark_name(key.benchmark), ",", operation_name(key.operation), ","});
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
