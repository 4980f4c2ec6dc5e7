#include <gtest/gtest.h>
#include <cstdint>
#include <thread>
#include "Modules/DEVU/DEVUMessageQueue.h"
#include "Modules/DEVU/DEVUUtility.h"

namespace
{
TEST(DEVUMessageQueue, AMillionValuesPassFromProducerToConsumerInOrderOnFewNodes)
{
    constexpr uintptr_t kCount = 1000000;
    DEVUMessageQueue queue;
    EXPECT_EQ(queue.Pop(), nullptr);
    std::thread producer([&queue] {
        for (uintptr_t i = 1; i <= kCount; ++i)
        {
            while (!queue.Push(reinterpret_cast<void*>(i)))
            {
            }
            // Now and then let the consumer catch up, so that nodes come back for reuse.
            if (i % 256 == 0)
                while (queue.GetCount() > 64)
                    std::this_thread::yield();
        }
    });
    uintptr_t expected = 1;
    bool inOrder = true;
    while (expected <= kCount)
    {
        void* value = queue.Pop();
        if (value == nullptr)
            continue;
        inOrder = inOrder && reinterpret_cast<uintptr_t>(value) == expected;
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(queue.GetCount(), 0);
    EXPECT_EQ(queue.Pop(), nullptr);
    // Nodes are recycled: far fewer than values, bounded by what was in flight at once.
    EXPECT_LT(queue.GetAllocatedNodeCount(), 1024);
}

TEST(DEVURandom, XorshiftSteps)
{
    DEVURandomState state{1, 2, 3, 4};
    EXPECT_EQ(DEVURandomNext(state), 2061u);
    EXPECT_EQ(state.x, 2u);
    EXPECT_EQ(state.y, 3u);
    EXPECT_EQ(state.z, 4u);
    EXPECT_EQ(state.w, 2061u);
    // The process's source is seeded at start: two draws differ.
    EXPECT_NE(DEVURandom(), DEVURandom());
}
}
