#pragma once
// The 2D engine's memory and tuning: its entry points into the engine's labelled allocator, the
// small-block pool for a world's many small objects, the scratch stack for a step's short-lived
// arrays, and the process-wide tuning values every part of the engine reads.
#include <cstddef>
#include <cstdint>
#include "Modules/Physics2D/Public/PhysicsJobOptions2D.h"
#include "Runtime/Allocator/MemoryLabels.h"

// Every large or growable block of the engine: alignment 16, never null.
void* b2EngineAlloc(size_t size, MemLabelId label);
void b2EngineFree(void* memory, MemLabelId label);

// The tolerances and limits the engine reads, published by the 2D physics settings; the values
// here are the settings' defaults, so the engine runs the same before any settings exist.
struct b2TuningValues
{
    float m_ContactOffset = 0.01f;
    float m_VelocityThreshold = 1.0f;
    float m_MaxLinearCorrection = 0.2f;
    // Radians.
    float m_MaxAngularCorrection = 8.0f * 0.017453292f;
    float m_MaxTranslation = 100.0f;
    float m_MaxTranslationSquared = 100.0f * 100.0f;
    // Radians.
    float m_MaxRotation = 360.0f * 0.017453292f;
    float m_MaxRotationSquared = (360.0f * 0.017453292f) * (360.0f * 0.017453292f);
    float m_Baumgarte = 0.2f;
    float m_TimeOfImpactBaumgarte = 0.75f;
    float m_TimeToSleep = 0.5f;
    float m_LinearSleepTolerance = 0.01f;
    // Radians.
    float m_AngularSleepTolerance = 2.0f * 0.017453292f;
    PhysicsJobOptions2D m_JobOptions;
};

// The one record; written only between steps (by the settings), read by step tasks without locks.
b2TuningValues& b2GetTuningValues();

// One chunk of a small-block pool: its block size and its 16 KiB of memory.
struct b2PoolChunk
{
    int32_t blockSize;
    void* memory;
};

// Serves requests of up to 640 bytes from free lists of fourteen size classes, carving 16 KiB
// chunks; larger requests go to the engine allocator. A freed block is the next one handed out for
// its class. Chunks are kept until the pool is destroyed. No locks.
class b2SmallBlockPool
{
public:
    static constexpr int32_t kChunkSize = 16 * 1024;
    static constexpr int32_t kMaxBlockSize = 640;
    static constexpr int32_t kClassCount = 14;
    static constexpr int32_t kChunkArrayIncrement = 128;

    explicit b2SmallBlockPool(MemLabelId label);
    ~b2SmallBlockPool();
    b2SmallBlockPool(const b2SmallBlockPool&) = delete;
    b2SmallBlockPool& operator=(const b2SmallBlockPool&) = delete;

    // Null for size 0.
    void* Allocate(int32_t size);
    // The size must be the one given to Allocate; size 0 does nothing.
    void Free(void* memory, int32_t size);

    // The smallest class not below the size (1 to 640), and a class's block size.
    static int32_t SizeClassOf(int32_t size);
    static int32_t BlockSizeOfClass(int32_t sizeClass);

    int32_t GetChunkCount() const { return m_ChunkCount; }
    int32_t GetChunkCapacity() const { return m_ChunkCapacity; }
    const b2PoolChunk* GetChunks() const { return m_Chunks; }
    MemLabelId GetLabel() const { return m_Label; }

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };

    b2PoolChunk* m_Chunks;
    int32_t m_ChunkCount;
    int32_t m_ChunkCapacity;
    MemLabelId m_Label;
    FreeBlock* m_FreeLists[kClassCount];
};

// A last-in-first-out allocator of one step's working memory: blocks come from a 100 KiB inline
// buffer while they fit and from the heap (label TempAlloc) when they do not. Releases come in
// exact reverse order of pushes. It keeps 32 entries; a push beyond them is reported as an
// assertion and served from the heap, so the table is never overrun.
class b2ScratchStack
{
public:
    static constexpr int32_t kBufferSize = 100 * 1024;
    static constexpr int32_t kMaxEntries = 32;

    explicit b2ScratchStack(MemLabelId label);
    b2ScratchStack(const b2ScratchStack&) = delete;
    b2ScratchStack& operator=(const b2ScratchStack&) = delete;

    void* Push(int32_t size);
    // Releases the newest live block (the pointer is not compared).
    void Release(void* memory);

    int32_t GetTopOffset() const { return m_TopOffset; }
    int32_t GetCurrentTotal() const { return m_CurrentTotal; }
    int32_t GetPeakTotal() const { return m_PeakTotal; }
    // Live blocks, those beyond the table included.
    int32_t GetEntryCount() const { return m_EntryCount + m_OverflowCount; }
    MemLabelId GetLabel() const { return m_Label; }
    // True when the block lies in the inline buffer.
    bool IsInBuffer(const void* memory) const
    {
        return static_cast<const char*>(memory) >= m_Buffer && static_cast<const char*>(memory) < m_Buffer + kBufferSize;
    }

private:
    struct Entry
    {
        char* data;
        int32_t size;
        bool heap;
    };

    alignas(16) char m_Buffer[kBufferSize];
    int32_t m_TopOffset = 0;
    int32_t m_CurrentTotal = 0;
    int32_t m_PeakTotal = 0;
    Entry m_Entries[kMaxEntries];
    int32_t m_EntryCount = 0;
    MemLabelId m_Label;
    // Blocks pushed while the table was full: heap blocks whose size sits in a header before them.
    int32_t m_OverflowCount = 0;
};
