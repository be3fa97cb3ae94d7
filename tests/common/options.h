// vantrel's options as a test chooses them, without reading a command line.
// Test support only.
#pragma once

#include <cstdint>

#include "format/options.h"

// The benchmarks of `letters` ("ie" for -i -e) with -m and -g as given.
inline Options chosen(const char* letters, std::int32_t megabytes_per_array, std::int32_t gigabytes_per_pass)
{
    Options options;
    options.megabytes_per_array = megabytes_per_array;
    options.gigabytes_per_pass = gigabytes_per_pass;
    for (const char* letter = letters; *letter != '\0'; ++letter) {
        options.fix_sweep |= *letter == 'i';
        options.real_sweep |= *letter == 'f';
        options.fix_flow |= *letter == 'e';
        options.real_flow |= *letter == 'p';
    }
    return options;
}
