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

std::string display_name(const std::string& name)
{
    std::string text;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            text += "\\n";
        } else if (byte < 0x20 || byte == 0x7f) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned int>(byte));
            text += octal;
        } else {
            text += c;
        }
    }
    return text;
}

std::string input_label(const std::string& name)
{
    return name == "-" ? "(standard input)" : display_name(name);
}
