/*
 * Checks the reuse order with and without a delay, and the growth of the per-handle arrays. Each
 * test drives one manager through a fixed sequence, so every expected handle depends on all the
 * calls before it. The last test also follows the flag words, their counts and the data records
 * through allocation, freeing and Clear.
 */
#include <gtest/gtest.h>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/HandleManager.h"

TEST(HandleManager, WithoutDelayTheMostRecentlyFreedHandleComesBackFirst)
{
    HandleManager manager;
    for (uint32_t expected = 0; expected < 6; ++expected)
        EXPECT_EQ(expected, manager.Allocate());
    manager.Free(3);
    manager.Free(5);
    EXPECT_EQ(5u, manager.Allocate());
    EXPECT_EQ(3u, manager.Allocate());
    EXPECT_EQ(6u, manager.Allocate());
}

TEST(HandleManager, WithDelayAFreedHandleWaitsForTwoMoreFrees)
{
    HandleManager manager;
    manager.SetReuseDelay(2);
    for (uint32_t i = 0; i < 4; ++i)
        manager.Allocate();
    manager.Free(1);
    // One queued handle does not exceed the delay of 2, so the counter supplies 4.
    EXPECT_EQ(4u, manager.Allocate());
    manager.Free(2);
    EXPECT_EQ(5u, manager.Allocate());
    manager.Free(3);
    EXPECT_EQ(1u, manager.Allocate()); // two frees behind handle 1
    EXPECT_EQ(6u, manager.Allocate()); // handle 2 has only one behind it
    manager.Free(4);
    // Handles 2, 3 and 4 were waiting; taking 2 leaves two behind it, which move to the front of
    // the array.
    EXPECT_EQ(2u, manager.Allocate());
    manager.Free(0);
    EXPECT_EQ(3u, manager.Allocate());
    // Only 4 and 0 are still waiting, which is not more than the delay.
    EXPECT_EQ(7u, manager.Allocate());
    manager.Free(7);
    EXPECT_EQ(4u, manager.Allocate());
}

TEST(HandleManager, CapacityDoublesAndTheArraysFollowWithTheirInitialValues)
{
    HandleManager manager;
    dynamic_array<uint32_t> visible(kMemDefault), hidden(kMemDefault);
    uint32_t visibleCount = 0, hiddenCount = 0;
    manager.AddBitSet(&visible, &visibleCount, true);
    manager.AddBitSet(&hidden, &hiddenCount, false);
    void* data = nullptr;
    const int32_t fresh = 7, freed = -1;
    manager.AddDataSet(sizeof(int32_t), &data, &fresh, &freed);

    const uint32_t capacities[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (uint32_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ(i, manager.Allocate());
        EXPECT_EQ(capacities[i], manager.GetCapacity()) << i;
    }
    EXPECT_EQ(1u, visible.size());
    EXPECT_EQ(0x1FFu, visible[0]);
    EXPECT_EQ(9u, visibleCount);
    EXPECT_EQ(0u, hidden[0]);
    EXPECT_EQ(0u, hiddenCount);
    EXPECT_EQ(7, static_cast<int32_t*>(data)[8]);

    manager.Free(4);
    // Bit 4 is 0x10, and 0x1FF without it is 0x1EF.
    EXPECT_EQ(0x1EFu, visible[0]);
    EXPECT_EQ(8u, visibleCount);
    EXPECT_EQ(-1, static_cast<int32_t*>(data)[4]);

    for (uint32_t i = 9; i < 40; ++i)
        manager.Allocate();
    // Handle 32 no longer fits a capacity of 32, which doubles to 64 and needs a second flag word.
    EXPECT_EQ(64u, manager.GetCapacity());
    EXPECT_EQ(2u, visible.size());
    EXPECT_EQ(39u, visibleCount); // handle 4 reused, then 9..38

    manager.Clear();
    EXPECT_EQ(0u, manager.Allocate());
    EXPECT_EQ(64u, manager.GetCapacity());
    VZ_FREE(kMemDefault, data);
}
