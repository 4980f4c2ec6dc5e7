/*
 * Keeps the shared statistics, hands out allocator identifiers and supplies a default free that
 * checks ownership first. UpdateStatistics takes the lock itself unless the allocator is
 * single-threaded, while MergeStatisticsWhileLocked expects its caller to hold it. The base
 * getters read without the lock, so the counters are atomics although their writers are
 * serialised.
 */
#include "Runtime/Allocator/BaseAllocator.h"

namespace
{
constinit std::atomic<int32_t> s_NextAllocatorIdentifier{0};

// A separate load and store, not an atomic increment: two writers at once could lose an update, so
// callers need the lock or a single thread.
inline void Add(std::atomic<int64_t>& field, int64_t delta)
{
    field.store(field.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}
}

BaseAllocator::BaseAllocator(const char* name, bool singleThreadedStatistics)
    : m_Name(name)
    , m_AllocatorIdentifier(s_NextAllocatorIdentifier.fetch_add(1) + 1)
    , m_SingleThreadedStatistics(singleThreadedStatistics)
{
}

bool BaseAllocator::TryDeallocate(void* ptr)
{
    if (!Contains(ptr))
        return false;
    Deallocate(ptr);
    return true;
}

void BaseAllocator::UpdateStatistics(int64_t allocatedDelta, int64_t bookKeepingDelta, int64_t reservedDelta, int32_t countDelta)
{
    if (!m_SingleThreadedStatistics)
        m_StatisticsLock.WriteLock();
    Add(m_AllocatedBytes, allocatedDelta);
    Add(m_BookKeepingBytes, bookKeepingDelta);
    Add(m_ReservedBytes, reservedDelta);
    m_AllocationCount.store(m_AllocationCount.load(std::memory_order_relaxed) + countDelta, std::memory_order_relaxed);
    if (allocatedDelta > 0)
    {
        const int64_t allocated = m_AllocatedBytes.load(std::memory_order_relaxed);
        if (allocated > m_PeakAllocatedBytes.load(std::memory_order_relaxed))
            m_PeakAllocatedBytes.store(allocated, std::memory_order_relaxed);
    }
    if (!m_SingleThreadedStatistics)
        m_StatisticsLock.WriteUnlock();
}

void BaseAllocator::MergeStatisticsWhileLocked(int64_t allocatedDelta, int64_t bookKeepingDelta, int64_t reservedDelta, int32_t countDelta,
                                               int64_t batchPeak)
{
    // Read before the deltas go in, because batchPeak is relative to it: from 100 bytes, a batch
    // that peaks at 50 and ends at 10 gives a peak of 150 with 110 allocated.
    const int64_t before = m_AllocatedBytes.load(std::memory_order_relaxed);
    Add(m_AllocatedBytes, allocatedDelta);
    Add(m_BookKeepingBytes, bookKeepingDelta);
    Add(m_ReservedBytes, reservedDelta);
    m_AllocationCount.store(m_AllocationCount.load(std::memory_order_relaxed) + countDelta, std::memory_order_relaxed);
    RaisePeakWhileLocked(before + batchPeak);
}
