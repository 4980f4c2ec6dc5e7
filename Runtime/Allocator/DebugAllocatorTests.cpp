/*
 * Checks the placement of blocks against their guard page, the statistics, and the faults that
 * stray accesses must raise. The faulting cases run as death tests, so the signal ends a child
 * process and not the test run.
 */
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include "Runtime/Allocator/DebugAllocator.h"

TEST(DebugAllocator, EachBlockEndsAtItsGuardPageAndAddressesAreNotReused)
{
    DebugAllocator allocator("debug");
    char* ptr = (char*)allocator.Allocate(100, 16);
    ASSERT_NE(ptr, nullptr);
    EXPECT_EQ((uintptr_t)ptr % 16, 0u);
    EXPECT_TRUE(allocator.Contains(ptr));
    // Only the exact start of a block counts as contained, not an address inside it.
    EXPECT_FALSE(allocator.Contains(ptr + 16));
    EXPECT_EQ(allocator.GetPtrSize(ptr), 100u);
    // The data ends within one alignment step of the guard page.
    const size_t page = allocator.GetPageSize();
    const uintptr_t end = (uintptr_t)ptr + 100;
    // With 4096-byte pages the block starts at offset 3984 of its page and ends at 4084, so the
    // distance is 12.
    EXPECT_LT(((end + page - 1) & ~(page - 1)) - end, 16u);
    memset(ptr, 0x11, 100);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 1);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 100u);

    char* bigger = (char*)allocator.Reallocate(ptr, 5000, 64);
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ((uintptr_t)bigger % 64, 0u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(bigger[i], 0x11);
    EXPECT_FALSE(allocator.Contains(ptr));
    // The address hint only moves forward, so the new block lies above the old one.
    EXPECT_GT((uintptr_t)bigger, (uintptr_t)ptr);
    allocator.Deallocate(bigger);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);

    int local = 0;
    EXPECT_FALSE(allocator.Contains(&local));
}

TEST(DebugAllocator, WithoutGuardTheByteAfterTheBlockIsWritable)
{
    DebugAllocator allocator("debug");
    allocator.SetProtectionMode(DebugAllocator::kProtectionNone);
    // 64 is a multiple of the alignment, so no padding follows the data and ptr[64] is the first
    // byte of the last page.
    char* ptr = (char*)allocator.Allocate(64, 16);
    ptr[64] = 1;
    allocator.Deallocate(ptr);
}

TEST(DebugAllocatorDeathTest, WritingPastTheBlockFaults)
{
    // The default mode makes the guard inaccessible; volatile keeps the compiler from dropping the
    // write.
    EXPECT_EXIT(
        {
            DebugAllocator allocator("debug");
            volatile char* ptr = (char*)allocator.Allocate(64, 16);
            ptr[64] = 1;
        },
        testing::KilledBySignal(SIGSEGV),
        "");
}

TEST(DebugAllocatorDeathTest, ReadOnlyGuardFaultsOnWrite)
{
    // PROT_READ lets the read of the guard through, and the write after it raises the signal.
    EXPECT_EXIT(
        {
            DebugAllocator allocator("debug");
            allocator.SetProtectionMode(DebugAllocator::kProtectionReadOnly);
            volatile char* ptr = (char*)allocator.Allocate(64, 16);
            (void)ptr[64];
            ptr[64] = 1;
        },
        testing::KilledBySignal(SIGSEGV),
        "");
}

TEST(DebugAllocatorDeathTest, UseAfterFreeFaults)
{
    // The second Allocate would take over the freed range if addresses were reused, and the late
    // write would then land in a live block without a fault.
    EXPECT_EXIT(
        {
            DebugAllocator allocator("debug");
            volatile char* ptr = (char*)allocator.Allocate(64, 16);
            allocator.Deallocate((void*)ptr);
            allocator.Allocate(64, 16);
            ptr[0] = 1;
        },
        testing::KilledBySignal(SIGSEGV),
        "");
}
