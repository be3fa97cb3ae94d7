// Whether this test program was built with AddressSanitizer, whose shadow
// memory takes more address space than a test's small limit leaves.
#pragma once

inline bool address_sanitizer_built()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}
