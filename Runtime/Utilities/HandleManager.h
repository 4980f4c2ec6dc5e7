#pragma once
// Hands out small integer handles and reuses freed ones: the most recently freed first, or, with
// a reuse delay, only after that many further handles were freed behind it. Keeps per-handle bit
// flags and per-handle data records in arrays indexed by handle, which it grows with the
// capacity. Not synchronised.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class HandleManager
{
public:
    HandleManager();
    HandleManager(const HandleManager&) = delete;
    HandleManager& operator=(const HandleManager&) = delete;

    void SetReuseDelay(uint32_t delay) { m_ReuseDelay = delay; }
    // Bit h of bits is handle h's flag; setCount counts the set flags; a new handle's flag takes
    // newValue. The array should use label "Default".
    void AddBitSet(dynamic_array<uint32_t>* bits, uint32_t* setCount, bool newValue);
    // *data holds elementSize bytes per handle (reallocated under label "Default", alignment 16,
    // and freed by the owner with that label); a new handle's element receives a copy of
    // newValue, a freed one of freedValue (null: left as it is).
    void AddDataSet(uint32_t elementSize, void** data, const void* newValue, const void* freedValue);

    // Inline: the texture-ID pool calls these under its lock, so the common case (no per-handle
    // records, no reuse delay) is a few instructions.
    inline uint32_t Allocate();
    inline void Free(uint32_t handle);
    // Forgets every handle: the free array is released and numbering restarts at 0. The
    // capacity and the per-handle arrays stay.
    void Clear();

    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetNextUnused() const { return m_NextUnused; }

private:
    struct BitSet
    {
        dynamic_array<uint32_t>* bits;
        uint32_t* setCount;
        bool newValue;
    };
    struct DataSet
    {
        uint32_t elementSize;
        void** data;
        const void* newValue;
        const void* freedValue;
    };

    uint32_t AllocateQueuedOrUnused();
    uint32_t TakeQueuedHandle();
    uint32_t AllocateUnused();
    void InitializeRecords(uint32_t handle);
    void ClearRecords(uint32_t handle);
    void Grow(uint32_t capacity);
    static void ResizeBits(BitSet& set, uint32_t capacity);
    static void ResizeData(DataSet& set, uint32_t capacity);

    // What Allocate and Free touch first, together; the record lists only when m_HasRecords.
    uint32_t m_Capacity;
    uint32_t m_NextUnused;
    uint32_t m_ReuseDelay;
    uint32_t m_ReadPosition;
    dynamic_array<uint32_t> m_FreeHandles;
    bool m_HasRecords;
    dynamic_array<BitSet> m_BitSets;
    dynamic_array<DataSet> m_DataSets;
};

uint32_t HandleManager::Allocate()
{
    uint32_t handle;
    // Without a delay, the most recently freed handle when there is one past the read position;
    // otherwise the oldest queued handle or an unused one, out of line.
    if (m_ReuseDelay == 0 && m_FreeHandles.size() > m_ReadPosition)
    {
        handle = m_FreeHandles.back();
        m_FreeHandles.pop_back();
    }
    else
        handle = AllocateQueuedOrUnused();
    if (m_HasRecords)
        InitializeRecords(handle);
    return handle;
}

void HandleManager::Free(uint32_t handle)
{
    if (m_HasRecords)
        ClearRecords(handle);
    m_FreeHandles.push_back(handle);
}
