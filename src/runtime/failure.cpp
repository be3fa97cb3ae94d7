// How vantrel gives up: one line on standard error, what was printed kept,
// exit status 1; and its heap blocks. Never called while a run is timed.
#include "runtime/failure.h"

#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "format/facts.h"
#include "runtime/output.h"
#include "support/failure.h"
#include "support/text.h"

void fail(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string message = format_list(format, arguments);
    va_end(arguments);
    report_error("vantrel", message);
    (void)finish_output(); // what was printed before stays, as at any exit
    std::exit(1);
}

void* allocate_megabytes(std::uint32_t megabytes)
{
    return std::malloc(static_cast<std::size_t>(megabytes) * bytes_per_megabyte);
}

bool allocation_failed(const void* memory, std::uint32_t megabytes)
{
    return memory == nullptr && megabytes != 0;
}
