#pragma once
// A lock-free pool of fixed-size records (16-byte aligned) for recycling between threads. While a
// record is on the list its first word is the list's link; a taken record belongs to the taker.
// Taking from an empty list allocates a fresh record, so the pool grows to the peak in use.
#include <cstddef>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/AtomicQueue.h"

class ConcurrentFreeList
{
public:
    // Called on every freshly allocated record (zero-filled before), e.g. to construct it, and on
    // every record the list frees, e.g. to destroy it.
    typedef void (*InitializeFunc)(void* record);
    typedef void (*DestroyFunc)(void* record);

    ConcurrentFreeList(size_t recordSize, int32_t count, MemLabelId label, InitializeFunc initialize = nullptr, DestroyFunc destroy = nullptr);
    // Frees every record on the list; taken records are their holders' to give back first.
    ~ConcurrentFreeList();
    ConcurrentFreeList(const ConcurrentFreeList&) = delete;
    ConcurrentFreeList& operator=(const ConcurrentFreeList&) = delete;

    void* Take();
    void Return(void* record);
    // Frees a record that will not come back (allocated by a list of the same label).
    static void FreeRecord(void* record, MemLabelId label);

    size_t GetRecordSize() const { return m_RecordSize; }

private:
    void* NewRecord();

    AtomicStack m_Free;
    size_t m_RecordSize;
    MemLabelId m_Label;
    InitializeFunc m_Initialize;
    DestroyFunc m_Destroy;
};
