#pragma once
// The interface of every allocator the memory manager routes a label to, with the shared
// statistics every allocator keeps for memory reports.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Threads/ReadWriteSpinLock.h"

class BaseAllocator
{
public:
    // singleThreadedStatistics: only the owning thread touches the allocator, so the
    // statistics are updated without the lock.
    explicit BaseAllocator(const char* name, bool singleThreadedStatistics = false);
    virtual ~BaseAllocator() = default;
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    // The alignment is already normalised by the memory manager: at least 16, a multiple of 16.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void* Reallocate(void* ptr, size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* ptr) = 0;
    // Frees the pointer when this allocator owns it; false otherwise.
    virtual bool TryDeallocate(void* ptr);
    virtual bool Contains(const void* ptr) const = 0;
    virtual size_t GetPtrSize(const void* ptr) const = 0;
    // Whether the allocator serves the calling thread.
    virtual bool IsAssigned() const { return true; }
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() const { return (size_t)m_AllocatedBytes.load(std::memory_order_relaxed); }
    virtual size_t GetReservedMemorySize() const { return (size_t)m_ReservedBytes.load(std::memory_order_relaxed); }
    virtual size_t GetPeakAllocatedMemorySize() const { return (size_t)m_PeakAllocatedBytes.load(std::memory_order_relaxed); }
    virtual size_t GetBookKeepingMemorySize() const { return (size_t)m_BookKeepingBytes.load(std::memory_order_relaxed); }
    virtual int32_t GetNumberOfAllocations() const { return m_AllocationCount.load(std::memory_order_relaxed); }

    // Per-thread binding (the thread-local allocator binds the given allocator to the calling thread).
    virtual void ThreadInitialize(BaseAllocator* allocator) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) {}

    const char* GetName() const { return m_Name; }
    int32_t GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    // One statistics update: allocated, bookkeeping and reserved bytes and the count change
    // together; the peak rises with the allocated bytes.
    void UpdateStatistics(int64_t allocatedDelta, int64_t bookKeepingDelta, int64_t reservedDelta, int32_t countDelta);
    void RegisterAllocation(size_t size, size_t overhead) { UpdateStatistics((int64_t)size, (int64_t)overhead, (int64_t)(size + overhead), 1); }
    void RegisterDeallocation(size_t size, size_t overhead) { UpdateStatistics(-(int64_t)size, -(int64_t)overhead, -(int64_t)(size + overhead), -1); }
    // For an allocator that counts batches of updates elsewhere: it folds them in, and its reports
    // read the fields and its own counts together, under this lock.
    ReadWriteSpinLock& GetStatisticsLock() const { return m_StatisticsLock; }
    // With the lock held: the deltas as in UpdateStatistics, and the peak rises to the allocated
    // bytes before the batch plus batchPeak (the highest running total within the batch).
    void MergeStatisticsWhileLocked(int64_t allocatedDelta, int64_t bookKeepingDelta, int64_t reservedDelta, int32_t countDelta, int64_t batchPeak);
    void RaisePeakWhileLocked(int64_t peak) const
    {
        if (peak > m_PeakAllocatedBytes.load(std::memory_order_relaxed))
            m_PeakAllocatedBytes.store(peak, std::memory_order_relaxed);
    }

private:
    const char* m_Name;
    int32_t m_AllocatorIdentifier;
    mutable ReadWriteSpinLock m_StatisticsLock;
    std::atomic<int32_t> m_AllocationCount{0};
    std::atomic<int64_t> m_AllocatedBytes{0};
    std::atomic<int64_t> m_ReservedBytes{0};
    mutable std::atomic<int64_t> m_PeakAllocatedBytes{0};
    std::atomic<int64_t> m_BookKeepingBytes{0};
    bool m_SingleThreadedStatistics;
};
