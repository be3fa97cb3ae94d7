// The command line read into the options record. Pure: the diagnostics are
// returned for the caller to print, and nothing is looked at past the point
// where reading stops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/facts.h"

struct Options {
    std::int32_t gigabytes_per_pass = default_gigabytes_per_pass;
    std::int32_t megabytes_per_array = default_megabytes_per_array;
    bool fix_sweep = false;
    bool real_sweep = false;
    bool fix_flow = false;
    bool real_flow = false;
    bool help = false; // -h was read; reading stopped there
    // The last -g and -m values as typed, for messages; empty when not given.
    std::string gigabytes_text;
    std::string megabytes_text;
    bool gigabytes_given = false; // -g was read, even with an empty value
    bool megabytes_given = false;
};

struct OptionReading {
    Options options;
    std::vector<std::string> diagnostics; // one line each, for the error reporter
    int next_word = 1; // the first word not looked at
};

// Reads words[1] .. words[count - 1] with the option letters "g:m:ifeph":
// letters grouped or apart; the value of -g or -m is the rest of its word or
// else the whole next word, even one that begins with "-"; reading stops at
// the first word that is not an option, at "-" alone and after "--", and
// the words are never reordered.
OptionReading read_options(int count, const char* const words[]);

// The same, of a command line held as words: the program's name first, then
// its options.
OptionReading read_option_words(const std::vector<std::string>& words);

// Decimal conversion of an option value: leading white space, an optional
// sign, then digits up to the first non-digit; no digits give 0, and values
// beyond the signed 32-bit range saturate.
std::int32_t convert_value(const char* text);

// Whether the options choose one benchmark or more.
bool chooses_a_benchmark(const Options& options);
