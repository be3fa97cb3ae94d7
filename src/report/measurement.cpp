// The names of saved inputs as messages and legends show them. Pure
// functions.
#include "report/measurement.h"

#include <cstdio>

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
