/*
 * Keeps file bytes in one buffer, so reads are a single copy and LockData can hand out the buffer
 * itself. Every operation that may need more room goes through Reserve, whose refusal for borrowed
 * bytes makes WriteData and SetSize stop at the capacity. The inherited mutex guards the buffer
 * pointer, which growth can change.
 */
#include "Runtime/VirtualFileSystem/MemoryFileSystem/SingleBlockMemoryFileData.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelId label, void* bytes, uint64_t size, bool takeOwnership)
    : MemoryFileData(label)
{
    // Given bytes count as contents at once, so size and capacity start equal. A buffer made here
    // starts with size 0 and is always owned.
    if (bytes != nullptr)
    {
        m_Bytes = static_cast<uint8_t*>(bytes);
        m_Size = size;
        m_Capacity = size;
        m_Owned = takeOwnership;
    }
    else if (size > 0)
        Reserve(size, true);
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned && m_Bytes != nullptr)
        VZ_FREE(m_Label, m_Bytes);
}

bool SingleBlockMemoryFileData::Reserve(uint64_t capacity, bool exact)
{
    if (capacity <= m_Capacity)
        return true;
    if (!m_Owned)
        return false;
    // Doubling keeps a run of small appends from reallocating each time: from 16, a need of 20
    // gives 32, a need of 40 gives 40. With exact, 20 gives 20.
    uint64_t grown = exact ? capacity : (m_Capacity * 2 > capacity ? m_Capacity * 2 : capacity);
    m_Bytes = static_cast<uint8_t*>(VZ_REALLOC_ALIGNED(m_Label, m_Bytes, size_t(grown), 16));
    // A write may start beyond the old end, and the gap must read as zeros.
    memset(m_Bytes + m_Capacity, 0, size_t(grown - m_Capacity));
    m_Capacity = grown;
    return true;
}

uint64_t SingleBlockMemoryFileData::ReadData(uint64_t position, uint64_t size, void* destination)
{
    MutexAutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    uint64_t count = size < m_Size - position ? size : m_Size - position;
    memcpy(destination, m_Bytes + position, size_t(count));
    return count;
}

uint64_t SingleBlockMemoryFileData::WriteData(uint64_t position, uint64_t size, const void* source)
{
    MutexAutoLock lock(m_Mutex);
    if (size == 0 || position + size < position)
        return 0;
    uint64_t end = position + size;
    // Borrowed bytes are full at their capacity: 20 bytes at position 0 of 16 store 16, and the
    // return value tells the caller.
    if (!Reserve(end, false))
    {
        if (position >= m_Capacity)
            return 0;
        end = m_Capacity;
    }
    memcpy(m_Bytes + position, source, size_t(end - position));
    if (end > m_Size)
        m_Size = end;
    return end - position;
}

void SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    MutexAutoLock lock(m_Mutex);
    if (!Reserve(size, true))
        size = m_Capacity;
    // Clears the cut-off part so that it reads as zeros if the size grows again. Borrowed bytes
    // are the caller's and are left as they are.
    if (m_Owned && size < m_Size)
        memset(m_Bytes + size, 0, size_t(m_Size - size));
    m_Size = size;
}

uint64_t SingleBlockMemoryFileData::GetSize()
{
    MutexAutoLock lock(m_Mutex);
    return m_Size;
}

bool SingleBlockMemoryFileData::LockData(void*& bytes)
{
    m_Mutex.Lock();
    // The pointer stays valid while the mutex is held, since another thread cannot grow and move
    // the buffer before UnlockData.
    bytes = m_Size > 0 ? m_Bytes : nullptr;
    return true;
}

void SingleBlockMemoryFileData::UnlockData(void* bytes)
{
    m_Mutex.Unlock();
}

// The copy owns its buffer even when this object only borrows, so the copy can grow.
MemoryFileData* SingleBlockMemoryFileData::Clone()
{
    MutexAutoLock lock(m_Mutex);
    SingleBlockMemoryFileData* copy = VZ_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, nullptr, m_Size, true);
    if (m_Size > 0)
        memcpy(copy->m_Bytes, m_Bytes, size_t(m_Size));
    copy->m_Size = m_Size;
    return copy;
}
