/*
 * Records, per thread, the largest size passed to malloc or realloc while a LargestAllocation
 * lives, by wrapping both and forwarding to glibc's own; the constructor clears the record and
 * starts watching, the destructor stops it.
 */
#include "LargestAllocation.h"

namespace {
// Defined in the executable, so reading them allocates nothing.
thread_local bool t_watching = false;
thread_local std::size_t t_largest = 0;

[[maybe_unused]] void note(std::size_t size)
{
    if (t_watching && size > t_largest)
        t_largest = size;
}
} // namespace

#ifndef SISMO_ADDRESS_SANITIZER
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_realloc(void *block, std::size_t size);
}

extern "C" void *malloc(std::size_t size)
{
    note(size);
    return __libc_malloc(size);
}

extern "C" void *realloc(void *block, std::size_t size)
{
    note(size);
    return __libc_realloc(block, size);
}
#endif

LargestAllocation::LargestAllocation()
{
    // Cleared on each construction, so bytes() covers only this object's lifetime.
    t_largest = 0;
    t_watching = true;
}

LargestAllocation::~LargestAllocation()
{
    t_watching = false;
}

std::size_t LargestAllocation::bytes() const
{
    return t_largest;
}
