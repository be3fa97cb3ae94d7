// vantrel's usage text, line by line and whole, with the defaults of -g and
// -m taken from where the options get them. Texts only, no output.
#pragma once

#include <array>
#include <string>

// The ten lines of the usage text, in the order they are printed.
const std::array<std::string, 10>& usage_lines();

// The usage text as printed: the lines, each with its line end, and an
// empty line between the eighth and the ninth.
std::string usage_text();
