// Joining pieces of text. Pure; one place for a job that the operator+ of
// std::string does too, with a false -Wrestrict from g++ 12 at -O2.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

inline std::string concat(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (const std::string_view part : parts) {
        text += part;
    }
    return text;
}
