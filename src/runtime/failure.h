// How vantrel gives up, and the heap blocks it gives up without: one line
// on standard error, then exit status 1. Never called between the two clock readings.
#pragma once

#include <cstdint>

[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Takes megabytes × 1048576 bytes from the heap; a null result means the
// system refused. An empty request always succeeds, as the caller never
// touches the block then.
void* allocate_megabytes(std::uint32_t megabytes);
bool allocation_failed(const void* memory, std::uint32_t megabytes);
