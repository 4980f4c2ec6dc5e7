/*
 * Hands out memory by one atomic addition on the current block; a thread whose addition overshoots
 * the block settles its reservation under the mutex and moves the allocator to another block.
 * Requests too large for a block, or made while no block is current, go to the memory manager
 * instead. Two header words before each pointer carry its size and tag, and a free relies on them
 * to find the block or the overflow piece. Space comes back only when a block's live count reaches
 * zero, either when a block is sought or when a free finds none current.
 */
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include <cstring>
#include <new>
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Stale adders see a block being replaced as full: its used bytes carry this mark meanwhile.
constexpr uint64_t kReplacingMark = 0x40000000ull;

constexpr const char kDebugHint[] =
    "To Debug, enable the define: TLA_DEBUG_STACK_LEAK in ThreadsafeLinearAllocator. This will output the callstacks of the leaked allocations";
}

// The tag word limits the arguments: the block index has 8 bits, so at most 256 blocks, and the
// lifetime 4 bits, so at most 15 frames. If the block table cannot be allocated, the block limit
// becomes 0 and requests go to overflow.
ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int32_t blockSize, int32_t maxBlockCount, int32_t lifetime, bool lifetimeChecks,
                                                     const char* name)
    : BaseAllocator(name)
    , m_Blocks((Block*)LowLevelAllocator::Malloc(sizeof(Block) * (size_t)maxBlockCount))
    , m_BlockSize(blockSize)
    , m_LargestBlock(blockSize * 8)
    , m_MaxBlockCount(m_Blocks != nullptr ? maxBlockCount : 0)
    , m_Lifetime(lifetime)
    , m_LifetimeChecks(lifetimeChecks)
{
    // The table is raw memory, so the atomics of each entry must be constructed before use.
    for (int32_t i = 0; i < m_MaxBlockCount; ++i)
        new (&m_Blocks[i]) Block();
    MutexAutoLock lock(m_BlockMutex);
    AcquireBlock(0);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    MutexAutoLock lock(m_BlockMutex);
    const int64_t count = m_BlockCount.load();
    for (int64_t i = 0; i < count; ++i)
        LowLevelAllocator::Free(m_Blocks[i].memory.load());
    // Every entry was constructed, used or not, so all are destroyed before the table is freed.
    for (int32_t i = 0; i < m_MaxBlockCount; ++i)
        m_Blocks[i].~Block();
    LowLevelAllocator::Free(m_Blocks);
    m_BlockCount.store(0);
    m_CurrentBlock.store(-1);
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    // The extra bytes cover the worst case of alignment plus the 16-byte header: 100 bytes aligned
    // to 64 reserve 179.
    const uint64_t need = (uint64_t)size + alignment + 15;
    if (need <= (uint64_t)m_LargestBlock)
    {
        for (;;)
        {
            const int64_t current = m_CurrentBlock.load(std::memory_order_acquire);
            if (current < 0)
                break;
            Block& block = m_Blocks[current];
            // One addition reserves the bytes and counts the allocation as live, so once the piece
            // is reserved no other thread can find the block empty and reset it.
            const uint64_t produced = block.usedAndLive.fetch_add(need + kOneLive, std::memory_order_acq_rel) + need + kOneLive;
            const uint32_t used = (uint32_t)produced;
            if (used <= (uint32_t)block.size.load(std::memory_order_relaxed))
                return FinishAllocation(block.memory.load(std::memory_order_relaxed) + (used - need), size, alignment, (uint64_t)current, false);

            // It did not fit: take the reservation back, or when another thread allocated since,
            // count the piece as allocated and freed; then move to another block.
            bool gaveUp = false;
            {
                MutexAutoLock lock(m_BlockMutex);
                uint64_t expected = produced;
                // The exchange succeeds only if the word is unchanged since the addition.
                // Otherwise a later reservation may lie behind this one, and lowering the used
                // bytes could hand out its memory twice.
                if (!block.usedAndLive.compare_exchange_strong(expected, produced - need - kOneLive))
                {
                    block.usedAndLive.fetch_sub(kOneLive);
                    block.freedBytes.fetch_add((int32_t)need);
                }
                // Another thread may have switched blocks while this one waited for the mutex;
                // then the loop just tries the new one.
                if (m_CurrentBlock.load() == current && !AcquireBlock(need))
                {
                    int64_t expectedCurrent = current;
                    // With no current block, later requests go straight to overflow until a free
                    // empties a block.
                    gaveUp = m_CurrentBlock.compare_exchange_strong(expectedCurrent, -1);
                }
            }
            if (gaveUp)
                break;
        }
    }

    // Counted before the piece exists, so that Contains does not skip the overflow label for a
    // pointer already handed out.
    m_OverflowCount.fetch_add(1);
    char* piece = (char*)AllocateOverflow(need);
    if (piece == nullptr)
    {
        m_OverflowCount.fetch_sub(1);
        return nullptr;
    }
    return FinishAllocation(piece, size, alignment, 0, true);
}

void* ThreadsafeLinearAllocator::FinishAllocation(char* piece, size_t size, size_t alignment, uint64_t blockIndex, bool overflow)
{
    // Rounding down from piece + alignment + 15 leaves between 16 and alignment + 15 bytes in
    // front, so the header fits; alignment must be a power of two. A piece at 0x1000 with
    // alignment 64 gives 0x104F, rounded to 0x1040: offset 64.
    char* ptr = (char*)(((uintptr_t)piece + alignment + 15) & ~(uintptr_t)(alignment - 1));
    const uint64_t offset = (uint64_t)(ptr - piece);
    const uint64_t frame = m_FrameCounter.load(std::memory_order_relaxed) % kFrameSlots;
    uint64_t* header = HeaderOf(ptr);
    header[0] = size;
    header[1] = (overflow ? kOverflowBit : blockIndex) | (offset << 9) | ((uint64_t)kLiveTag << 32) | (frame << 56) | ((uint64_t)m_Lifetime << 60);
    // Deallocate lowers the same slot, using the frame kept in the tag and not the frame of the
    // free.
    m_LivePerFrame[frame].fetch_add(1);
    return ptr;
}

bool ThreadsafeLinearAllocator::ResetBlock(Block& block)
{
    uint64_t word = block.usedAndLive.load();
    // A late reservation by a thread that still held this block's index changes the word and makes
    // the exchange fail.
    if ((word >> 32) != 0 || !block.usedAndLive.compare_exchange_strong(word, 0))
        return false;
    // freedBytes changes only under the mutex, so no settlement can slip in between the exchange
    // and this store.
    block.freedBytes.store(0);
    return true;
}

// Tries the cheapest source first: an empty block that is large enough, then a new block in an
// unused table entry, then larger memory for the smallest empty block.
bool ThreadsafeLinearAllocator::AcquireBlock(uint64_t need)
{
    const int64_t current = m_CurrentBlock.load();
    const int64_t count = m_BlockCount.load();
    int64_t smallestFree = -1;
    for (int64_t i = 0; i < count; ++i)
    {
        Block& block = m_Blocks[i];
        if (i == current || (block.usedAndLive.load() >> 32) != 0)
            continue;
        if ((uint64_t)block.size.load() >= need)
        {
            if (ResetBlock(block))
            {
                m_CurrentBlock.store(i, std::memory_order_release);
                return true;
            }
            continue;
        }
        if (smallestFree < 0 || block.size.load() < m_Blocks[smallestFree].size.load())
            smallestFree = i;
    }

    uint64_t newSize = (uint64_t)m_BlockSize;
    // Sizes are whole multiples of the block size: a need of 5,000 with blocks of 4,096 gives
    // 8,192.
    if (need > newSize)
        newSize *= (need + m_BlockSize - 1) / m_BlockSize;

    if (count < m_MaxBlockCount)
    {
        char* memory = (char*)LowLevelAllocator::Malloc(newSize);
        if (memory == nullptr)
            return false;
        Block& block = m_Blocks[count];
        block.memory.store(memory);
        block.size.store((int32_t)newSize);
        block.freedBytes.store(0);
        block.usedAndLive.store(0);
        // Published after the fields are set, so that a reader who acquires the count sees the
        // block's memory and size.
        m_BlockCount.store(count + 1, std::memory_order_release);
        m_CurrentBlock.store(count, std::memory_order_release);
        UpdateStatistics(0, 0, (int64_t)newSize, 0);
        return true;
    }

    if (smallestFree < 0 || m_Blocks[smallestFree].size.load() >= m_LargestBlock)
        return false;
    Block& block = m_Blocks[smallestFree];
    uint64_t word = block.usedAndLive.load();
    if ((word >> 32) != 0 || !block.usedAndLive.compare_exchange_strong(word, kReplacingMark))
        return false;
    // The new memory is obtained before the old is freed, so on failure the block stays as it was
    // and only the mark is taken off.
    char* memory = (char*)LowLevelAllocator::Malloc(newSize);
    if (memory == nullptr)
    {
        block.usedAndLive.fetch_sub(kReplacingMark);
        return false;
    }
    LowLevelAllocator::Free(block.memory.load());
    // Must come before the new size is stored, since it needs the old one.
    UpdateStatistics(0, 0, (int64_t)newSize - block.size.load(), 0);
    block.memory.store(memory);
    block.size.store((int32_t)newSize);
    block.freedBytes.store(0);
    // Subtracting the mark keeps the reservations stale adders made meanwhile; they settle them
    // as allocated and freed under the mutex.
    block.usedAndLive.fetch_sub(kReplacingMark);
    m_CurrentBlock.store(smallestFree, std::memory_order_release);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    const size_t oldSize = GetPtrSize(ptr);
    // Shrinking in place leaves the header alone: after 64 bytes become 32, GetPtrSize still
    // returns 64 and the allocation keeps its original frame.
    if (oldSize >= size && ((uintptr_t)ptr & (alignment - 1)) == 0)
        return ptr;
    void* result = Allocate(size, alignment);
    // The old allocation stays valid on failure.
    if (result == nullptr)
        return nullptr;
    memcpy(result, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return result;
}

void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    uint64_t* header = HeaderOf(ptr);
    const uint64_t tag = header[1];
    // A freed tag also lands here, so a second free is reported as long as the memory has not been
    // reused.
    if (((tag >> 32) & 0xFFFFFF) != kLiveTag)
    {
        ErrorString("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!");
        return;
    }
    if ((tag & kOverflowBit) == 0 && (int64_t)(tag & 0xFF) >= m_BlockCount.load())
    {
        ErrorString("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!");
        return;
    }
    const uint32_t allocationFrame = (uint32_t)((tag >> 56) & 15);
    if (m_LifetimeChecks)
    {
        // Frames are known modulo 16, so a smaller current value has wrapped: for an allocation of
        // frame 14 freed in frame 19, now is 3 and becomes 19, an age of 5.
        uint32_t now = m_FrameCounter.load(std::memory_order_relaxed) % kFrameSlots;
        if (now < allocationFrame)
            now += kFrameSlots;
        if (allocationFrame + (uint32_t)m_Lifetime < now)
        {
            VZ_REPORT(kModeWarning,
                      "Internal: deleting an allocation that is older than its permitted lifetime of %d frames (age = %d)",
                      m_Lifetime,
                      (int)(now - allocationFrame));
        }
    }
    // Written before the live count drops, because from then on another thread may reset the block
    // and reuse these bytes.
    header[1] = (tag & ~(0xFFFFFFull << 32)) | ((uint64_t)kFreedTag << 32);
    m_LivePerFrame[allocationFrame].fetch_sub(1);

    if (tag & kOverflowBit)
    {
        DeallocateOverflow((char*)ptr - ((tag >> 9) & 0x7FFFFF));
        m_OverflowCount.fetch_sub(1);
        return;
    }
    const int64_t index = (int64_t)(tag & 0xFF);
    Block& block = m_Blocks[index];
    const uint64_t after = block.usedAndLive.fetch_sub(kOneLive, std::memory_order_acq_rel) - kOneLive;
    // While some block is current, an emptied one is left as it is; AcquireBlock finds and resets
    // it when it is needed.
    if ((after >> 32) == 0 && m_CurrentBlock.load() < 0)
    {
        // No block is current: the emptied block becomes current again.
        MutexAutoLock lock(m_BlockMutex);
        // Checked again under the mutex, as another thread may have made a block current in the
        // meantime.
        if (m_CurrentBlock.load() < 0 && ResetBlock(block))
            m_CurrentBlock.store(index, std::memory_order_release);
    }
}

bool ThreadsafeLinearAllocator::Contains(const void* ptr) const
{
    const int64_t count = m_BlockCount.load(std::memory_order_acquire);
    for (int64_t i = 0; i < count; ++i)
    {
        const char* memory = m_Blocks[i].memory.load(std::memory_order_relaxed);
        if ((const char*)ptr >= memory && (const char*)ptr < memory + m_Blocks[i].size.load(std::memory_order_relaxed))
            return true;
    }
    return m_OverflowCount.load() >= 1 && OverflowContains(ptr);
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize() const
{
    size_t total = 0;
    const int64_t count = m_BlockCount.load(std::memory_order_acquire);
    for (int64_t i = 0; i < count; ++i)
    {
        const uint64_t word = m_Blocks[i].usedAndLive.load();
        // A block without live allocations counts as zero even before it is reset. In other
        // blocks, freed pieces still count, since freedBytes holds only failed reservations.
        if ((word >> 32) != 0)
            total += (uint32_t)word - (uint32_t)m_Blocks[i].freedBytes.load();
    }
    return total;
}

void ThreadsafeLinearAllocator::WarnLeak(const char* message)
{
    VZ_REPORT(kModeWarningNoStack, "%s", message);
    VZ_REPORT(kModeWarningNoStack, "%s", kDebugHint);
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    const uint32_t frame = m_FrameCounter.load();
    // Looks at the slot of the frame exactly m_Lifetime back, before the counter moves on. The
    // comparison with the lifetime keeps the subtraction from wrapping in the first frames.
    if (m_LifetimeChecks && frame >= (uint32_t)m_Lifetime && m_LivePerFrame[(frame - (uint32_t)m_Lifetime) % kFrameSlots].load() != 0)
        WarnLeak("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak");
    // A separate load and store, so only one thread at a time may run this.
    m_FrameCounter.store(frame + 1);
    if (!cleanup)
        return;
    const int64_t count = m_BlockCount.load();
    for (int64_t i = 0; i < count; ++i)
    {
        if ((m_Blocks[i].usedAndLive.load() >> 32) != 0)
        {
            WarnLeak("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance");
            break;
        }
    }
}

void* ThreadsafeLinearAllocator::AllocateOverflow(size_t bytes)
{
    // Failure must come back as null, which Allocate passes on after undoing its count.
    return GetMemoryManager().Allocate(bytes, 16, kMemTempOverflow, kAllocNullOnFailure, VZ_SOURCE_UNIT, __LINE__);
}

void ThreadsafeLinearAllocator::DeallocateOverflow(void* start)
{
    FreeWithLabel(start, kMemTempOverflow);
}

bool ThreadsafeLinearAllocator::OverflowContains(const void* ptr) const
{
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
    return overflow != nullptr && overflow->Contains(ptr);
}
