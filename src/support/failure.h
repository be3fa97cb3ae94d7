// How every program says that something failed: one result carrying the
// message and the exit status, and one way to put a message on standard error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// What went wrong, as the line the user reads, and the exit status the
// program ends with because of it.
struct Failure {
    std::string message;
    int exit_status = 1;
};

// The exit status with which the report and the recorder refuse a command
// line that cannot be used.
inline constexpr int usage_error_status = 2;

// A step that gives nothing back: no failure when it went well.
using Outcome = std::optional<Failure>;

// A step that gives a value back: the value when it went well, else the
// failure that left none.
template <typename Value>
struct Result {
    std::optional<Value> value;
    Failure failure; // meaningful only without a value
};

// "PROGRAM: message" and a line end on standard error, written at once;
// the message as display_name shows it.
void report_error(std::string_view program, std::string_view message);

// Reports the failure as report_error does and gives its exit status.
int reported(std::string_view program, const Failure& failure);
