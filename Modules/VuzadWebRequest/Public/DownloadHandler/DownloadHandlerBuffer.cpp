#include "Modules/VuzadWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include <algorithm>
#include <cstring>

DownloadHandlerBuffer::~DownloadHandlerBuffer()
{
    FreeWithLabel(m_Data, kMemWebRequest);
}

bool DownloadHandlerBuffer::SetCapacity(size_t capacity)
{
    void* grown = ReallocateWithLabel(m_Data, capacity, 16, kMemWebRequest, kAllocNullOnFailure, VZ_SOURCE_UNIT, __LINE__);
    if (grown == nullptr)
        return false;
    m_Data = static_cast<uint8_t*>(grown);
    m_Capacity = capacity;
    return true;
}

size_t DownloadHandlerBuffer::ReceiveData(const uint8_t* bytes, size_t length)
{
    if (m_OutOfMemory)
        return 0;
    if (length > m_Limit - m_Size)
    {
        m_OutOfMemory = true;
        return 0;
    }
    const size_t needed = m_Size + length;
    // Without an announced length the buffer keeps room beyond what arrived, so that its progress
    // stays below 1 until the body is done.
    if (needed > m_Capacity || (needed == m_Capacity && !m_LengthAnnounced && needed < m_Limit))
    {
        // The array's doubling rule (minimum 1), kept within the limit.
        size_t capacity = std::max<size_t>(m_Capacity, 1);
        while (capacity < needed || (capacity == needed && !m_LengthAnnounced && capacity < m_Limit))
            capacity = capacity > m_Limit / 2 ? m_Limit : capacity * 2;
        if (!SetCapacity(capacity) && !SetCapacity(needed))
        {
            m_OutOfMemory = true;
            return 0;
        }
    }
    if (length != 0)
        std::memcpy(m_Data + m_Size, bytes, length);
    m_Size = needed;
    AddReceivedBytes(length);
    return length;
}

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length)
{
    // One allocation for a body of known size, but never more than a bounded step ahead of what
    // arrived, whatever the server announces.
    m_LengthAnnounced = true;
    const uint64_t ahead = std::min<uint64_t>({length, m_Size + uint64_t{kMaxReserveAhead}, m_Limit});
    if (ahead > m_Capacity && !m_OutOfMemory)
        SetCapacity(static_cast<size_t>(ahead));
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    if (m_Capacity == 0)
        return 0.0f;
    return std::min(1.0f, static_cast<float>(static_cast<double>(m_Size) / static_cast<double>(m_Capacity)));
}
