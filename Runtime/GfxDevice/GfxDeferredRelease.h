#pragma once
// Objects whose readers may still run on other threads are released later: each waits in a
// process-wide queue with a chain of callbacks stamped with frame numbers. Draining with frame f
// runs, in chain order, every callback stamped up to f; an item whose chain is then empty, or
// that was marked done, drops the queue's reference.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDeferredReleaseItem
{
public:
    typedef void (*Callback)(void* userData);

    // Born with one reference, the creator's; allocated with VZ_NEW under label.
    explicit GfxDeferredReleaseItem(MemLabelId label);
    GfxDeferredReleaseItem(const GfxDeferredReleaseItem&) = delete;
    GfxDeferredReleaseItem& operator=(const GfxDeferredReleaseItem&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last reference destroys the item and frees it under its label.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    void SetDone() { m_Done.store(true, std::memory_order_release); }
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    void AddCallback(uint64_t frame, Callback callback, void* userData);
    // Runs the callbacks stamped up to frame, in chain order; true when none is left.
    bool RunCallbacksUpTo(uint64_t frame);

protected:
    virtual ~GfxDeferredReleaseItem() = default;

private:
    struct Stamped
    {
        uint64_t frame;
        Callback callback;
        void* userData;
    };

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    std::atomic<bool> m_Done{false};
    Mutex m_Mutex;
    dynamic_array<Stamped> m_Chain;
};

// The queue takes a reference of its own.
void EnqueueDeferredRelease(GfxDeferredReleaseItem* item);
void DrainDeferredReleases(uint64_t frame);
// Drains with the largest frame number and destroys the queue; a later use creates it again.
void ShutdownDeferredReleases();
