/*
 * Places objects one behind another in a fixed buffer and ends the process when one does not fit.
 */
#include "Runtime/Allocator/StartupArena.h"
#include <csignal>
#include <cstdint>
#include <cstdlib>

void* StartupArena::Place(size_t size, size_t alignment)
{
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_Memory);
    // The address is aligned rather than the offset, so the buffer itself may start anywhere.
    const uintptr_t start = (base + m_Used + alignment - 1) & ~(uintptr_t)(alignment - 1);
    if (start + size > base + m_Capacity)
    {
        raise(SIGTRAP);
        abort();
    }
    m_Used = start + size - base;
    return reinterpret_cast<void*>(start);
}
