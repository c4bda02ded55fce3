#pragma once

#include <cstddef>

// AddressSanitizer owns malloc and free: a malloc of ours would hand it blocks it never gave out.
#if defined(__SANITIZE_ADDRESS__)
#define SISMO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SISMO_ADDRESS_SANITIZER 1
#endif
#endif

// The largest block the calling thread asks the allocator for while one of these lives. A
// body kept in one block that grows shows up as a block of about its size: each time it
// outgrows its block, all of it is moved to a new one and faulted in again. Linking
// LargestAllocation.cpp replaces malloc and realloc in the whole executable (Qt's calls
// included); both forward to glibc's own. Not under AddressSanitizer, whose allocator is not
// glibc's: there nothing is watched (`watching` is false) and callers skip.
class LargestAllocation {
public:
#ifdef SISMO_ADDRESS_SANITIZER
    static constexpr bool watching = false;
#else
    static constexpr bool watching = true;
#endif

    LargestAllocation();
    ~LargestAllocation();
    LargestAllocation(const LargestAllocation &) = delete;
    LargestAllocation &operator=(const LargestAllocation &) = delete;

    std::size_t bytes() const;
};
