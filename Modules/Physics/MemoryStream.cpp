/*
 * Keeps one buffer with separate write and read positions, so written bytes can be read back
 * without a rewind. The ownership flag set at construction decides whether writes are accepted and
 * whether the destructor frees the buffer. A write that grows the buffer moves it, which leaves
 * earlier GetData pointers stale.
 */
#include "Modules/Physics/MemoryStream.h"
#include <cstring>

// The const_cast only serves the common pointer member: write refuses memory that is not owned, so
// the caller's bytes stay unchanged. They must outlive the stream.
MemoryStream::MemoryStream(const uint8_t* data, uint32_t length)
    : m_Data(const_cast<uint8_t*>(data))
    , m_Capacity(length)
    , m_Written(length)
    , m_Owned(false)
    , m_Label(kMemPhysics)
{
}

MemoryStream::MemoryStream(uint32_t capacity, MemLabelId label)
    : m_Capacity(capacity)
    , m_Owned(true)
    , m_Label(label)
{
    m_Data = capacity > 0 ? static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(label, capacity, 16)) : nullptr;
    if (m_Data == nullptr)
        m_Capacity = 0;
}

MemoryStream::~MemoryStream()
{
    if (m_Owned && m_Data != nullptr)
        VZ_FREE(m_Label, m_Data);
}

physx::PxU32 MemoryStream::write(const void* source, physx::PxU32 count)
{
    if (!m_Owned || count == 0)
        return 0;
    if (uint64_t(m_Written) + count > m_Capacity)
    {
        // The growth is at least count and m_Written is at most m_Capacity, so one step is enough:
        // capacity 100 and a first write of 101 give 100 + 4096 = 4196.
        const uint64_t growth = count > 4096 ? uint64_t(count) * 2 : 4096;
        const uint64_t capacity = uint64_t(m_Capacity) + growth;
        if (capacity > UINT32_MAX)
            return 0;
        uint8_t* grown = static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(m_Label, size_t(capacity), 16));
        if (grown == nullptr)
            return 0;
        if (m_Written > 0)
            std::memcpy(grown, m_Data, m_Written);
        if (m_Data != nullptr)
            VZ_FREE(m_Label, m_Data);
        m_Data = grown;
        m_Capacity = uint32_t(capacity);
    }
    std::memcpy(m_Data + m_Written, source, count);
    m_Written += count;
    return count;
}

physx::PxU32 MemoryStream::read(void* destination, physx::PxU32 count)
{
    // Bounded by the bytes written: the rest of an owned buffer was never filled.
    const uint32_t left = m_Written > m_ReadPosition ? m_Written - m_ReadPosition : 0;
    const uint32_t copied = count < left ? count : left;
    if (copied > 0)
        std::memcpy(destination, m_Data + m_ReadPosition, copied);
    m_ReadPosition += copied;
    return copied;
}
