/*
 * Writes small records with BlobWriter and checks the result twice: as raw bytes at fixed offsets,
 * and by viewing the blob as the record itself and following its offset pointers. The second check
 * works only while the writer's layout equals the compiler's, so each Transfer member must name
 * the fields in declaration order. Expected offsets and sizes follow from the field types, and
 * adding or reordering a field changes them.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Serialize/Blobification/BlobWriter.h"

namespace
{
// Holds 5 bytes of data, rounded up to 8 by the 4-byte alignment, so array elements lie 8 bytes
// apart.
struct Leaf
{
    int32_t value = 0;
    uint8_t tag = 0;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(tag, "tag");
    }
};

// Fields land at 0, 8, 16, 24 and 32, for 40 bytes in all; the gaps after count and leafCount
// align the pointers that follow to 8.
struct Root
{
    int32_t count = 0;
    OffsetPtr<int32_t> single;
    OffsetPtr<Leaf> leaf;
    uint32_t leafCount = 0;
    OffsetPtr<Leaf> leaves;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(single, "single");
        transfer.Transfer(leaf, "leaf");
        transfer.Transfer(leafCount, "leafCount");
        transfer.TransferOffsetPtrArray(leaves, leafCount, "leaves");
    }
};

struct Small
{
    int32_t value = 7;
    OffsetPtr<int32_t> target;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(target, "target");
    }
};

template<typename T>
T Load(const dynamic_array<uint8_t>& blob, size_t offset)
{
    T value;
    // Copying the bytes lets a value be read at any offset, whatever the alignment of T.
    memcpy(&value, blob.data() + offset, sizeof(T));
    return value;
}
}

TEST(SerializeBlobWriter, ARootValueAndPointerTakeSixteenBytesAndThePointeeFollows)
{
    int32_t pointee = 99;
    Small small;
    small.target.Set(&pointee);
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriter writer(blob, 0);
    writer.Transfer(small, "root");
    // 16 bytes for the record, then 4 for the pointed-to int in a block of its own width.
    ASSERT_EQ(20u, blob.size());
    EXPECT_EQ(7, Load<int32_t>(blob, 0));
    EXPECT_EQ(0, Load<int32_t>(blob, 4));
    // The pointer lies at 8 and its target at 16, so the distance is 8.
    EXPECT_EQ(8, Load<int64_t>(blob, 8));
    EXPECT_EQ(99, Load<int32_t>(blob, 16));
    // Used in place, the pointer reaches the copied value.
    EXPECT_EQ(99, *reinterpret_cast<const Small*>(blob.data())->target);
}

TEST(SerializeBlobWriter, NullPointersStoreZeroAndOpenNoBlock)
{
    Root root;
    root.count = 3;
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriter writer(blob, 0);
    writer.Transfer(root, "root");
    ASSERT_EQ(sizeof(Root), blob.size());
    EXPECT_EQ(3, Load<int32_t>(blob, 0));
    // The three pointer fields; offset 24 is left out because it holds leafCount.
    for (size_t offset : {size_t(8), size_t(16), size_t(32)})
        EXPECT_EQ(0, Load<int64_t>(blob, offset));

    BlobOffsetPtrRecord record;
    dynamic_array<uint8_t> other(kMemTempAlloc);
    BlobWriter direct(other, 0);
    direct.PushAligned(8, nullptr, 8);
    direct.WriteOffsetPtr(false, record, 8);
    EXPECT_EQ(0xFFFFFu, record.position);
    EXPECT_EQ(0xFFFFFu, record.target);
    // The null pointer fills the 8-byte block pushed above, so the blob does not grow.
    EXPECT_EQ(8u, other.size());
}

TEST(SerializeBlobWriter, PointedToStructuresAndArraysGetAlignedBlocksInLayoutOrder)
{
    int32_t single = -4;
    Leaf leaf;
    leaf.value = 11;
    leaf.tag = 1;
    Leaf leaves[3];
    for (int i = 0; i < 3; ++i)
    {
        leaves[i].value = 100 + i;
        leaves[i].tag = static_cast<uint8_t>(i + 5);
    }
    Root root;
    root.count = 2;
    root.single.Set(&single);
    root.leaf.Set(&leaf);
    root.leafCount = 3;
    root.leaves.Set(leaves);

    dynamic_array<uint8_t> blob(kMemTempAlloc);
    BlobWriter writer(blob, 0);
    writer.Transfer(root, "root");
    // Root (40 bytes), the int (4) at 40, the leaf (8) at 48, three leaves (24) at 56.
    ASSERT_EQ(80u, blob.size());
    // The size pass counts the record alone: 40 of the 80 bytes, with the pointees left out.
    EXPECT_EQ(sizeof(Root), BlobSizeTransfer::Of(root));
    const Root& placed = *reinterpret_cast<const Root*>(blob.data());
    EXPECT_EQ(2, placed.count);
    EXPECT_EQ(blob.data() + 40, reinterpret_cast<const uint8_t*>(placed.single.Get()));
    EXPECT_EQ(-4, *placed.single);
    // The int ends at 44, but a pointed-to structure is aligned to at least 8, so the leaf starts
    // at 48 although its own alignment is 4.
    EXPECT_EQ(blob.data() + 48, reinterpret_cast<const uint8_t*>(placed.leaf.Get()));
    EXPECT_EQ(11, placed.leaf->value);
    EXPECT_EQ(3u, placed.leafCount);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(100 + i, placed.leaves[i].value);
        EXPECT_EQ(i + 5, placed.leaves[i].tag);
    }
    // Padding is zero: the bytes after each leaf's tag and the gap after the single int.
    EXPECT_EQ(0, Load<int32_t>(blob, 44));
    // The leaf at 48 has its tag at 52, so 53 is its first padding byte; 79 is the last one of the
    // third array element, which starts at 72.
    EXPECT_EQ(0, blob[53]);
    EXPECT_EQ(0, blob[79]);
}
