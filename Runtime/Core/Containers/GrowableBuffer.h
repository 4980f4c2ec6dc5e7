#pragma once
// A byte buffer under a memory label (64-byte aligned storage), used by rendering command buffers.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class GrowableBuffer
{
public:
    explicit GrowableBuffer(MemLabelId label)
        : m_Label(label)
        , m_Data(nullptr)
        , m_Capacity(0)
        , m_Size(0)
        , m_Extra(0)
    {
    }
    // Copies the label, capacity, size and extra value, and the size bytes into new storage.
    GrowableBuffer(const GrowableBuffer& other);
    GrowableBuffer& operator=(const GrowableBuffer&) = delete;
    ~GrowableBuffer();

    // Appends the bytes; the capacity at least doubles when it runs out.
    void Append(const void* bytes, size_t count);

    const uint8_t* data() const { return m_Data; }
    uint64_t size() const { return m_Size; }
    uint64_t capacity() const { return m_Capacity; }
    MemLabelId get_memory_label() const { return m_Label; }
    // A value the owner keeps with the buffer; copied with it.
    uint64_t GetExtra() const { return m_Extra; }
    void SetExtra(uint64_t value) { m_Extra = value; }

private:
    MemLabelId m_Label;
    uint8_t* m_Data;
    uint64_t m_Capacity;
    uint64_t m_Size;
    uint64_t m_Extra;
};
