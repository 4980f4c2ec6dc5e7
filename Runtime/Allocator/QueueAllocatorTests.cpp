/*
 * Checks the ring through offsets from the buffer start and through the piece headers: wrapping,
 * frees out of order, and the rounding of sizes. The sizes are chosen so that a request just fits
 * or just fails.
 */
#include <gtest/gtest.h>
#include "Runtime/Allocator/QueueAllocator.h"

namespace
{
size_t OffsetIn(const QueueAllocator& allocator, const void* pointer)
{
    return size_t(static_cast<const uint8_t*>(pointer) - allocator.GetBuffer());
}
}

TEST(QueueAllocator, WrapsToTheStartOnceTheOldestPieceIsFreed)
{
    QueueAllocator allocator(1024, kMemDefault);
    void* first = allocator.Allocate(500);
    void* second = allocator.Allocate(400);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(8u, OffsetIn(allocator, first));
    // The first piece takes (500 + 11) & ~3 = 508 bytes, so the second header is at 508 and its
    // memory 8 bytes later.
    EXPECT_EQ(508u + 8u, OffsetIn(allocator, second));
    EXPECT_EQ(508u, QueueAllocator::HeaderOf(first)->size);
    EXPECT_EQ(408u, QueueAllocator::HeaderOf(second)->size);
    EXPECT_EQ(QueueAllocator::kPieceTag, QueueAllocator::HeaderOf(second)->tag);

    // 128 bytes needed, 108 left at the end, the start still taken.
    EXPECT_EQ(nullptr, allocator.Allocate(120));

    allocator.Free(first);
    void* third = allocator.Allocate(120);
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(8u, OffsetIn(allocator, third));
    // The wrap flag is set on the piece before the jump, not on the one placed at the start.
    EXPECT_EQ(1, QueueAllocator::HeaderOf(second)->wrap);
    EXPECT_EQ(0, QueueAllocator::HeaderOf(third)->wrap);

    // Wrapped: the room after the last piece ends at the oldest live piece.
    EXPECT_EQ(nullptr, allocator.Allocate(380));
    // 372 needs 380 bytes, exactly the room from 128 to the live piece at 508; 380 would need 388.
    void* fourth = allocator.Allocate(372);
    ASSERT_NE(nullptr, fourth);
    EXPECT_EQ(128u + 8u, OffsetIn(allocator, fourth));
}

TEST(QueueAllocator, OutOfOrderFreesReleaseNothingUntilTheOldestIsFreed)
{
    QueueAllocator allocator(256, kMemDefault);
    void* a = allocator.Allocate(60);
    void* b = allocator.Allocate(60);
    void* c = allocator.Allocate(60);
    // Frees run from newest to oldest, so nothing can be released before a is marked.
    allocator.Free(c);
    allocator.Free(b);
    EXPECT_FALSE(allocator.IsEmpty());
    // Still only the 64 bytes behind the last piece.
    EXPECT_EQ(nullptr, allocator.Allocate(60));
    allocator.Free(a);
    EXPECT_TRUE(allocator.IsEmpty());
    // 248 bytes are needed, which fit only if the ring starts over at the buffer start.
    void* again = allocator.Allocate(240);
    EXPECT_EQ(8u, OffsetIn(allocator, again));
    allocator.Free(again);
}

TEST(QueueAllocator, RoundsTheBufferAndRefusesWhatCannotFit)
{
    QueueAllocator allocator(30, kMemDefault);
    EXPECT_EQ(32u, allocator.GetBufferSize());
    // 25 needs 36 bytes and is refused, while 24 needs 32 and fills the buffer.
    EXPECT_EQ(nullptr, allocator.Allocate(25));
    void* piece = allocator.Allocate(24);
    ASSERT_NE(nullptr, piece);
    // Even an empty piece needs its 8-byte header.
    EXPECT_EQ(nullptr, allocator.Allocate(0));
    allocator.Free(piece);
    EXPECT_TRUE(allocator.IsEmpty());
}
