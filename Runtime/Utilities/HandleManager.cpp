/*
 * Picks a handle from the freed ones or from a running counter, and keeps the registered
 * per-handle arrays in step. Allocate settles on a handle first and then runs InitializeRecords on
 * it, while Free runs ClearRecords before queuing the handle. With a reuse delay the free array is
 * a queue read from m_ReadPosition; without one it is a stack popped at the back. When the counter
 * passes the capacity, Grow resizes the arrays before the handle is returned, so its records have
 * storage.
 */
#include "Runtime/Utilities/HandleManager.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

HandleManager::HandleManager()
    : m_Capacity(0)
    , m_NextUnused(0)
    , m_ReuseDelay(0)
    , m_ReadPosition(0)
    , m_FreeHandles(kMemDynamicArray)
    , m_HasRecords(false)
    , m_BitSets(kMemDynamicArray)
    , m_DataSets(kMemDynamicArray)
{
}

void HandleManager::AddBitSet(dynamic_array<uint32_t>* bits, uint32_t* setCount, bool newValue)
{
    m_BitSets.push_back(BitSet{bits, setCount, newValue});
    m_HasRecords = true;
    ResizeBits(m_BitSets.back(), m_Capacity);
}

void HandleManager::AddDataSet(uint32_t elementSize, void** data, const void* newValue, const void* freedValue)
{
    // The value pointers are stored, not the bytes behind them, so those must stay valid while
    // handles come and go.
    m_DataSets.push_back(DataSet{elementSize, data, newValue, freedValue});
    m_HasRecords = true;
    ResizeData(m_DataSets.back(), m_Capacity);
}

uint32_t HandleManager::AllocateQueuedOrUnused()
{
    // More than m_ReuseDelay handles must be waiting: with delay 2, read position 0 and handles 1,
    // 2, 3 freed, size 3 exceeds 2 and handle 1 is due.
    if (m_FreeHandles.size() <= size_t(m_ReuseDelay) + m_ReadPosition)
        return AllocateUnused();
    return TakeQueuedHandle();
}

uint32_t HandleManager::AllocateUnused()
{
    const uint32_t handle = m_NextUnused++;
    if (handle >= m_Capacity)
        Grow(m_Capacity == 0 ? 1 : m_Capacity * 2);
    return handle;
}

void HandleManager::InitializeRecords(uint32_t handle)
{
    for (BitSet& set : m_BitSets)
    {
        uint32_t& word = (*set.bits)[handle / 32];
        const uint32_t bit = 1u << (handle % 32);
        if (set.newValue)
        {
            ++*set.setCount;
            word |= bit;
        }
        else
        {
            word &= ~bit;
        }
    }
    for (DataSet& set : m_DataSets)
        if (set.newValue != nullptr)
            memcpy(static_cast<char*>(*set.data) + size_t(handle) * set.elementSize, set.newValue, set.elementSize);
}

uint32_t HandleManager::TakeQueuedHandle()
{
    // The oldest queued handle; the queue is moved back to the front once the consumed part
    // outweighs it.
    const uint32_t handle = m_FreeHandles[m_ReadPosition++];
    const size_t behind = m_FreeHandles.size() - m_ReadPosition;
    // No more entries are moved than were consumed, so the two ranges cannot overlap and the cost
    // per handle stays small.
    if (m_ReadPosition >= std::max<size_t>(m_ReuseDelay, behind))
    {
        memmove(m_FreeHandles.data(), m_FreeHandles.data() + m_ReadPosition, behind * sizeof(uint32_t));
        m_FreeHandles.resize_uninitialized(behind);
        m_ReadPosition = 0;
    }
    return handle;
}

void HandleManager::ClearRecords(uint32_t handle)
{
    for (BitSet& set : m_BitSets)
    {
        uint32_t& word = (*set.bits)[handle / 32];
        const uint32_t bit = 1u << (handle % 32);
        // A flag that is already clear must not lower the count a second time.
        if (word & bit)
            --*set.setCount;
        word &= ~bit;
    }
    for (DataSet& set : m_DataSets)
        if (set.freedValue != nullptr)
            memcpy(static_cast<char*>(*set.data) + size_t(handle) * set.elementSize, set.freedValue, set.elementSize);
}

void HandleManager::Clear()
{
    m_FreeHandles.free_storage();
    m_NextUnused = 0;
    m_ReadPosition = 0;
}

void HandleManager::Grow(uint32_t capacity)
{
    for (BitSet& set : m_BitSets)
        ResizeBits(set, capacity);
    for (DataSet& set : m_DataSets)
        ResizeData(set, capacity);
    m_Capacity = capacity;
}

void HandleManager::ResizeBits(BitSet& set, uint32_t capacity)
{
    const size_t words = (size_t(capacity) + 31) / 32;
    if (set.bits->size() != words)
        set.bits->resize_initialized(words, true);
}

void HandleManager::ResizeData(DataSet& set, uint32_t capacity)
{
    // A set registered before the first handle gets no block yet. Later growth may move the block,
    // so pointers into it do not survive.
    if (capacity == 0)
        return;
    *set.data = VZ_REALLOC_ALIGNED(kMemDefault, *set.data, size_t(set.elementSize) * capacity, 16);
}
