// The progress line on standard error: one line, redrawn in place, only
// when standard error is a terminal. It never writes to standard output.
#pragma once

#include <cstddef>
#include <string>

// The bytes that redraw the line as `text`: back to the line's start, the
// text cut to fit `columns` (so it never wraps), the rest of the line erased.
std::string status_bytes(const std::string& text, std::size_t columns);

bool error_is_terminal();

// Redraws the progress line; `text` empty clears it.
void show_status(const std::string& text);
