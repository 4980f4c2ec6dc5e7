#pragma once
// A temporary array of trivially copyable elements: on the stack when it needs at most
// kStackBytes bytes, otherwise from the "TempAlloc" label under the caller's unit and line.
#include <cstddef>
#include <type_traits>
#include "Runtime/Allocator/MemoryManager.h"

template<typename T, size_t kStackBytes = 1999>
class ScratchArray
{
    static_assert(std::is_trivially_copyable_v<T> || std::is_trivially_default_constructible_v<T>, "scratch elements need no destructor");

public:
    ScratchArray(size_t count, const char* file, int32_t line)
    {
        if (count * sizeof(T) <= kStackBytes)
            m_Data = reinterpret_cast<T*>(m_Stack);
        else
            m_Data = static_cast<T*>(AllocateWithLabel(count * sizeof(T), alignof(T), kMemTempAlloc, kAllocateOptionNone, file, line));
        for (size_t i = 0; i < count; ++i)
            new (m_Data + i) T();
    }
    ~ScratchArray()
    {
        if (m_Data != reinterpret_cast<T*>(m_Stack))
            FreeWithLabel(m_Data, kMemTempAlloc);
    }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    T* data() { return m_Data; }
    T& operator[](size_t index) { return m_Data[index]; }
    bool IsOnStack() const { return m_Data == reinterpret_cast<const T*>(m_Stack); }

private:
    alignas(16) unsigned char m_Stack[kStackBytes];
    T* m_Data;
};
