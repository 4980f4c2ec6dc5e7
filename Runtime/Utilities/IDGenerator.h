#pragma once
// Hands out small recyclable ids: a 24-bit slot index with an 8-bit generation above it that
// advances (wrapping 255 to 0) every time the slot is handed out. Slot 0 is reserved, so indices
// start at 1; the last freed index is reused first. No lock: one owner on the main thread.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class IDGenerator
{
public:
    static constexpr uint32_t kIndexMask = 0xFFFFFF;

    explicit IDGenerator(MemLabelId label);
    ~IDGenerator();
    IDGenerator(const IDGenerator&) = delete;
    IDGenerator& operator=(const IDGenerator&) = delete;

    // How many ids are handed out and not yet freed.
    uint32_t GetTakenCount() const;

    // (generation << 24) | index.
    uint32_t Allocate();
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    // Takes a plain index (not a handle); the slot keeps its generation. An index the generator
    // does not hold (handed out before a reset) is ignored.
    void Free(uint32_t index);
    // Frees the slots; the first free index becomes 0xFFFFFFFF. A reset generator holds no
    // memory and starts afresh (slot 0 reserved, indices from 1) on its next Allocate.
    void Reset();

private:
    // A used slot holds (generation << 24) | its index; a free one (generation << 24) | the next free index.
    dynamic_array<uint32_t> m_Slots;
    uint32_t m_FreeHead;
    static constexpr uint32_t kResetHead = 0xFFFFFFFF;
};
