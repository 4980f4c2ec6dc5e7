#pragma once
// Cache-line helpers for words that threads hand to each other.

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
