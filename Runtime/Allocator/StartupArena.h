#pragma once
// The static arena that holds the memory manager and the allocators created at start-up, so no
// allocation is needed to create the allocator of allocations. A bump pointer hands out
// placements and never frees; a placement past the end stops the process with a trap.
#include <cstddef>
#include <new>
#include <utility>

class StartupArena
{
public:
    constexpr StartupArena(char* memory, size_t capacity)
        : m_Memory(memory)
        , m_Capacity(capacity)
    {
    }

    void* Place(size_t size, size_t alignment);
    size_t GetUsedBytes() const { return m_Used; }
    size_t GetCapacity() const { return m_Capacity; }

    template<class T, class... Args>
    T* New(Args&&... args)
    {
        return new (Place(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    }

private:
    char* m_Memory;
    size_t m_Capacity;
    size_t m_Used = 0;
};
