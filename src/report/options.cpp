// Reading vantrel-report's options and checking them against each other.
// No file is opened here; inputs are only collected.
#include "report/options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "report/read/measurement.h"
#include "report/read/text.h"
#include "report/view/csv.h"
#include "support/long_options.h"
#include "support/text.h"

namespace {

// A count of 1 or more, of six digits at the most.
bool read_count(const std::string& text, std::size_t& count)
{
    // The length is tested before conversion, so 999999 is the largest count. Text that is too
    // long or not a number becomes 0 here and is refused together with a literal 0, so "1000000"
    // and "0" fail alike and leave count at 0.
    count = (text.size() <= 6 ? whole_number_of<std::size_t>(text) : std::nullopt).value_or(0);
    return count >= 1;
}

// A plain decimal number: strtod would also skip blanks and control bytes
// before it, and read hexadecimal.
bool read_percent(const std::string& text, double& percent)
{
    // The allowed characters still admit exponents, so "1e1" is 10, while "inf", "nan" and "0x5"
    // are turned away for their letters. Text that passes but is no number, such as "5-3" or "e",
    // is caught below because strtod stops before its end.
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would refuse a good number.
    errno = 0;
    percent = std::strtod(text.c_str(), &end);
    // Both limits are excluded: 0 and 100 are refused, 0.5 and 99.9 pass. percent has been written
    // by now even when the answer is false, so a caller must not use it after a refusal.
    return *end == '\0' && errno == 0 && std::isfinite(percent) && percent > 0 && percent < 100;
}

// The CSV header as help lines of at most 80 columns, broken after commas.
std::string wrapped_at_commas(std::string_view text, const std::string& indent)
{
    constexpr std::size_t columns = 80;
    std::string lines;
    std::string line = indent;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        // The comma belongs to the piece before it, so a broken line ends in a comma and the next
        // one starts with a name.
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma + 1;
        // With 70 columns filled, a piece of 10 still fits at exactly 80, and one of 11 starts a
        // new line. The second test keeps a piece that is too wide even for a fresh line from
        // first emitting a line of bare indent; such a piece stands alone and runs past the limit.
        if (line.size() + end > columns && line.size() > indent.size()) {
            lines += line + "\n";
            line = indent;
        }
        line += text.substr(0, end);
        text.remove_prefix(end);
    }
    // The last line is still pending when the text runs out, so it is added here; empty text gives
    // one line holding just the indent.
    return lines + line + "\n";
}

// Reads the option words[index] into `options`, moving `index` past a value
// it takes from the next word: the refusal, or empty.
std::string read_option(const std::vector<std::string>& words, std::size_t& index, ReportOptions& options)
{
    const std::string_view word = words[index];
    std::string error;
    // A required value: after '=' or else the next word, whatever it is.
    const auto required = [&](std::string_view name) -> std::optional<std::string> {
        // The option may be the last word, and then words[index + 1] would read past the end; a
        // null pointer tells the matcher that there is no next word.
        const bool last = index + 1 == words.size();
        const std::string_view next = last ? std::string_view() : std::string_view(words[index + 1]);
        const LongOption found = long_option_with_value(word, last ? nullptr : &next, name);
        // The caller's loop steps past the option word itself, so index moves here by just the
        // further words taken.
        index += found.words - 1;
        if (!found.value) {
            // The message goes into the enclosing error while the lambda returns no value. The
            // branches below test the value before they judge it, so they do not overwrite this
            // message.
            error = concat({"option '", name, "' requires an argument"});
        }
        return found.value;
    };
    // The plain flags are compared as whole words, so "--csv=yes" matches none of them and ends in
    // the refusal at the bottom.
    if (word == "-h" || word == "--help") {
        options.help = true;
    } else if (word == "--version") {
        options.version = true;
    } else if (word == "--csv") {
        options.csv = true;
    } else if (word == "--json") {
        options.json = true;
    } else if (word == "--fleet") {
        options.fleet = true;
    } else if (word == "--wide") {
        options.wide = true;
    } else if (word == "--force") {
        options.force = true;
    } else if (const LongOption svg = long_option(word, "--svg"); svg.matched) {
        options.svg_path = required("--svg");
        // A missing value has already set its own error; this catches one that was given but is
        // empty, as in "--svg=".
        if (options.svg_path && options.svg_path->empty()) {
            error = "option '--svg' needs a file name";
        }
    } else if (const LongOption tolerance = long_option(word, "--tolerance"); tolerance.matched) {
        const auto value = required("--tolerance");
        if (value && !read_percent(*value, options.tolerance_percent)) {
            error
                = concat({"invalid --tolerance '", display_name(*value), "': give a percentage above 0 and below 100"});
        }
    } else if (const LongOption repeats = long_option(word, "--repeats"); repeats.matched) {
        options.repeats = true;
        // Cleared first so that a later bare --repeats undoes an earlier --repeats=3 and groups
        // all inputs again. Since read_count refuses 0, a user cannot type the value that stands
        // for every input.
        options.repeats_per_series = 0;
        if (repeats.value && !read_count(*repeats.value, options.repeats_per_series)) {
            error = concat({"invalid --repeats '", display_name(*repeats.value), "': give a count of 1 or more"});
        }
    } else {
        error = concat({"unrecognized option '", display_name(std::string(word)), "'"});
    }
    return error;
}

// What the options and inputs ask for together that cannot be done: the
// refusal, or empty.
std::string combination_refusal(const ReportOptions& options)
{
    // The checks run in order and the first that applies is the one reported. The absence of
    // inputs comes first, so the grouping check below deals with at least one.
    const std::size_t inputs = options.inputs.size();
    if (inputs == 0) {
        return "no input: give saved outputs of vantrel, or - for standard input";
    }
    // The test against 0 also guards the remainder from a division by zero. Seven inputs with
    // --repeats=3 leave one over and are refused; six make two groups.
    if (options.repeats_per_series != 0 && inputs % options.repeats_per_series != 0) {
        const std::string size = std::to_string(options.repeats_per_series);
        return concat({"--repeats=", size, " groups the inputs by ", size, ", but ", std::to_string(inputs),
                       inputs == 1 ? " was given" : " were given"});
    }
    if (options.fleet && options.repeats) {
        return "--fleet groups the inputs by their machine files' hosts and cpus; it cannot be given with --repeats";
    }
    // An absent svg_path compares unequal to "-", so no separate test is needed, and --csv
    // together with a chart written to a named file is allowed.
    if (options.csv && options.svg_path == "-") {
        return "--csv and --svg - would both write to standard output";
    }
    if (options.json && options.csv) {
        return "--json and --csv would both write to standard output: give one of them";
    }
    if (options.json && options.svg_path == "-") {
        return "--json and --svg - would both write to standard output: give the chart a FILE";
    }
    return "";
}

} // namespace

ReportOptionReading read_report_options(const std::vector<std::string>& words)
{
    ReportOptionReading reading;
    ReportOptions& options = reading.options;
    std::string error; // the refusal, once there is one
    bool options_ended = false;
    // words[0] is the program's name, so reading starts at 1. The loop stops at the first refusal,
    // and read_option may advance index itself, so that a value it consumed is not taken for an
    // input.
    for (std::size_t index = 1; index < words.size() && error.empty(); ++index) {
        const std::string_view word = words[index];
        // This test must come before the one for "--": once options have ended, "--csv" and even a
        // second "--" are inputs. An empty word does not start with a dash and counts as an input
        // too.
        if (options_ended || word == "-" || !word.starts_with('-')) {
            options.inputs.emplace_back(word);
        } else if (word == "--") {
            options_ended = true;
        } else {
            error = read_option(words, index, options);
        }
    }
    // Help and version need no inputs, so the combination is not checked for them; an unreadable
    // option elsewhere on the line is still refused.
    if (error.empty() && !options.help && !options.version) {
        error = combination_refusal(options);
    }
    if (!error.empty()) {
        // The options stay filled as far as they were read, so a caller has to look at failure
        // before using them.
        reading.failure = Failure{error, usage_error_status};
    }
    return reading;
}

std::string report_usage_text()
{
    char tolerance[32];
    // %g writes the default as "10", where std::to_string would give "10.000000"; its six
    // significant digits fit the buffer easily.
    std::snprintf(tolerance, sizeof tolerance, "%g", default_tolerance_percent);
    return std::string("Usage: vantrel-report [OPTION]... FILE...\n"
                       "Compares saved outputs of vantrel: a table of every result line with each\n"
                       "input's rate in MiB/s and its ratio to the first input, marked ~ where the\n"
                       "difference is within the noise; with machine files (NAME.machine beside\n"
                       "NAME.txt) each cache level's rate; then the plateaus of each block sweep.\n"
                       "Outputs of vantrel-latency and vantrel-bandwidth are compared likewise, each\n"
                       "program's with its own, after vantrel's. A FILE of - is standard input.\n"
                       "\n"
                       "  --repeats[=N]    take each N consecutive inputs (all of them without N) as\n"
                       "                   repeated runs on one machine: per row their median and\n"
                       "                   spread in percent\n"
                       "  --wide           with --repeats, also each group's minimum, maximum and\n"
                       "                   widest clock +/-\n"
                       "  --csv            write CSV instead, one row per measurement, columns:\n")
        + wrapped_at_commas(csv_header, "                   ")
        + "  --json           write one JSON object instead, with every figure, ratio,\n"
          "                   verdict and mark of the table (described in the manual)\n"
        + "  --fleet          the fleet instead: one row per host (or cpu) of the machine\n"
          "                   files with its cache levels' rates, the fleet's median,\n"
          "                   and the hosts clearly below it; with --csv one row per\n"
          "                   host and level rate, with --svg a strip per level rate\n"
          "  --svg FILE       also draw the sweeps and kernels as an SVG chart in FILE\n"
          "                   (- writes the chart to standard output instead of the table);\n"
          "                   an existing FILE must be a chart vantrel-report wrote\n"
          "  --force          let the chart replace a FILE that is not one of its charts\n"
          "  --tolerance PCT  a plateau's rates stay within PCT percent of its median\n"
          "                   (default "
        + tolerance
        + ")\n"
          "  -h, --help       display this help and exit\n"
          "  --version        display the version and exit\n"
          "\n"
          "An input that vantrel was interrupted in is used as far as it goes, with a\n"
          "note on standard error.\n"
          "\n"
          "Exit status: 0 on success; 1 when an input cannot be read, is not vantrel's\n"
          "output or has a truncated line, or an output cannot be written; 2 on a usage\n"
          "error, or when the chart's FILE is an input, an input's machine file, the\n"
          "standard output, or a file that is not a chart (without --force).\n"
          "\n"
          "Names and machine-file values are shown with control bytes escaped (\\033);\n"
          "the CSV keeps every name as it was given.\n";
}
