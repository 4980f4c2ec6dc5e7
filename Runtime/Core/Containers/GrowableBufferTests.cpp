/*
 * Fills a buffer past two growth steps, then checks that a copy has equal contents and settings in
 * separate, aligned storage, and that copying an empty buffer allocates nothing.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Core/Containers/GrowableBuffer.h"

TEST(GrowableBuffer, CopyTakesLabelCapacitySizeAndBytes)
{
    GrowableBuffer buffer(kMemGfxDevice);
    EXPECT_EQ(nullptr, buffer.data());
    const char text[] = "draw 12 triangles";
    // The text is 18 bytes with its terminator. The fourth append needs 72 and grows 64 to 128,
    // the eighth needs 144 and grows to 256, and the total is 180.
    for (int i = 0; i < 10; ++i)
        buffer.Append(text, sizeof(text));
    buffer.SetExtra(42);
    EXPECT_EQ(10u * sizeof(text), buffer.size());
    EXPECT_EQ(256u, buffer.capacity());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(buffer.data()) % 64);

    GrowableBuffer copy(buffer);
    EXPECT_EQ(kMemGfxDevice, copy.get_memory_label());
    EXPECT_EQ(buffer.capacity(), copy.capacity());
    EXPECT_EQ(buffer.size(), copy.size());
    EXPECT_EQ(42u, copy.GetExtra());
    EXPECT_NE(buffer.data(), copy.data());
    EXPECT_EQ(0, memcmp(buffer.data(), copy.data(), buffer.size()));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(copy.data()) % 64);

    GrowableBuffer empty(kMemGfxDevice);
    GrowableBuffer emptyCopy(empty);
    EXPECT_EQ(nullptr, emptyCopy.data());
}
