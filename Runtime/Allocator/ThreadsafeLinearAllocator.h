#pragma once
// Frame-lifetime memory for jobs: lock-free bump allocation in a set of large blocks. Every
// allocation is stamped with the frame it was made in and the frames it may live, so that stale
// frees and leaks are reported. A block is reused whole once its last allocation is freed.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    static constexpr uint32_t kLiveTag = 0xD06F0D;
    static constexpr uint32_t kFreedTag = 0xCDCDCD;
    static constexpr uint64_t kOverflowBit = 1ull << 8;
    static constexpr int kFrameSlots = 16;

    // Creates the first block at once.
    ThreadsafeLinearAllocator(int32_t blockSize, int32_t maxBlockCount, int32_t lifetime, bool lifetimeChecks, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* ptr, size_t size, size_t alignment) override;
    void Deallocate(void* ptr) override;
    bool TryDeallocate(void* ptr) override
    {
        Deallocate(ptr);
        return true;
    }
    bool Contains(const void* ptr) const override;
    size_t GetPtrSize(const void* ptr) const override { return (size_t)HeaderOf(ptr)[0]; }
    size_t GetAllocatedMemorySize() const override;
    void FrameMaintenance(bool cleanup) override;

    // What does not fit in the blocks is served under label TempOverflow.
    virtual void* AllocateOverflow(size_t bytes);
    virtual void DeallocateOverflow(void* start);
    virtual bool OverflowContains(const void* ptr) const;

    // The tag word of an allocation: block index (bits 0-7), overflow bit 8, offset from the
    // reserved piece (9-31), live or freed tag (32-55), frame mod 16 (56-59), lifetime (60-63).
    static uint64_t GetTagWord(const void* ptr) { return HeaderOf(ptr)[1]; }

    int64_t GetCurrentBlockIndex() const { return m_CurrentBlock.load(std::memory_order_acquire); }
    int64_t GetBlockCount() const { return m_BlockCount.load(std::memory_order_acquire); }
    uint32_t GetBlockUsedBytes(int64_t index) const { return (uint32_t)m_Blocks[index].usedAndLive.load(); }
    uint32_t GetBlockLiveCount(int64_t index) const { return (uint32_t)(m_Blocks[index].usedAndLive.load() >> 32); }
    int32_t GetBlockFreedBytes(int64_t index) const { return m_Blocks[index].freedBytes.load(); }
    int32_t GetBlockSize(int64_t index) const { return m_Blocks[index].size.load(); }
    int64_t GetOverflowCount() const { return m_OverflowCount.load(); }

private:
    struct Block
    {
        std::atomic<char*> memory{nullptr};
        std::atomic<int32_t> size{0};
        std::atomic<int32_t> freedBytes{0};
        // Used bytes in the low 32 bits, live allocations in the high 32: one addition changes both.
        std::atomic<uint64_t> usedAndLive{0};
    };
    static constexpr uint64_t kOneLive = 1ull << 32;

    static uint64_t* HeaderOf(const void* ptr) { return (uint64_t*)((char*)ptr - 16); }
    void* FinishAllocation(char* piece, size_t size, size_t alignment, uint64_t blockIndex, bool overflow);
    // Under the block mutex: makes a block with room for need current; false when none can be had.
    bool AcquireBlock(uint64_t need);
    // Under the block mutex: empties a block that has no live allocations; false if one appeared.
    static bool ResetBlock(Block& block);
    void WarnLeak(const char* message);

    Block* m_Blocks;
    std::atomic<int64_t> m_CurrentBlock{-1};
    std::atomic<int64_t> m_BlockCount{0};
    std::atomic<int64_t> m_OverflowCount{0};
    int32_t m_BlockSize;
    int32_t m_LargestBlock;
    int32_t m_MaxBlockCount;
    int32_t m_Lifetime;
    Mutex m_BlockMutex;
    std::atomic<uint32_t> m_FrameCounter{0};
    std::atomic<int32_t> m_LivePerFrame[kFrameSlots] = {};
    bool m_LifetimeChecks;
};
