// The names of saved inputs as messages and legends show them. Pure
// functions.
#include "report/measurement.h"

#include "support/text.h"

std::string display_name(const std::string& name)
{
    std::string text;
    for (const char c : name) {
        if (c == '\n') {
            text += "\\n";
        } else {
            append_escaped(text, c);
        }
    }
    return text;
}

std::string input_label(const std::string& name)
{
    return name == "-" ? "(standard input)" : display_name(name);
}
