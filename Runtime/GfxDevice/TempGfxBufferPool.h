#pragma once
// The pool of short-lived GPU buffers, kept per size, target and stride (the most recently
// released handed out first) and destroyed once unused for more than the collection's maximum
// age. The render buffer manager owns the process's pool and installs it while it exists; the
// device's frame geometry and its teardown use it from here. Main thread, no lock.
#include <cstdint>
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Utilities/MemoryPool.h"

class GfxBuffer;

class TempGfxBufferPool
{
public:
    TempGfxBufferPool();
    ~TempGfxBufferPool();
    GfxBuffer* GetTempGfxBuffer(uint64_t size, uint32_t target, uint32_t stride);
    void ReleaseTempGfxBuffer(GfxBuffer* buffer);
    void GarbageCollect(int32_t maxAge);
    void ReleaseAll();

private:
    struct BufferEntry
    {
        BufferEntry* previous;
        BufferEntry* next;
        GfxBuffer* buffer;
        int32_t frameStamp;
    };
    struct Key
    {
        uint64_t size;
        uint32_t target;
        uint32_t stride;
        bool operator==(const Key& other) const { return size == other.size && target == other.target && stride == other.stride; }
    };
    struct KeyHash
    {
        uint32_t operator()(const Key& key) const;
    };
    typedef hash_map<Key, BufferEntry*, KeyHash> FreeMap;

    void DestroyEntry(BufferEntry* entry);

    MemoryPool m_EntryPool;
    FreeMap m_Free;
    int32_t m_FrameCounter = 0;
};

// The installed pool; null while no render buffer manager exists.
TempGfxBufferPool* GetTempGfxBufferPool();
void SetTempGfxBufferPool(TempGfxBufferPool* pool);
