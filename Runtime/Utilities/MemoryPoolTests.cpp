/*
 * Exercises MemoryPool through its public calls only: the sizes it reports, the number of bubbles
 * it holds and the addresses it hands out. Blocks come from a free list that is refilled a whole
 * bubble at a time, so most checks compare an address or a bubble count before and after a call.
 * The last two tests cover the registry, which holds plain pointers to pools; as these pools are
 * locals, each test unregisters its own before returning.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/MemoryPool.h"

TEST(MemoryPool, SizesAreRaisedToTheMinimumBlockAndWholePages)
{
    // The block size 4 is raised to 8, and 5000 bytes round up to two pages of 4096, which gives
    // 8192 / 8 = 1024 blocks.
    MemoryPool pool(kMemPoolAlloc, false, "test", 4, 5000, 16);
    EXPECT_EQ(8, pool.GetBlockSize());
    EXPECT_EQ(8192, pool.GetBubbleSize());
    EXPECT_EQ(1024, pool.GetBlocksPerBubble());

    // A bubble smaller than a block still holds one block.
    MemoryPool large(kMemPoolAlloc, false, "test", 5000, 256, 16);
    EXPECT_EQ(8192, large.GetBubbleSize());
    EXPECT_EQ(1, large.GetBlocksPerBubble());
    EXPECT_NE(nullptr, large.Allocate());
}

TEST(MemoryPool, BlocksComeInAddressOrderAndANewBubbleWhenTheListRunsOut)
{
    // 4096 / 352 leaves room for 11 whole blocks (3872 bytes); the last 224 bytes are too few for
    // a twelfth.
    MemoryPool pool(kMemPoolAlloc, false, "test", 352, 4096, 16);
    const int perBubble = pool.GetBlocksPerBubble();
    ASSERT_EQ(11, perBubble);

    std::vector<char*> blocks;
    for (int i = 0; i < perBubble; ++i)
        blocks.push_back(static_cast<char*>(pool.Allocate(352)));
    EXPECT_EQ(1u, pool.GetBubbleCount());
    // Checking the first block is enough: 352 is 22 * 16, so the even steps checked next keep
    // every later block aligned as well.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(blocks[0]) % 16);
    for (int i = 1; i < perBubble; ++i)
        EXPECT_EQ(blocks[i - 1] + 352, blocks[i]);

    char* extra = static_cast<char*>(pool.Allocate());
    EXPECT_EQ(2u, pool.GetBubbleCount());
    EXPECT_TRUE(std::find(blocks.begin(), blocks.end(), extra) == blocks.end());

    // Released blocks are reused last in, first out; null is ignored.
    pool.Deallocate(nullptr);
    // The second bubble still has free blocks at this point, so getting 7 and then 3 back shows
    // that released blocks go to the front of the list.
    pool.Deallocate(blocks[3]);
    pool.Deallocate(blocks[7]);
    EXPECT_EQ(blocks[7], pool.Allocate());
    EXPECT_EQ(blocks[3], pool.Allocate());

    // Every block is still handed out here. The call drops them all, so the pointers in blocks and
    // extra must not be used afterwards, while the pool itself can allocate again.
    pool.DeallocateAll();
    EXPECT_EQ(0u, pool.GetBubbleCount());
    EXPECT_NE(nullptr, pool.Allocate());
    EXPECT_EQ(1u, pool.GetBubbleCount());
}

TEST(MemoryPool, OversizedRequestLogsAndLeavesTheFreeListAlone)
{
    MemoryPool pool(kMemPoolAlloc, false, "test", 32, 4096, 16);
    // Allocating and releasing once puts a known block at the head of the free list; the final
    // check gets it back only if the refused request took nothing.
    void* first = pool.Allocate();
    pool.Deallocate(first);
    {
        TestConsoleCapture capture;
        EXPECT_EQ(nullptr, pool.Allocate(33));
        EXPECT_NE(capture.GetText().find("requested larger amount than block size! requested: 33, blocksize: 32"), std::string::npos);
        // The text searched for ends before the line number, so moving the logging call within its
        // file does not fail the test.
        EXPECT_NE(capture.GetText().find("(Filename: Runtime/Utilities/MemoryPool Line: "), std::string::npos);
    }
    EXPECT_EQ(first, pool.Allocate(32));
}

TEST(MemoryPool, WithoutAutomaticAllocationAnEmptyPoolAnswersNull)
{
    MemoryPool pool(kMemPoolAlloc, false, "test", 16, 256, 16);
    pool.SetAllocateMemoryAutomatically(false);
    EXPECT_EQ(nullptr, pool.Allocate());
    EXPECT_EQ(0u, pool.GetBubbleCount());
}

TEST(MemoryPool, RegisteredPoolsAreListed)
{
    MemoryPool pool(kMemPoolAlloc, false, "test", 16, 256, 16);
    RegisterMemoryPool(&pool);
    const dynamic_array<MemoryPool*>& pools = GetRegisteredMemoryPools();
    EXPECT_EQ(&pool, pools.back());
    EXPECT_EQ(kMemPoolAlloc, pools.get_memory_label());
    // Listed no longer than it lives: a later test's pool may take its place on the stack.
    UnregisterMemoryPool(&pool);
}

TEST(MemoryPool, AnUnregisteredPoolLeavesTheListAndASecondUnregisterChangesNothing)
{
    MemoryPool kept(kMemPoolAlloc, false, "kept", 16, 256, 16);
    MemoryPool pool(kMemPoolAlloc, false, "test", 16, 256, 16);
    RegisterMemoryPool(&kept);
    RegisterMemoryPool(&pool);
    const dynamic_array<MemoryPool*>& pools = GetRegisteredMemoryPools();
    // Counted relative to the current size, so pools registered elsewhere in the process do not
    // matter.
    const size_t count = pools.size();
    UnregisterMemoryPool(&pool);
    ASSERT_EQ(count - 1, pools.size());
    EXPECT_EQ(&kept, pools.back());
    UnregisterMemoryPool(&pool);
    EXPECT_EQ(count - 1, pools.size());
    UnregisterMemoryPool(&kept);
}
