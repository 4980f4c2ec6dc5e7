/*
 * Checks where the allocators place requests and when they refuse them, then uses them to hold
 * serialized blobs. The blob tests build a small skeleton or record, copy it with CopyBlob into
 * one block and compare the copy with its source. Moving that block, or offering one a byte too
 * small, shows that a blob depends on neither its address nor on partial writes.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/ZezazorTestSupport.h"

using namespace zezazor;
using namespace zezazor::memory;
using zezazor::skeleton::Skeleton;

namespace
{
// A skeleton of count nodes (each the child of the one before), IDs 100 + i and two axes records.
Skeleton* MakeChain(uint32_t count, RuntimeBaseAllocator& allocator)
{
    Skeleton* skeleton = skeleton::CreateSkeleton(count, 2, allocator);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Node 0 gets -1, which marks the root; node 3 gets 2.
        skeleton->m_Node[i].m_ParentId = static_cast<int32_t>(i) - 1;
        // Only two axes records exist, so nodes from index 2 on carry -1 for none.
        skeleton->m_Node[i].m_AxesId = i < 2 ? static_cast<int32_t>(i) : -1;
        skeleton->m_ID[i] = 100 + i;
    }
    skeleton->m_AxesArray[1].m_Length = 2.5f;
    return skeleton;
}

// The integer behind the array shows whether a read stopped at the right byte: a miscounted array
// would shift m_After.
struct CountedIDs
{
    BlobArray<uint32_t> m_IDs;
    int32_t m_After = 0;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_IDs, "m_IDs");
        transfer.Transfer(m_After, "m_After");
    }
};
}

TEST(ZezazorAllocators, AChainedRequestAboveTheBlockSizeGetsItsOwnBlockAndTheNextSmallOneANewBlock)
{
    ChainedAllocator chained(4096, kMemAnimation);
    void* large = chained.Allocate(10000, 16);
    ASSERT_NE(nullptr, large);
    EXPECT_EQ(1u, chained.GetBlockCount());
    // The request exceeds the default of 4096, so the capacity is the request itself and the block
    // is full at once; the next 16 bytes need a second block.
    EXPECT_EQ(10000u, chained.GetBlockCapacity(0));
    memset(large, 1, 10000);
    void* small = chained.Allocate(16, 16);
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(2u, chained.GetBlockCount());
    EXPECT_EQ(4096u, chained.GetBlockCapacity(1));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(small) % 16);
    chained.Reset();
    EXPECT_EQ(0u, chained.GetBlockCount());
}

TEST(ZezazorAllocators, FreeingThroughAChainedAllocatorLeavesTheNextAddressUnchanged)
{
    ChainedAllocator chained(4096, kMemAnimation);
    uint8_t* first = static_cast<uint8_t*>(chained.Allocate(32, 16));
    chained.Deallocate(first);
    // The chain ignores Deallocate, so the position stays 32 bytes on, already a multiple of 16.
    EXPECT_EQ(first + 32, chained.Allocate(16, 16));
}

TEST(ZezazorAllocators, ChainedBlocksHoldRequestsAlignedAboveSixteen)
{
    ChainedAllocator chained(64, kMemAnimation);
    for (int i = 0; i < 8; ++i)
    {
        // With a capacity of 100, a second request would start at 128, past the end, so each pass
        // opens a block and tests its alignment afresh.
        uint8_t* block = static_cast<uint8_t*>(chained.Allocate(100, 64));
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 64);
        memset(block, i, 100);
    }
}

TEST(ZezazorAllocators, AFullInPlaceBlockRefusesOneByteAndKeepsItsPosition)
{
    alignas(16) uint8_t block[64];
    InPlaceAllocator inPlace(block, sizeof(block));
    EXPECT_EQ(block, inPlace.Allocate(60, 4));
    // 60 + 4 ends exactly at 64, and an exact fit is accepted.
    EXPECT_EQ(block + 60, inPlace.Allocate(4, 4));
    EXPECT_EQ(nullptr, inPlace.Allocate(1, 1));
    EXPECT_EQ(64u, inPlace.GetUsedSize());
    InPlaceAllocator other(block, sizeof(block));
    other.Allocate(1, 1);
    EXPECT_EQ(nullptr, other.Allocate(60, 16)) << "16 to 76 lies beyond the block";
    EXPECT_EQ(1u, other.GetUsedSize());
}

TEST(ZezazorAllocators, ReserveMakesOneBlockHoldABlobOfKnownSize)
{
    ChainedAllocator chained(4096, kMemAnimation);
    chained.Allocate(4000, 16);
    // Only 96 of the 4096 bytes are left, so a block of 20000 is opened.
    ASSERT_TRUE(chained.Reserve(20000));
    EXPECT_EQ(2u, chained.GetBlockCount());
    // 1000 is a multiple of 8, so no gaps arise and the 20 requests fill the 20000 bytes exactly.
    for (int i = 0; i < 20; ++i)
        chained.Allocate(1000, 8);
    EXPECT_EQ(2u, chained.GetBlockCount());
}

TEST(ZezazorBlobs, AnOffsetOfZeroReadsNullAtTheStartOfABlock)
{
    alignas(16) uint8_t block[16] = {};
    const OffsetPtr<int32_t>* pointer = reinterpret_cast<const OffsetPtr<int32_t>*>(block);
    EXPECT_TRUE(pointer->IsNull());
    EXPECT_EQ(nullptr, pointer->Get());
}

TEST(ZezazorBlobs, AnEmptyBlobArrayConsumesItsCountAndHasNoData)
{
    std::vector<uint8_t> bytes;
    serialize_test::AppendInt32(bytes, 0);
    serialize_test::AppendInt32(bytes, 77);
    HeapAllocator heap(kMemAnimation);
    CountedIDs read;
    // A stale count, so that the 0 checked below must come from the stream.
    read.m_IDs.m_Count = 5;
    EXPECT_EQ(8u, zezazor_test::ReadBinary(bytes, read, heap));
    EXPECT_EQ(0u, read.m_IDs.m_Count);
    EXPECT_TRUE(read.m_IDs.m_Data.IsNull());
    EXPECT_EQ(77, read.m_After);
}

TEST(ZezazorBlobs, AByteCopyOfABlobReadsBackThroughEveryOffsetPointer)
{
    HeapAllocator heap(kMemAnimation);
    Skeleton* source = MakeChain(5, heap);
    size_t size = 0;
    Skeleton* image = CopyBlob(*source, heap, size);
    ASSERT_NE(nullptr, image);
    // Each array is a block of its own behind the record, so none of them points into the source.
    EXPECT_GE(size, sizeof(Skeleton) + 5 * 8 + 5 * 4 + 2 * sizeof(skeleton::Axes));
    void* moved = heap.Allocate(size, 16);
    memcpy(moved, image, size);
    // Wiping the first image exposes any pointer in the moved copy that still leads back to it.
    memset(static_cast<void*>(image), 0xCD, size);
    zezazor_test::ExpectSameSkeleton(*source, *static_cast<Skeleton*>(moved));
    DestroyBlob(image, heap);
    DestroyBlob(moved, heap);
    skeleton::DestroySkeleton(source, heap);
}

TEST(ZezazorBlobs, CopyBlobIntoABlockOneByteShortFailsAndLeavesTheBlock)
{
    HeapAllocator heap(kMemAnimation);
    Skeleton* source = MakeChain(3, heap);
    size_t size = 0;
    // This copy is made only to learn the blob's size.
    DestroyBlob(CopyBlob(*source, heap, size), heap);
    ASSERT_GT(size, 0u);

    std::vector<uint8_t> storage(size + 32, 0xAB);
    // Steps to the next 16-byte boundary: a remainder of 8 adds 8, and the outer modulo turns 16
    // into 0 when the storage is already aligned. The 32 spare bytes cover the step.
    uint8_t* block = storage.data() + (16 - reinterpret_cast<uintptr_t>(storage.data()) % 16) % 16;
    InPlaceAllocator tooSmall(block, size - 1);
    size_t reported = 0;
    EXPECT_EQ(nullptr, CopyBlob(*source, tooSmall, reported));
    // The needed size is reported even on failure, which lets a caller provide a fitting block and
    // try again, as is done below.
    EXPECT_EQ(size, reported);
    EXPECT_EQ(0u, tooSmall.GetUsedSize());
    // The fill value must survive, so the refusal has to come before the first write.
    for (size_t i = 0; i < size; ++i)
        ASSERT_EQ(0xAB, block[i]) << i;

    InPlaceAllocator exact(block, reported);
    Skeleton* copy = CopyBlob(*source, exact, reported);
    ASSERT_EQ(reinterpret_cast<Skeleton*>(block), copy);
    zezazor_test::ExpectSameSkeleton(*source, *copy);
    skeleton::DestroySkeleton(source, heap);
}

TEST(ZezazorBlobs, TheAvatarMemoryBlobIs176Bytes)
{
    human::AvatarMemory memory;
    memory.m_Pivot = math::float3(1, 2, 3);
    EXPECT_EQ(176u, BlobSizeTransfer::Of(memory));
    HeapAllocator heap(kMemAnimation);
    size_t size = 0;
    human::AvatarMemory* copy = CopyBlob(memory, heap, size);
    EXPECT_EQ(176u, size);
    // Only the pivot was set above; the flag and the blend below are the values a new record
    // starts with, carried through the copy.
    EXPECT_EQ(2.0f, copy->m_Pivot.y);
    EXPECT_TRUE(copy->m_FirstEvaluation);
    EXPECT_EQ(0.5f, copy->m_PivotFootBlend);
    DestroyBlob(copy, heap);
}
