/*
 * Plans a root record with two arrays, commits them and checks that the offsets, total size and
 * alignment match the one block that results.
 */
#include <gtest/gtest.h>
#include <cstddef>
#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
struct Root
{
    float* positions;
    uint64_t* keys;
};
static_assert(sizeof(Root) == 16, "a 16-byte root record");
}

TEST(BatchAllocator, OneBlockHoldsTheRootAndItsArrays)
{
    Root* root = nullptr;
    BatchAllocator batch;
    // The starting alignment, before any piece has raised it.
    EXPECT_EQ(4u, batch.GetAlignment());
    const int32_t rootIndex = batch.AllocateRoot(root);
    batch.AllocateField<float>(rootIndex, offsetof(Root, positions), 3, 4);
    batch.AllocateField<uint64_t>(rootIndex, offsetof(Root, keys), 5, 32);
    EXPECT_EQ(3u, batch.GetEntryCount());
    // 16 root bytes, 12 float bytes, then the keys at the next multiple of 32.
    EXPECT_EQ(32u + 40u, batch.GetTotalSize());
    // The root needs 8, the floats 4 and the keys 32; the largest becomes the alignment of the
    // block.
    EXPECT_EQ(32u, batch.GetAlignment());
    batch.Commit(kMemDefault);

    ASSERT_NE(nullptr, root);
    const uint8_t* block = reinterpret_cast<const uint8_t*>(root);
    EXPECT_EQ(block + 16, reinterpret_cast<const uint8_t*>(root->positions));
    EXPECT_EQ(block + 32, reinterpret_cast<const uint8_t*>(root->keys));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(root) % 32);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(root->keys) % 32);
    // Writes bytes 32 to 71, up to the planned end of the block at 72.
    for (int i = 0; i < 5; ++i)
        root->keys[i] = i;
    FreeWithLabel(root, kMemDefault);
}
