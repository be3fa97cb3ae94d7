// Drawing the progress line on standard error. It writes nothing when
// standard error is not a terminal, and never anything to standard output.
#include "record/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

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
    const std::string bytes = status_bytes(text, error_columns());
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = write(STDERR_FILENO, bytes.data() + written, bytes.size() - written);
        if (count <= 0) {
            return; // a progress line that cannot be drawn is no failure
        }
        written += static_cast<std::size_t>(count);
    }
}
