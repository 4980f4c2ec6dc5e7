#pragma once
// Cache-line helpers: the line size, ranges asked for ahead of reads, and words that threads hand
// to each other.
#include <cstddef>

inline constexpr size_t kCacheLineSize = 64;

// Starts loading every line of [begin, begin + bytes), bytes > 0, for reading. Always in line: out
// of line, the compiler takes a function that only prefetches for one without effect and drops its
// calls.
[[gnu::always_inline]] inline void PrefetchRange(const void* begin, size_t bytes)
{
    const char* first = static_cast<const char*>(begin);
    const size_t lastByte = bytes - 1;
    for (size_t offset = 0; offset < lastByte; offset += kCacheLineSize)
        __builtin_prefetch(first + offset);
    __builtin_prefetch(first + lastByte);
}

// Starts taking the line of address for writing (PREFETCHW, which older processors execute as a
// no-op). A read followed by a compare-and-swap then fetches the line once, owned, instead of
// shared and then again for ownership; and transfers started this way overlap one another.
inline void PrefetchForWrite(const void* address)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address, 1);
#endif
}
