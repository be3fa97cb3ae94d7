// The message of a failure as the tests compare it. Test support only: for
// the test executables that link a library using support/failure.h.
#pragma once

#include <string>

#include "support/failure.h"

// The failure's message, or "" when there is none.
inline std::string message_of(const Outcome& outcome)
{
    return outcome ? outcome->message : "";
}
