#pragma once
// A temporary byte buffer of the TLS layer: on the stack up to 1999 bytes, from "TempAlloc" above
// (allowed to fail: Data() is then null), always freed at scope exit.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryManager.h"

class TLSTempBuffer
{
public:
    static constexpr size_t kStackCapacity = 2000;

    explicit TLSTempBuffer(size_t size)
        : m_Size(size)
    {
        if (size >= kStackCapacity)
            m_Heap = static_cast<uint8_t*>(AllocateWithLabel(size, 16, kMemTempAlloc, kAllocNullOnFailure, VZ_SOURCE_UNIT, __LINE__));
    }
    ~TLSTempBuffer() { FreeWithLabel(m_Heap, kMemTempAlloc); }
    TLSTempBuffer(const TLSTempBuffer&) = delete;
    TLSTempBuffer& operator=(const TLSTempBuffer&) = delete;

    uint8_t* Data() { return m_Size >= kStackCapacity ? m_Heap : m_Stack; }
    size_t Size() const { return m_Size; }

private:
    size_t m_Size;
    uint8_t* m_Heap = nullptr;
    uint8_t m_Stack[kStackCapacity];
};
