// What every JSON object of the family shares: its opening members, numbers
// and text as JSON can hold them, and the object as one line. Pure: no I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Members keep the order they were added in, so that a reader sees the
// envelope first and the figures in the order the tables show them.
using JsonObject = nlohmann::ordered_json;

// The opening members: "format", what the object is ("vantrel check",
// "vantrel report"); "version", its format's version, raised when a member
// is removed or changes its meaning (a member may be added within one
// version); "program", the program that wrote it.
JsonObject json_envelope(std::string_view format, std::uint32_t version, std::string_view program);

// A number, or null when it is not finite: JSON has no Inf or NaN, and a
// reader must not take a run too short to time for a rate.
JsonObject json_number(double value);
// Likewise, and null for none.
JsonObject json_number(const std::optional<double>& value);

// Text as JSON carries it: valid UTF-8 kept as it is, each byte that is not
// part of valid UTF-8 written as \ooo in octal, as the report's tables show
// names. Two names that differ stay apart.
std::string utf8_text(std::string_view text);

// The object on one line ending in a newline, every string in it (names of
// members too) passed through utf8_text first; control characters come out
// as JSON's own escapes, and with `ascii_only` every character past ASCII
// too (\u00e9), so that a terminal is given nothing it could act on.
std::string json_line(const JsonObject& object, bool ascii_only = false);
