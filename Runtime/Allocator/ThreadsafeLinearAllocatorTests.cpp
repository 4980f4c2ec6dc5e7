/*
 * Runs the allocator with small blocks so that a few requests reach each path: tagging, ageing,
 * overflow, block change and reuse, resizing and contention. The single-threaded tests read the
 * tag word and block counters directly and rely on each request reserving its size plus alignment
 * plus 15 bytes. Warnings are observed through a console capture, which is cleared between steps
 * so that a later check cannot match earlier text. The last test lets several threads fill and
 * check their own patterns, then verifies that the counters return to zero.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Blocks can grow to eight times this, 32,768 bytes; a larger reservation goes to overflow.
constexpr int32_t kBlock = 4096;

bool HasText(const TestConsoleCapture& console, const char* text)
{
    return console.GetText().find(text) != std::string::npos;
}
}

TEST(ThreadsafeLinearAllocator, AllocationsAreTaggedAndFreedOnce)
{
    TestConsoleCapture console;
    ThreadsafeLinearAllocator linear(kBlock, 4, 2, true, "linear");
    char* ptr = (char*)linear.Allocate(100, 64);
    ASSERT_NE(ptr, nullptr);
    EXPECT_EQ((uintptr_t)ptr % 64, 0u);
    EXPECT_TRUE(linear.Contains(ptr));
    EXPECT_EQ(linear.GetPtrSize(ptr), 100u);
    const uint64_t tag = ThreadsafeLinearAllocator::GetTagWord(ptr);
    EXPECT_EQ(tag & 0xFF, 0u);
    EXPECT_EQ(tag & ThreadsafeLinearAllocator::kOverflowBit, 0u);
    EXPECT_EQ((tag >> 32) & 0xFFFFFF, ThreadsafeLinearAllocator::kLiveTag);
    // The lifetime given to the constructor sits in the top four bits.
    EXPECT_EQ(tag >> 60, 2u);
    EXPECT_EQ(linear.GetBlockUsedBytes(0), 100u + 64 + 15);
    EXPECT_EQ(linear.GetAllocatedMemorySize(), 100u + 64 + 15);

    linear.Deallocate(ptr);
    // The tag can still be read after the free because the block keeps its memory.
    EXPECT_EQ((ThreadsafeLinearAllocator::GetTagWord(ptr) >> 32) & 0xFFFFFF, ThreadsafeLinearAllocator::kFreedTag);
    EXPECT_EQ(linear.GetBlockLiveCount(0), 0u);
    EXPECT_EQ(console.GetText(), "");
    // The freed tag makes this second free an invalid pointer.
    linear.Deallocate(ptr);
    EXPECT_TRUE(HasText(console, "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"));
}

TEST(ThreadsafeLinearAllocator, LifetimeAndLeakWarnings)
{
    TestConsoleCapture console;
    ThreadsafeLinearAllocator linear(kBlock, 4, 1, true, "linear");
    void* old = linear.Allocate(16, 16);
    void* fresh = linear.Allocate(16, 16);
    linear.FrameMaintenance(false);
    // The frame is now 1, and an age of 1 equals the permitted lifetime, so this free stays
    // silent.
    linear.Deallocate(fresh);
    EXPECT_EQ(console.GetText(), "");
    // Frame 1 looks one lifetime back to slot 0, where old is still counted.
    linear.FrameMaintenance(false);
    EXPECT_TRUE(HasText(console, "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak\n"));
    EXPECT_TRUE(HasText(console,
                        "To Debug, enable the define: TLA_DEBUG_STACK_LEAK in ThreadsafeLinearAllocator. This will output the callstacks of the "
                        "leaked allocations\n"));
    console.Clear();
    // The counter is at 2, so 0 + 1 < 2 holds and the age is reported as 2.
    linear.Deallocate(old);
    EXPECT_TRUE(HasText(console, "Internal: deleting an allocation that is older than its permitted lifetime of 1 frames (age = 2)"));

    console.Clear();
    linear.Allocate(16, 16);
    // Nothing was allocated in frame 1, so only the cleanup check finds this allocation, through
    // the live count of its block.
    linear.FrameMaintenance(true);
    EXPECT_TRUE(HasText(console, "Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance\n"));

    // Without lifetime checks nothing is reported for old allocations.
    ThreadsafeLinearAllocator unchecked(kBlock, 4, 1, false, "unchecked");
    void* ptr = unchecked.Allocate(16, 16);
    for (int i = 0; i < 3; ++i)
        unchecked.FrameMaintenance(false);
    console.Clear();
    unchecked.Deallocate(ptr);
    EXPECT_EQ(console.GetText(), "");
}

TEST(ThreadsafeLinearAllocator, HugeRequestsGoToTheOverflowLabel)
{
    ThreadsafeLinearAllocator linear(kBlock, 4, 4, true, "linear");
    // The reservation is 32,769 + 16 + 15 = 32,800 bytes, above the largest block of 32,768, so no
    // block is tried.
    char* huge = (char*)linear.Allocate(8 * kBlock + 1, 16);
    ASSERT_NE(huge, nullptr);
    const uint64_t tag = ThreadsafeLinearAllocator::GetTagWord(huge);
    EXPECT_NE(tag & ThreadsafeLinearAllocator::kOverflowBit, 0u);
    EXPECT_EQ(linear.GetOverflowCount(), 1);
    // Undoes the alignment shift kept in the tag, giving the address the overflow allocator handed
    // out.
    char* piece = huge - ((tag >> 9) & 0x7FFFFF);
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(kMemTempOverflow);
    EXPECT_TRUE(overflow->Contains(piece));
    memset(huge, 1, 8 * kBlock + 1);
    linear.Deallocate(huge);
    EXPECT_EQ(linear.GetOverflowCount(), 0);
    EXPECT_FALSE(overflow->Contains(piece));
}

TEST(ThreadsafeLinearAllocator, FullBlocksAreReplacedAndEmptiedBlocksReused)
{
    ThreadsafeLinearAllocator linear(kBlock, 2, 4, true, "linear");
    // Three pieces of 1,055 bytes fill most of a 4,096-byte block; the fourth opens block 1.
    std::vector<void*> first;
    for (int i = 0; i < 3; ++i)
        first.push_back(linear.Allocate(1024, 16));
    void* second = linear.Allocate(1024, 16);
    EXPECT_EQ(linear.GetBlockCount(), 2);
    EXPECT_EQ(linear.GetCurrentBlockIndex(), 1);
    EXPECT_EQ(ThreadsafeLinearAllocator::GetTagWord(second) & 0xFF, 1u);
    EXPECT_EQ(linear.GetReservedMemorySize(), 2u * kBlock);
    // The failed reservation in block 0 was taken back.
    EXPECT_EQ(linear.GetBlockUsedBytes(0), 3u * 1055);

    // Block 1 is current, so these frees leave the used bytes of block 0 alone until AcquireBlock
    // resets it.
    for (void* ptr : first)
        linear.Deallocate(ptr);
    // Block 1 is full and no new block may be made: the free block 0 becomes current again.
    for (int i = 0; i < 3; ++i)
        linear.Allocate(1024, 16);
    EXPECT_EQ(linear.GetCurrentBlockIndex(), 0);
    // Only the last of the three pieces is here; the other two joined second in block 1.
    EXPECT_EQ(linear.GetBlockUsedBytes(0), 1055u);
    EXPECT_EQ(linear.GetBlockCount(), 2);
}

TEST(ThreadsafeLinearAllocator, EmptiedBlockBecomesCurrentWhenNoneIs)
{
    ThreadsafeLinearAllocator linear(kBlock, 1, 4, true, "linear");
    // Reserves 2,031 bytes; with the 3,031 of the next request that makes 5,062, past the end of
    // the block.
    void* small = linear.Allocate(2000, 16);
    // Does not fit the rest of the only block, and no other block may be made: overflow.
    void* overflowing = linear.Allocate(3000, 16);
    EXPECT_NE(ThreadsafeLinearAllocator::GetTagWord(overflowing) & ThreadsafeLinearAllocator::kOverflowBit, 0u);
    EXPECT_EQ(linear.GetCurrentBlockIndex(), -1);
    // The last live piece goes while no block is current, so Deallocate itself resets block 0.
    linear.Deallocate(small);
    EXPECT_EQ(linear.GetCurrentBlockIndex(), 0);
    EXPECT_EQ(linear.GetBlockUsedBytes(0), 0u);
    linear.Deallocate(overflowing);
}

TEST(ThreadsafeLinearAllocator, ReallocateKeepsOrMovesTheData)
{
    ThreadsafeLinearAllocator linear(kBlock, 4, 4, true, "linear");
    char* ptr = (char*)linear.Allocate(64, 16);
    memset(ptr, 9, 64);
    // The shrink leaves the stored size at 64.
    EXPECT_EQ(linear.Reallocate(ptr, 32, 16), ptr);
    char* moved = (char*)linear.Reallocate(ptr, 256, 16);
    EXPECT_NE(moved, ptr);
    // The move copies the stored 64 bytes, not the 32 last asked for, so all of them must survive.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(moved[i], 9);
    // Both pieces came from block 0, and the move freed the old one.
    EXPECT_EQ(linear.GetBlockLiveCount(0), 1u);
    linear.Deallocate(moved);
}

TEST(ThreadsafeLinearAllocator, ConcurrentAllocationsNeverOverlapAndAccountingStaysExact)
{
    // Small blocks fill all the time, so threads race for block changes and reservations.
    ThreadsafeLinearAllocator linear(1024, 64, 15, false, "linear");
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so the counts need no lock.
    std::vector<int> corrupted(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
    {
        // t is captured by value because the loop variable changes while the threads run.
        threads.emplace_back([&, t] {
            void* held[4] = {};
            for (int round = 0; round < kRounds; ++round)
            {
                const int slot = round % 4;
                if (held[slot] != nullptr)
                {
                    // Each thread and slot has its own fill value, from 0 to 51, so a byte written
                    // by another holder of the same memory shows up.
                    const unsigned char* bytes = (const unsigned char*)held[slot];
                    for (size_t i = 0; i < linear.GetPtrSize(bytes); ++i)
                        corrupted[t] += bytes[i] != (unsigned char)(t * 16 + slot);
                    linear.Deallocate(held[slot]);
                }
                // Sizes run from 16 to 215 bytes, so a reservation takes at most 246 and at least
                // four fit a 1,024-byte block.
                const size_t size = 16 + (size_t)((round * 37 + t * 11) % 200);
                held[slot] = linear.Allocate(size, 16);
                memset(held[slot], t * 16 + slot, size);
            }
            for (void* ptr : held)
                linear.Deallocate(ptr);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(corrupted[t], 0);
    // Read after the joins, when no reservation is in progress; a failed one that kept its live
    // count would show here.
    for (int64_t i = 0; i < linear.GetBlockCount(); ++i)
        EXPECT_EQ(linear.GetBlockLiveCount(i), 0u);
    EXPECT_EQ(linear.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(linear.GetOverflowCount(), 0);
}
