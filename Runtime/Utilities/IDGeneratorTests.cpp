/*
 * Checks ids as whole words, generation and index together, through reuse, wrap-around and reset.
 * The expected values rely on the free list being last in, first out, and on new slots being added
 * only once it is used up.
 */
#include <gtest/gtest.h>
#include "Runtime/Utilities/IDGenerator.h"

TEST(IDGenerator, IndicesStartAtOneAndFreedOnesComeBackWithTheNextGeneration)
{
    IDGenerator generator(kMemRenderer);
    EXPECT_EQ(0x01000001u, generator.Allocate());
    EXPECT_EQ(0x01000002u, generator.Allocate());
    EXPECT_EQ(0x01000003u, generator.Allocate());
    generator.Free(2);
    // Slot 2 had generation 1, so its second use gives 2 in the top byte.
    EXPECT_EQ(0x02000002u, generator.Allocate());
    EXPECT_EQ(4u, generator.AllocateIndex());

    // Last freed, first reused.
    generator.Free(1);
    generator.Free(3);
    EXPECT_EQ(3u, generator.AllocateIndex());
    EXPECT_EQ(1u, generator.AllocateIndex());
    EXPECT_EQ(5u, generator.AllocateIndex());
}

TEST(IDGenerator, TheTakenCountLeavesOutFreedIds)
{
    IDGenerator generator(kMemRenderer);
    EXPECT_EQ(0u, generator.GetTakenCount());
    for (int i = 0; i < 4; ++i)
        generator.Allocate();
    EXPECT_EQ(4u, generator.GetTakenCount());
    generator.Free(2);
    generator.Free(4);
    // Five slots less the reserved one make 4, and the free list passes through 4 and 2.
    EXPECT_EQ(2u, generator.GetTakenCount());
    generator.Allocate();
    EXPECT_EQ(3u, generator.GetTakenCount());
}

TEST(IDGenerator, GenerationWrapsAfter256Uses)
{
    IDGenerator generator(kMemRenderer);
    uint32_t id = 0;
    for (int i = 0; i < 256; ++i)
    {
        id = generator.Allocate();
        EXPECT_EQ(1u, id & IDGenerator::kIndexMask);
        generator.Free(1);
    }
    // The uses run through generations 1 to 255, and the 256th wraps to 0.
    EXPECT_EQ(0u, id >> 24);
    EXPECT_EQ(0x01000001u, generator.Allocate());
}

TEST(IDGenerator, AResetGeneratorForgetsItsIndicesAndStartsAfresh)
{
    IDGenerator generator(kMemRenderer);
    generator.Allocate();
    generator.Allocate();
    generator.Free(1);
    generator.Reset();
    // Indices from before the reset are not taken back.
    generator.Free(2);
    // Slot 1 again, with its first generation: nothing of the old slots is left.
    EXPECT_EQ(0x01000001u, generator.Allocate());
    // Slot 2 is new as well, since the Free(2) after the reset put nothing on the list.
    EXPECT_EQ(0x01000002u, generator.Allocate());
    EXPECT_EQ(3u, generator.AllocateIndex());
}
