// Drawing the progress line on standard error. It writes nothing when
// standard error is not a terminal, and never anything to standard output.
#include "record/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "support/files.h"

namespace {

// Columns of the terminal on standard error; 80 when it does not say.
std::size_t error_columns()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

} // namespace

std::string status_bytes(const std::string& text, std::size_t columns)
{
    // One column stays free: a line that fills the last column makes some
    // terminals move to the next line.
    const std::size_t room = columns > 1 ? columns - 1 : 0;
    return "\r" + text.substr(0, room) + "\033[K";
}

bool error_is_terminal()
{
    return isatty(STDERR_FILENO) != 0;
}

void show_status(const std::string& text)
{
    // A progress line that cannot be drawn is no failure.
    (void)write_all(STDERR_FILENO, status_bytes(text, error_columns()));
}
