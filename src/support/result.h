// The values by which a step says it failed: a failure carrying the message
// and the exit status, and the results built on it. Types only: nothing here
// writes anywhere or ends the program.
#pragma once

#include <optional>
#include <string>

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
