#pragma once
// A reference-counted, copy-on-write array of points that a renderer shares with the frame's
// geometry jobs: the line renderer's positions and the trail renderer's recorded points. A job
// holds a reference while it reads; every writer first calls Unshare and stores the result.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/dynamic_array.h"

template<typename T>
class SharedPointArray
{
public:
    explicit SharedPointArray(MemLabelId owner)
        : label(owner)
        , points(owner)
    {
    }
    static SharedPointArray* Create(MemLabelId label) { return VZ_NEW(SharedPointArray, label)(label); }
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one frees the block.
    static void Release(SharedPointArray* block)
    {
        if (block == nullptr || block->m_RefCount.fetch_sub(1, std::memory_order_release) != 1)
            return;
        std::atomic_thread_fence(std::memory_order_acquire);
        const MemLabelId owner = block->label;
        VZ_DELETE(block, owner);
    }
    // The block itself when this holder is its only one, else a private copy of exactly the
    // points (the shared block loses one reference).
    static SharedPointArray* Unshare(SharedPointArray* block)
    {
        if (block->GetRefCount() == 1)
            return block;
        SharedPointArray* copy = Create(block->label);
        copy->points.assign(block->points.begin(), block->points.end());
        Release(block);
        return copy;
    }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    MemLabelId label;
    dynamic_array<T> points;

private:
    std::atomic<int32_t> m_RefCount{1};
};
