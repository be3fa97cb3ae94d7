// How every program puts a failure before the user: one line on standard
// error, written at once. It never ends the program itself.
#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

// "PROGRAM: message" and a line end on standard error, written at once;
// the message as display_name shows it.
void report_error(std::string_view program, std::string_view message);

// Reports the failure as report_error does and gives its exit status.
int reported(std::string_view program, const Failure& failure);

// The line that follows a refused command line: "Try 'PROGRAM --help' for
// more information." and its line end.
std::string try_help_line(std::string_view program);
