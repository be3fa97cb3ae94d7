// vantrel's standard output: text held in a fixed buffer and written with
// write(2), so that a signal handler can still write what is pending. Never
// called between the two clock readings of a timed run.
#include "runtime/output.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "support/files.h"

namespace {

// The program's only state of its own, because a signal handler can reach
// nothing else. The buffer is as large as the C library's for a file or a
// pipe. Text is only ever appended behind pending_bytes and then published
// by storing the new count, so the handler sees whole print calls.
constexpr std::size_t buffer_bytes = 4096;
char pending_text[buffer_bytes + 1]; // and the terminating zero of vsnprintf
std::atomic<std::size_t> pending_bytes{0};
static_assert(std::atomic<std::size_t>::is_always_lock_free, "the signal handler reads the count");
bool to_terminal = false;
int first_error = 0;

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t ending_signal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : ending_signals) {
        sigaddset(&set, signal_number);
    }
    return set;
}

// Writes with the ending signals held back, so that a handler never writes
// a second time what a write under way has already written in part.
void write_held(const char* text, std::size_t size)
{
    const sigset_t ending = ending_signal_set();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &ending, &previous);
    const int error = write_all(STDOUT_FILENO, text, size);
    if (text == pending_text) {
        pending_bytes.store(0, std::memory_order_release);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (error != 0 && first_error == 0) {
        first_error = error; // the text is dropped: retrying cannot help
    }
}

void flush()
{
    const std::size_t size = pending_bytes.load(std::memory_order_relaxed);
    if (size > 0) {
        write_held(pending_text, size);
    }
}

extern "C" void write_pending_and_end(int signal_number)
{
    (void)write_all(STDOUT_FILENO, pending_text, pending_bytes.load(std::memory_order_acquire));
    // End by the same signal, so that whoever waits for the program (the
    // shell's 130, 143 or 129) sees what ended it.
    struct sigaction default_action { };
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal_number, &default_action, nullptr);
    sigset_t this_signal;
    sigemptyset(&this_signal);
    sigaddset(&this_signal, signal_number);
    sigprocmask(SIG_UNBLOCK, &this_signal, nullptr);
    raise(signal_number);
}

} // namespace

void start_output()
{
    to_terminal = isatty(STDOUT_FILENO) != 0;
}

void end_output_on_signals()
{
    for (const int signal_number : ending_signals) {
        struct sigaction current { };
        sigaction(signal_number, nullptr, &current);
        if (current.sa_handler == SIG_IGN) {
            continue; // nohup, or a background job of a shell without job control
        }
        struct sigaction handler { };
        handler.sa_handler = write_pending_and_end;
        handler.sa_mask = ending_signal_set(); // one handler at a time
        sigaction(signal_number, &handler, nullptr);
    }
}

void print(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const std::size_t used = pending_bytes.load(std::memory_order_relaxed);
    const int length = std::vsnprintf(pending_text + used, sizeof pending_text - used, format, arguments);
    va_end(arguments);
    const auto size = static_cast<std::size_t>(length > 0 ? length : 0);
    if (used + size <= buffer_bytes) {
        pending_bytes.store(used + size, std::memory_order_release);
    } else {
        // The call's text does not fit behind what is pending: write that
        // first, so that every write ends with a whole call's text.
        flush();
        if (size <= buffer_bytes) {
            std::vsnprintf(pending_text, sizeof pending_text, format, again);
            pending_bytes.store(size, std::memory_order_release);
        } else {
            std::string long_text(size, '\0');
            std::vsnprintf(long_text.data(), size + 1, format, again);
            write_held(long_text.data(), size);
        }
    }
    va_end(again);
    if (to_terminal) {
        flush();
    }
}

int finish_output()
{
    flush();
    return first_error;
}
