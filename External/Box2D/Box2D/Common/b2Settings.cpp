/*
 * Hands out the 2D engine's memory at three levels and holds its one tuning record. The
 * small-block pool and the engine entry points record everything under one fixed unit and line,
 * whatever the caller. The pool turns a request size into a class through a shared lookup table,
 * then pops that class's free list or carves a new chunk into it. The scratch stack advances an
 * offset through its inline buffer and falls back to the heap, undoing each push in reverse.
 * Neither keeps a size the caller can ask for, so callers must release with the right size or in
 * the right order.
 */
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The unit and line the engine's allocations are recorded under.
const char* const kAllocationUnit = "External/Box2D/Box2D/Common/b2Settings";
constexpr int32_t kAllocationLine = 32;

// Must stay in ascending order and end at kMaxBlockSize, because BuildSizeMap walks it once and
// never checks the index.
constexpr int32_t kBlockSizes[b2SmallBlockPool::kClassCount] = {16, 32, 64, 96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640};

// Entry n (1 to 640): the index of the smallest class not below n. Built by the first pool.
uint8_t s_SizeMap[b2SmallBlockPool::kMaxBlockSize + 1];
bool s_SizeMapBuilt = false;

// One pass is enough: n grows by one and each class is larger than the last, so at most one step
// up is needed per n. At n = 17 the class moves from 0 (16 bytes) to 1 (32 bytes) and stays there
// up to 32.
void BuildSizeMap()
{
    int32_t sizeClass = 0;
    s_SizeMap[0] = 0;
    for (int32_t n = 1; n <= b2SmallBlockPool::kMaxBlockSize; ++n)
    {
        if (n > kBlockSizes[sizeClass])
            ++sizeClass;
        s_SizeMap[n] = static_cast<uint8_t>(sizeClass);
    }
    s_SizeMapBuilt = true;
}

b2TuningValues s_TuningValues;

// Heap blocks pushed beyond the scratch stack's table carry their size in a header of this size.
constexpr int32_t kOverflowHeader = 16;
}

void* b2EngineAlloc(size_t size, MemLabelId label)
{
    return AllocateWithLabel(size, 16, label, kAllocateOptionNone, kAllocationUnit, kAllocationLine);
}

void b2EngineFree(void* memory, MemLabelId label)
{
    FreeWithLabel(memory, label);
}

b2TuningValues& b2GetTuningValues()
{
    return s_TuningValues;
}

// No chunk is taken here; the first Allocate of each class does that. Only the array of chunk
// records is allocated, zeroed so that unused records hold a null memory pointer.
b2SmallBlockPool::b2SmallBlockPool(MemLabelId label)
    : m_ChunkCount(0)
    , m_ChunkCapacity(kChunkArrayIncrement)
    , m_Label(label)
{
    m_Chunks = static_cast<b2PoolChunk*>(b2EngineAlloc(sizeof(b2PoolChunk) * size_t(m_ChunkCapacity), m_Label));
    std::memset(m_Chunks, 0, sizeof(b2PoolChunk) * size_t(m_ChunkCapacity));
    for (FreeBlock*& head : m_FreeLists)
        head = nullptr;
    if (!s_SizeMapBuilt)
        BuildSizeMap();
}

// Blocks still live inside chunks go with their chunk. Requests above 640 bytes are not in the
// chunk array, so they must have been given back through Free before this.
b2SmallBlockPool::~b2SmallBlockPool()
{
    for (int32_t i = 0; i < m_ChunkCount; ++i)
        b2EngineFree(m_Chunks[i].memory, m_Label);
    b2EngineFree(m_Chunks, m_Label);
}

int32_t b2SmallBlockPool::SizeClassOf(int32_t size)
{
    // This is static and may run before any pool exists, so it builds the table itself. The size
    // is used as an index unchecked.
    if (!s_SizeMapBuilt)
        BuildSizeMap();
    return s_SizeMap[size];
}

int32_t b2SmallBlockPool::BlockSizeOfClass(int32_t sizeClass)
{
    return kBlockSizes[sizeClass];
}

void* b2SmallBlockPool::Allocate(int32_t size)
{
    if (size <= 0)
        return nullptr;
    if (size > kMaxBlockSize)
        return b2EngineAlloc(size_t(size), m_Label);

    const int32_t sizeClass = s_SizeMap[size];
    if (FreeBlock* block = m_FreeLists[sizeClass])
    {
        m_FreeLists[sizeClass] = block->next;
        return block;
    }

    if (m_ChunkCount == m_ChunkCapacity)
    {
        b2PoolChunk* old = m_Chunks;
        m_ChunkCapacity += kChunkArrayIncrement;
        m_Chunks = static_cast<b2PoolChunk*>(b2EngineAlloc(sizeof(b2PoolChunk) * size_t(m_ChunkCapacity), m_Label));
        // Only the records move; the chunks stay where they are, so blocks already handed out
        // remain valid.
        std::memcpy(m_Chunks, old, sizeof(b2PoolChunk) * size_t(m_ChunkCount));
        std::memset(m_Chunks + m_ChunkCount, 0, sizeof(b2PoolChunk) * size_t(kChunkArrayIncrement));
        b2EngineFree(old, m_Label);
    }

    b2PoolChunk& chunk = m_Chunks[m_ChunkCount];
    chunk.memory = b2EngineAlloc(size_t(kChunkSize), m_Label);
    chunk.blockSize = kBlockSizes[sizeClass];
    const int32_t blockCount = kChunkSize / chunk.blockSize;
    char* base = static_cast<char*>(chunk.memory);
    // The links are written into the free blocks themselves, which works because even the smallest
    // block, 16 bytes, holds a pointer. For 640-byte blocks there are 16384 / 640 = 25, and the
    // last 384 bytes of the chunk stay unused.
    for (int32_t i = 0; i < blockCount - 1; ++i)
        reinterpret_cast<FreeBlock*>(base + i * chunk.blockSize)->next = reinterpret_cast<FreeBlock*>(base + (i + 1) * chunk.blockSize);
    reinterpret_cast<FreeBlock*>(base + (blockCount - 1) * chunk.blockSize)->next = nullptr;
    // The first block goes straight to the caller, so the list starts at the second. A second one
    // exists for every class, as the largest still gives 25 blocks.
    m_FreeLists[sizeClass] = reinterpret_cast<FreeBlock*>(base + chunk.blockSize);
    ++m_ChunkCount;
    return base;
}

// The size alone picks the route, since nothing is stored with the block. For pooled sizes the
// link overwrites the block's first bytes, so memory must not be null and its contents are lost.
void b2SmallBlockPool::Free(void* memory, int32_t size)
{
    if (size <= 0)
        return;
    if (size > kMaxBlockSize)
    {
        b2EngineFree(memory, m_Label);
        return;
    }
    const int32_t sizeClass = s_SizeMap[size];
    FreeBlock* block = static_cast<FreeBlock*>(memory);
    block->next = m_FreeLists[sizeClass];
    m_FreeLists[sizeClass] = block;
}

b2ScratchStack::b2ScratchStack(MemLabelId label)
    : m_Label(label)
{
}

void* b2ScratchStack::Push(int32_t size)
{
    char* data;
    if (m_EntryCount == kMaxEntries)
    {
        // Past the table: served from the heap with its size in front, so that the release needs
        // no entry.
        VZ_ASSERT(m_EntryCount < kMaxEntries, "the 2D scratch stack holds at most 32 live blocks");
        char* block = static_cast<char*>(
            AllocateWithLabel(size_t(size) + kOverflowHeader, 16, kMemTempAlloc, kAllocateOptionNone, kAllocationUnit, kAllocationLine));
        *reinterpret_cast<int32_t*>(block) = size;
        // The header is a full 16 bytes for a 4-byte size, which keeps the returned address
        // 16-byte aligned.
        data = block + kOverflowHeader;
        ++m_OverflowCount;
    }
    else
    {
        Entry& entry = m_Entries[m_EntryCount];
        entry.size = size;
        // Blocks in the buffer start 16-byte aligned whatever the size of the block before them.
        const int32_t advance = (size + 15) & ~15;
        // A block that does not fit leaves m_TopOffset alone, so a smaller one pushed later can
        // still use the rest of the buffer.
        if (m_TopOffset + advance > kBufferSize)
        {
            entry.data =
                static_cast<char*>(AllocateWithLabel(size_t(size), 16, kMemTempAlloc, kAllocateOptionNone, kAllocationUnit, kAllocationLine));
            entry.heap = true;
        }
        else
        {
            entry.data = m_Buffer + m_TopOffset;
            entry.heap = false;
            m_TopOffset += advance;
        }
        data = entry.data;
        ++m_EntryCount;
    }
    // Totals count the requested bytes, not the rounded ones: a push of 10 adds 10 here but 16 to
    // the offset.
    m_CurrentTotal += size;
    if (m_CurrentTotal > m_PeakTotal)
        m_PeakTotal = m_CurrentTotal;
    return data;
}

void b2ScratchStack::Release(void* memory)
{
    // Overflow blocks exist only while the table is full, so they are newer than every entry and
    // must go first. Here the pointer does matter: the header with the size is found from it.
    if (m_OverflowCount > 0)
    {
        char* block = static_cast<char*>(memory) - kOverflowHeader;
        m_CurrentTotal -= *reinterpret_cast<int32_t*>(block);
        FreeWithLabel(block, kMemTempAlloc);
        --m_OverflowCount;
        return;
    }
    if (m_EntryCount == 0)
        return;
    Entry& entry = m_Entries[m_EntryCount - 1];
    if (entry.heap)
        FreeWithLabel(entry.data, kMemTempAlloc);
    else
        m_TopOffset -= (entry.size + 15) & ~15;
    // The entry supplies the size, so the same rounding as in Push brings the offset back exactly.
    m_CurrentTotal -= entry.size;
    --m_EntryCount;
}
