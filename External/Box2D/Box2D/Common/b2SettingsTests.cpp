// The 2D engine's memory: the small-block pool's classes, chunks and reuse, and the scratch
// stack's buffer, heap fallback and bound.
#include <gtest/gtest.h>
#include <vector>
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// While it lives, the calls to the allocator that serves one label are counted.
class ScopedLabelCounter
{
public:
    explicit ScopedLabelCounter(MemLabelId label)
    {
        MemoryManager& manager = GetMemoryManager();
        manager.GetLabelRouting(m_Routing);
        // The counter is built around the allocator that serves the label now, so this must come
        // before the table entry is replaced.
        m_Counter = std::make_unique<allocator_test::CountingForwardingAllocator>(*m_Routing.labels[label.identifier]);
        m_Routing.labels[label.identifier] = m_Counter.get();
        manager.ExchangeLabelRouting(m_Routing);
    }
    // Members are destroyed after this body has run, so the routing is exchanged before the
    // counter itself goes away.
    ~ScopedLabelCounter() { GetMemoryManager().ExchangeLabelRouting(m_Routing); }
    int Calls() const { return m_Counter->Calls(); }

private:
    MemoryManager::LabelRouting m_Routing;
    std::unique_ptr<allocator_test::CountingForwardingAllocator> m_Counter;
};
}

// Follows the boundary between pooled and direct requests, 640 against 641 bytes, by counting
// allocator calls.
TEST(b2SmallBlockPool, ZeroBytesAreNullAndLargeRequestsGoToTheHeapUnderThePoolsLabel)
{
    b2SmallBlockPool pool(kMemPhysics2D);
    EXPECT_EQ(nullptr, pool.Allocate(0));
    pool.Free(nullptr, 0);
    EXPECT_EQ(0, pool.GetChunkCount());
    EXPECT_EQ(128, pool.GetChunkCapacity());

    // Made after the pool, so the allocation of its chunk array is not in the counts below.
    ScopedLabelCounter counter(kMemPhysics2D);
    void* pooled = pool.Allocate(640);
    EXPECT_EQ(1, pool.GetChunkCount());
    EXPECT_EQ(640, pool.GetChunks()[0].blockSize);
    // The one call is for the whole 16 KiB chunk, not for the 640 bytes.
    EXPECT_EQ(1, counter.Calls());
    void* large = pool.Allocate(641);
    EXPECT_EQ(1, pool.GetChunkCount());
    EXPECT_EQ(2, counter.Calls());
    pool.Free(large, 641);
    EXPECT_EQ(3, counter.Calls());
    // A pooled block only goes back on its free list, so the count stays at 3.
    pool.Free(pooled, 640);
    EXPECT_EQ(3, counter.Calls());
}

// The cases sit on both sides of class edges, such as 16 and 17 or 96 and 97, where an off-by-one
// in the table would show.
TEST(b2SmallBlockPool, SizesMapToTheSmallestClassNotBelowThem)
{
    struct Case
    {
        int32_t size;
        int32_t blockSize;
    };
    const Case cases[] = {{1, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 64}, {96, 96}, {97, 128}, {257, 320}, {513, 640}, {640, 640}};
    for (const Case& c : cases)
        EXPECT_EQ(c.blockSize, b2SmallBlockPool::BlockSizeOfClass(b2SmallBlockPool::SizeClassOf(c.size))) << c.size;

    // 17 and 32 bytes share one free list.
    b2SmallBlockPool pool(kMemPhysics2D);
    void* block = pool.Allocate(17);
    pool.Free(block, 17);
    // Freeing under 17 and asking for 32 gives the same block, since both sizes use the 32-byte
    // class.
    EXPECT_EQ(block, pool.Allocate(32));
}

// Checks the carving for a size that divides the chunk evenly and for two that leave a remainder.
TEST(b2SmallBlockPool, AChunkIsCarvedIntoWholeBlocksHandedOutInAddressOrder)
{
    struct Case
    {
        int32_t size;
        int32_t blocksPerChunk;
    };
    // 16384 / 96 is 170 with 64 bytes over, and 16384 / 640 is 25 with 384 over; neither remainder
    // becomes a block.
    const Case cases[] = {{16, 1024}, {96, 170}, {640, 25}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        b2SmallBlockPool pool(kMemPhysics2D);
        char* first = static_cast<char*>(pool.Allocate(c.size));
        EXPECT_EQ(first, pool.GetChunks()[0].memory);
        for (int32_t i = 1; i < c.blocksPerChunk; ++i)
            ASSERT_EQ(first + i * c.size, pool.Allocate(c.size)) << i;
        EXPECT_EQ(1, pool.GetChunkCount());
        // The first chunk is now used up, so one more request has to open the second.
        pool.Allocate(c.size);
        EXPECT_EQ(2, pool.GetChunkCount());
    }
}

// 100 bytes fall in the 128-byte class, so requests for 100 and 128 draw on the same list.
TEST(b2SmallBlockPool, TheLastFreedBlockIsTheFirstReused)
{
    b2SmallBlockPool pool(kMemPhysics2D);
    void* a = pool.Allocate(100);
    void* b = pool.Allocate(100);
    void* c = pool.Allocate(100);
    pool.Free(a, 100);
    pool.Free(c, 100);
    // After the two frees the list runs c, a, then the blocks never handed out.
    EXPECT_EQ(c, pool.Allocate(128));
    EXPECT_EQ(a, pool.Allocate(100));
    // b was not freed, so this request gets the chunk's fourth block.
    EXPECT_NE(b, pool.Allocate(100));
}

TEST(b2SmallBlockPool, The129thChunkGrowsTheChunkArrayKeepingTheFirst128)
{
    b2SmallBlockPool pool(kMemPhysics2D);
    // 25 blocks of 640 bytes fill a chunk, so 3200 requests fill 128 chunks exactly and the array
    // has no spare record left.
    for (int32_t i = 0; i < 128 * 25; ++i)
        pool.Allocate(640);
    ASSERT_EQ(128, pool.GetChunkCount());
    EXPECT_EQ(128, pool.GetChunkCapacity());
    std::vector<void*> chunks;
    for (int32_t i = 0; i < 128; ++i)
        chunks.push_back(pool.GetChunks()[i].memory);
    pool.Allocate(640);
    EXPECT_EQ(129, pool.GetChunkCount());
    EXPECT_EQ(256, pool.GetChunkCapacity());
    // The records must survive the copy into the larger array; losing one would leave its chunk
    // unfreed by the destructor.
    for (int32_t i = 0; i < 128; ++i)
        ASSERT_EQ(chunks[size_t(i)], pool.GetChunks()[i].memory) << i;
    // Index 128 holds the new chunk, so 129 is the first unused record and shows that the added
    // part was zeroed.
    EXPECT_EQ(nullptr, pool.GetChunks()[129].memory);
}

TEST(b2ScratchStack, BlocksComeFromTheBufferWhileTheyFitAndFromTheHeapBeyond)
{
    // The stack lives on the heap because its 100 KiB buffer is part of the object.
    auto stack = std::make_unique<b2ScratchStack>(kMemPhysics2D);
    allocator_test::ScopedTempAllocCounter heap;
    // 102000 is a multiple of 16, so the offset moves by exactly that and 400 bytes remain.
    void* a = stack->Push(102000);
    // 401 rounds up to 416, and 102000 + 416 is past 102400, so this one goes to the heap and
    // leaves the offset alone.
    void* b = stack->Push(401);
    // Exactly up to the end of the buffer.
    void* c = stack->Push(400);
    EXPECT_TRUE(stack->IsInBuffer(a));
    EXPECT_FALSE(stack->IsInBuffer(b));
    EXPECT_TRUE(stack->IsInBuffer(c));
    EXPECT_EQ(static_cast<char*>(a) + 102000, c);
    EXPECT_EQ(1, heap.Calls());
    EXPECT_EQ(102400, stack->GetTopOffset());
    // 102000 + 401 + 400: the heap block counts by its requested size as well.
    EXPECT_EQ(102801, stack->GetCurrentTotal());
    EXPECT_EQ(102801, stack->GetPeakTotal());

    stack->Release(c);
    stack->Release(b);
    EXPECT_EQ(2, heap.Calls());
    EXPECT_EQ(102000, stack->GetTopOffset());
    // The offset is back at 102000, where c began. The peak is unaffected, as 102010 stays below
    // 102801.
    void* d = stack->Push(10);
    EXPECT_EQ(c, d);
    stack->Release(d);
    stack->Release(a);
    EXPECT_EQ(0, stack->GetTopOffset());
    EXPECT_EQ(0, stack->GetCurrentTotal());
    EXPECT_EQ(102801, stack->GetPeakTotal());
    EXPECT_EQ(0, stack->GetEntryCount());
}

// Records of odd sizes (12-byte poses) followed by pointers: every block starts 16-byte aligned,
// and releasing them returns the stack to where it was.
TEST(b2ScratchStack, BlocksAfterOddSizedOnesStartAligned)
{
    auto stack = std::make_unique<b2ScratchStack>(kMemPhysics2D);
    void* poses = stack->Push(12 * 5);
    void* pointers = stack->Push(8 * 3);
    void* more = stack->Push(4);
    for (void* block : {poses, pointers, more})
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);
    // The offset sums the rounded sizes (60 to 64, 24 to 32, 4 to 16), while the total below sums
    // the requested ones.
    EXPECT_EQ(64 + 32 + 16, stack->GetTopOffset());
    EXPECT_EQ(60 + 24 + 4, stack->GetCurrentTotal());
    stack->Release(more);
    stack->Release(pointers);
    EXPECT_EQ(64, stack->GetTopOffset());
    stack->Release(poses);
    EXPECT_EQ(0, stack->GetTopOffset());
}

// Fills the table, pushes two more blocks, then unwinds everything in reverse, which is the order
// Release depends on.
TEST(b2ScratchStack, APushBeyondThe32EntriesIsReportedAndServedFromTheHeap)
{
    auto stack = std::make_unique<b2ScratchStack>(kMemPhysics2D);
    std::vector<void*> blocks;
    for (int32_t i = 0; i < b2ScratchStack::kMaxEntries; ++i)
        blocks.push_back(stack->Push(64));
    // Capture starts once the table is full, so only the two pushes beyond it can produce the
    // message.
    TestConsoleCapture console;
    void* extra = stack->Push(48);
    void* extra2 = stack->Push(16);
    EXPECT_NE(std::string::npos, console.GetText().find("the 2D scratch stack holds at most 32 live blocks")) << console.GetText();
    EXPECT_FALSE(stack->IsInBuffer(extra));
    EXPECT_FALSE(stack->IsInBuffer(extra2));
    EXPECT_EQ(34, stack->GetEntryCount());
    // 48 + 16 is the added 64. The offset checked next does not move, since neither block uses the
    // buffer.
    EXPECT_EQ(32 * 64 + 64, stack->GetCurrentTotal());
    EXPECT_EQ(32 * 64, stack->GetTopOffset());
    // Writes the last byte of each block: the size header must come on top of the requested bytes,
    // not out of them.
    static_cast<char*>(extra)[47] = 1;
    static_cast<char*>(extra2)[15] = 1;
    // The two heap blocks go back to the heap; the table's blocks to the buffer.
    allocator_test::ScopedTempAllocCounter heap;
    stack->Release(extra2);
    stack->Release(extra);
    EXPECT_EQ(2, heap.Calls());
    EXPECT_EQ(32, stack->GetEntryCount());
    while (!blocks.empty())
    {
        stack->Release(blocks.back());
        blocks.pop_back();
    }
    EXPECT_EQ(0, stack->GetCurrentTotal());
    EXPECT_EQ(0, stack->GetTopOffset());
    // Still 2: none of the table's own blocks had gone to the heap.
    EXPECT_EQ(2, heap.Calls());
}
