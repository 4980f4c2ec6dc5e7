/*
 * Grows a byte block by doubling and copies it with its full capacity, taking and freeing storage
 * under the buffer's own label. Storage is first allocated by a non-empty Append, so an unused
 * buffer owns nothing.
 */
#include "Runtime/Core/Containers/GrowableBuffer.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const char* const kUnit = "Runtime/Containers/GrowableBuffer";
constexpr size_t kAlignment = 64;
}

GrowableBuffer::GrowableBuffer(const GrowableBuffer& other)
    : m_Label(other.m_Label)
    , m_Data(nullptr)
    , m_Capacity(other.m_Capacity)
    , m_Size(other.m_Size)
    , m_Extra(other.m_Extra)
{
    if (m_Capacity == 0)
        return;
    m_Data = static_cast<uint8_t*>(AllocateWithLabel(m_Capacity, kAlignment, m_Label, kAllocateOptionNone, kUnit, __LINE__));
    // Only the bytes in use are copied; the rest of the new block stays uninitialised.
    memcpy(m_Data, other.m_Data, m_Size);
}

GrowableBuffer::~GrowableBuffer()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, m_Label);
}

void GrowableBuffer::Append(const void* bytes, size_t count)
{
    if (count == 0)
        return;
    if (m_Size + count > m_Capacity)
    {
        // With capacity 64, size 60 and 200 more bytes, 128 and 256 are too small for 260, so 512
        // is chosen.
        uint64_t capacity = m_Capacity == 0 ? kAlignment : m_Capacity * 2;
        while (capacity < m_Size + count)
            capacity *= 2;
        m_Data = static_cast<uint8_t*>(ReallocateWithLabel(m_Data, capacity, kAlignment, m_Label, kAllocateOptionNone, kUnit, __LINE__));
        m_Capacity = capacity;
    }
    memcpy(m_Data + m_Size, bytes, count);
    m_Size += count;
}
