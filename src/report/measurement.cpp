// Names of benchmarks and operations, and the text of a rate. Pure functions; the
// words are the ones vantrel's own help and output use.
#include "report/measurement.h"

#include <cmath>
#include <cstdio>

bool is_sweep(Benchmark benchmark)
{
    return benchmark == Benchmark::fix_sweep || benchmark == Benchmark::real_sweep;
}

const char* benchmark_name(Benchmark benchmark)
{
    switch (benchmark) {
    case Benchmark::fix_sweep: return "FIXsweep";
    case Benchmark::real_sweep: return "REALsweep";
    case Benchmark::fix_flow: return "FIXflow";
    case Benchmark::real_flow: return "REALflow";
    }
    return "?";
}

const char* operation_name(Operation operation)
{
    switch (operation) {
    case Operation::writing: return "writing";
    case Operation::reading: return "reading";
    case Operation::copy: return "copy";
    case Operation::scale: return "scale";
    case Operation::add: return "add";
    case Operation::triad: return "triad";
    case Operation::average: return "average";
    }
    return "?";
}

std::string rate_text(double rate_mb_per_s)
{
    if (std::isnan(rate_mb_per_s)) {
        return "NaN";
    }
    if (std::isinf(rate_mb_per_s)) {
        return rate_mb_per_s > 0 ? "Inf" : "-Inf";
    }
    char text[400]; // room for every digit of the largest double
    std::snprintf(text, sizeof text, "%.2f", rate_mb_per_s);
    return text;
}

std::string input_label(const std::string& name)
{
    return name == "-" ? "(standard input)" : name;
}
