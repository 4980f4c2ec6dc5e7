/*
 * Exercises the system-heap allocator together with the two structures that record block
 * addresses, PointerRegistry and BlockMarkMap. The allocator tests use real heap blocks, while the
 * structure tests pass made-up numbers as pointers, which works because these are recorded and
 * looked up but not dereferenced by the tests.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>
#include "Runtime/Allocator/BlockMarkMap.h"
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/PointerRegistry.h"

TEST(IphoneNewLabelAllocator, RecognisesOnlyTheBlocksItHandedOut)
{
    IphoneNewLabelAllocator first("first");
    IphoneNewLabelAllocator second("second");
    char* block = (char*)first.Allocate(40, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(first.Contains(block));
    // Both instances share one static map, so the second recognises a block of the first and may
    // free it below.
    EXPECT_TRUE(second.Contains(block));
    EXPECT_GE(first.GetPtrSize(block), 40u);
    EXPECT_FALSE(first.Contains(block + 16));
    EXPECT_EQ(first.GetPtrSize(block + 16), 0u);
    int local = 0;
    EXPECT_FALSE(first.Contains(&local));
    EXPECT_FALSE(first.Contains(nullptr));
    // This is a genuine system-heap block, but it did not come through the allocator and has no
    // mark. TryDeallocate must leave it alone, or the free below would release it twice.
    void* foreign = malloc(32);
    EXPECT_FALSE(first.Contains(foreign));
    EXPECT_FALSE(first.TryDeallocate(foreign));
    free(foreign);

    EXPECT_TRUE(second.TryDeallocate(block));
    EXPECT_FALSE(first.Contains(block));
    EXPECT_EQ(first.GetNumberOfAllocations(), 0);
}

TEST(IphoneNewLabelAllocator, ReallocateKeepsContentsForEveryAlignment)
{
    IphoneNewLabelAllocator allocator("heap");
    // Where max_align_t is aligned to 16, the first value goes through realloc, while 64 and 4096
    // take the path that allocates, copies and frees.
    for (size_t alignment : {16, 64, 4096})
    {
        char* ptr = (char*)allocator.Allocate(100, alignment);
        ASSERT_EQ((uintptr_t)ptr % alignment, 0u);
        memset(ptr, 0x42, 100);
        char* grown = (char*)allocator.Reallocate(ptr, 10000, alignment);
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ((uintptr_t)grown % alignment, 0u);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(grown[i], 0x42);
        EXPECT_TRUE(allocator.Contains(grown));
        allocator.Deallocate(grown);
        EXPECT_FALSE(allocator.Contains(grown));
    }
    // The alignment makes this address a possible block start, so the refusal comes from the
    // missing mark and not from a misaligned pointer.
    alignas(16) char local[32];
    EXPECT_EQ(allocator.Reallocate(local, 64, 16), nullptr);
}

TEST(PointerRegistry, GrowsAndKeepsProbeChainsIntactAcrossRemovals)
{
    PointerRegistry registry;
    std::vector<uintptr_t> addresses;
    // Starts at 1 because address 0 would be null; the values run from 16 to 320000 in steps of
    // 16.
    for (uintptr_t i = 1; i <= 20000; ++i)
        addresses.push_back(i * 16);
    for (uintptr_t address : addresses)
        ASSERT_TRUE(registry.Add((void*)address));
    // Removes the even indexes, so every removed address had a neighbour that stays. The loop
    // after it would miss a survivor if a removal cut the probe chain leading to it.
    for (size_t i = 0; i < addresses.size(); i += 2)
        ASSERT_TRUE(registry.Remove((void*)addresses[i]));
    for (size_t i = 0; i < addresses.size(); ++i)
        ASSERT_EQ(registry.Contains((void*)addresses[i]), i % 2 == 1) << i;
    EXPECT_FALSE(registry.Remove((void*)addresses[0]));
    EXPECT_FALSE(registry.Contains(nullptr));
    registry.ReleaseMemory();
    // Index 1 was still recorded before the release, so this shows that ReleaseMemory also forgets
    // the entries.
    EXPECT_FALSE(registry.Contains((void*)addresses[1]));
}

TEST(BlockMarkMap, RecordsExactBlockStartsInEveryWindow)
{
    // The map is large (its window table is part of it): it lives on the heap.
    const std::unique_ptr<BlockMarkMap> marks = std::make_unique<BlockMarkMap>();
    BlockMarkMap& map = *marks;
    // Neighbours, both ends of a window, and windows far apart.
    const uintptr_t addresses[] = {16, 48, (uintptr_t(1) << 30) - 32, uintptr_t(1) << 30, (uintptr_t(5) << 30) + 4096, (uintptr_t(1) << 47) - 16};
    for (uintptr_t address : addresses)
        EXPECT_FALSE(map.Contains((void*)address)) << address;
    for (uintptr_t address : addresses)
        ASSERT_TRUE(map.Add((void*)address)) << address;
    for (uintptr_t address : addresses)
    {
        EXPECT_TRUE(map.Contains((void*)address)) << address;
        // The addresses are chosen so that none lies 16 above another: 16 and 48 leave 32 free.
        // For the last one, adding 16 gives 2^47, which is outside the range the map accepts.
        EXPECT_FALSE(map.Contains((void*)(address + 16))) << address;
        EXPECT_FALSE(map.Contains((void*)(address + 8))) << address;
    }
    // Removing 48 must succeed only once and must not disturb the mark of 16.
    EXPECT_TRUE(map.Remove((void*)addresses[1]));
    EXPECT_FALSE(map.Remove((void*)addresses[1]));
    EXPECT_FALSE(map.Contains((void*)addresses[1]));
    EXPECT_TRUE(map.Contains((void*)addresses[0]));
    // What cannot be a recorded block start is refused and never found.
    for (uintptr_t address : {uintptr_t(0), uintptr_t(24), uintptr_t(1) << 47, ~uintptr_t(15)})
    {
        // In turn: null, a value that is no multiple of 16, the first address past the range, and
        // the highest multiple of 16.
        EXPECT_FALSE(map.Add((void*)address)) << address;
        EXPECT_FALSE(map.Contains((void*)address)) << address;
        EXPECT_FALSE(map.Remove((void*)address)) << address;
    }
    map.ReleaseMemory();
    EXPECT_FALSE(map.Contains((void*)addresses[0]));
    // The map stays usable after a release; Add has to make the window again.
    EXPECT_TRUE(map.Add((void*)addresses[0]));
    map.ReleaseMemory();
}

TEST(BlockMarkMap, CommonPartOfAddRecordsOnlyInWindowsAlreadyMade)
{
    const std::unique_ptr<BlockMarkMap> marks = std::make_unique<BlockMarkMap>();
    BlockMarkMap& map = *marks;
    // Windows span 2^30 bytes, so adding 4096 stays in window 7, while otherWindow falls in window
    // 8.
    const uintptr_t first = (uintptr_t(7) << 30) + 64;
    const uintptr_t sameWindow = first + 4096;
    const uintptr_t otherWindow = (uintptr_t(8) << 30) + 64;
    // No window yet: nothing is recorded and nothing is made.
    EXPECT_FALSE(map.AddToMadeWindow((void*)first));
    EXPECT_FALSE(map.Contains((void*)first));
    // The full Add makes the window, which lets the common part succeed for its neighbour.
    ASSERT_TRUE(map.Add((void*)first));
    EXPECT_TRUE(map.AddToMadeWindow((void*)sameWindow));
    EXPECT_TRUE(map.Contains((void*)sameWindow));
    EXPECT_FALSE(map.AddToMadeWindow((void*)otherWindow));
    EXPECT_FALSE(map.Contains((void*)otherWindow));
    // Null and what cannot be a block start, even inside a made window.
    for (uintptr_t address : {uintptr_t(0), first + 8, first + 1, first | (uintptr_t(1) << 47), first | (uintptr_t(1) << 63)})
    {
        // The last two values equal first except for one high bit. If that bit were dropped
        // instead of checked, they would lead to the mark of first and be found.
        EXPECT_FALSE(map.AddToMadeWindow((void*)address)) << address;
        EXPECT_FALSE(map.Contains((void*)address)) << address;
    }
    EXPECT_TRUE(map.Remove((void*)sameWindow));
    EXPECT_TRUE(map.Contains((void*)first));
    map.ReleaseMemory();
}

TEST(BlockMarkMap, ThreadsRecordNeighbouringBlocksAtOnce)
{
    // Each thread owns every fourth 16-byte slot of one range, so the marks of different threads
    // share cache lines and words while they change them; each thread's slots stay exact.
    // The map is large (its window table is part of it): it lives on the heap.
    const std::unique_ptr<BlockMarkMap> marks = std::make_unique<BlockMarkMap>();
    BlockMarkMap& map = *marks;
    constexpr int kThreads = 4;
    constexpr uintptr_t kSlots = 4096;
    const uintptr_t base = uintptr_t(3) << 30;
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop changes it; the map is captured by
    // reference and must outlive the threads. No window is made beforehand, so the first Add calls
    // of several threads may meet while making it.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round)
            {
                // Thread 1, for example, takes slots 1, 5, 9 and so on, 1024 in each round.
                for (uintptr_t i = uintptr_t(t); i < kSlots; i += kThreads)
                    ASSERT_TRUE(map.Add((void*)(base + i * 16)));
                for (uintptr_t i = uintptr_t(t); i < kSlots; i += kThreads)
                    ASSERT_TRUE(map.Contains((void*)(base + i * 16)));
                for (uintptr_t i = uintptr_t(t); i < kSlots; i += kThreads)
                    ASSERT_TRUE(map.Remove((void*)(base + i * 16)));
                // A second removal must fail; it would succeed if a neighbour's write had brought
                // a cleared mark back.
                for (uintptr_t i = uintptr_t(t); i < kSlots; i += kThreads)
                    ASSERT_FALSE(map.Remove((void*)(base + i * 16)));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Runs after the joins, when each thread has removed its own marks, so the whole range must be
    // empty.
    for (uintptr_t i = 0; i < kSlots; ++i)
        ASSERT_FALSE(map.Contains((void*)(base + i * 16))) << i;
    map.ReleaseMemory();
}
