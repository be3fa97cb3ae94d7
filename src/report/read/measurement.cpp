// The names of saved inputs as messages and legends show them. Pure
// functions.
#include "report/read/measurement.h"

std::string input_label(const std::string& name)
{
    return name == "-" ? "(standard input)" : display_name(name);
}
