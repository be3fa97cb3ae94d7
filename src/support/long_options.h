// Reading one long option of a companion's command line: "--name",
// "--name=VALUE" or "--name VALUE". Pure: the words are only looked at.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A long option found in a word, and its value.
struct LongOption {
    bool matched = false; // the word is "--name" or "--name=..."
    std::optional<std::string> value; // after '=', or the next word when it must have one
    std::size_t words = 1; // the words the option took: 1, or 2 with the next word as its value
};

// Whether `word` is the option `name`, with its value after '=' if any.
LongOption long_option(std::string_view word, std::string_view name);

// The option `name` in `word`, whose value is required: after '=', else
// the word after it (`next`, null when `word` is the last one), whatever it
// is. Matched without a value when there is none.
LongOption long_option_with_value(std::string_view word, const std::string_view* next, std::string_view name);
