// Joining pieces of text, and the fixed-point text of numbers. Pure; concat
// does what operator+ of std::string does, without g++ 12's false -Wrestrict.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "format/rate_text.h" // fixed_text, rate_text

inline std::string concat(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (const std::string_view part : parts) {
        text += part;
    }
    return text;
}
