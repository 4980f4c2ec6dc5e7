/*
 * Runs a 1024-byte stack against the real memory manager and checks addresses, the top and the
 * statistics after each step. A request beyond the block must land in the overflow allocator and
 * still be reachable through the stack's own calls.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"

namespace
{
// A stack of its own; what does not fit falls back to TempOverflow (the default heap).
class StackAllocatorTest : public testing::Test
{
protected:
    StackAllocator m_Stack{1024, kMemTempOverflow, "test stack"};
    BaseAllocator& Overflow() { return *GetMemoryManager().GetAllocator(kMemTempOverflow); }
};
}

TEST_F(StackAllocatorTest, OutOfOrderFreesAreReclaimedWithTheTop)
{
    void* a = m_Stack.Allocate(32, 16);
    void* b = m_Stack.Allocate(32, 16);
    void* c = m_Stack.Allocate(32, 16);
    // Each allocation takes its 16-byte header and 32 bytes.
    EXPECT_EQ((char*)b - (char*)a, 48);
    EXPECT_EQ(m_Stack.GetTop(), c);
    EXPECT_EQ(m_Stack.GetNumberOfAllocations(), 3);
    EXPECT_EQ(m_Stack.GetBookKeepingMemorySize(), 3u * 16);

    EXPECT_TRUE(m_Stack.TryDeallocate(b));
    // Freeing b below the top lowers the count, but c stays the top. Freeing c then pops both and
    // leaves a.
    EXPECT_EQ(m_Stack.GetTop(), c);
    EXPECT_EQ(m_Stack.GetNumberOfAllocations(), 2);
    m_Stack.Deallocate(c);
    EXPECT_EQ(m_Stack.GetTop(), a);
    // The reclaimed space is handed out again.
    void* again = m_Stack.Allocate(32, 16);
    EXPECT_EQ(again, b);
    m_Stack.Deallocate(again);
    m_Stack.Deallocate(a);
    EXPECT_EQ(m_Stack.GetTop(), nullptr);
    EXPECT_EQ(m_Stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(m_Stack.GetReservedMemorySize(), 1024u);
}

TEST_F(StackAllocatorTest, AlignmentAndWhatDoesNotFitGoesToTheFallback)
{
    // Needs 512 bytes, 256 for the header room and 256 for the rounded size, which fit wherever
    // the block starts.
    char* aligned = (char*)m_Stack.Allocate(8, 256);
    EXPECT_EQ((uintptr_t)aligned % 256, 0u);
    EXPECT_TRUE(m_Stack.Contains(aligned));
    m_Stack.Deallocate(aligned);

    void* big = m_Stack.Allocate(2000, 16);
    ASSERT_NE(big, nullptr);
    // The stack does not count what the fallback serves.
    EXPECT_EQ(m_Stack.GetNumberOfAllocations(), 0);
    EXPECT_TRUE(Overflow().Contains(big));
    // The stack finds the pointer by asking its fallback.
    EXPECT_TRUE(m_Stack.Contains(big));
    EXPECT_TRUE(m_Stack.TryDeallocate(big));
    EXPECT_FALSE(Overflow().Contains(big));
}

TEST_F(StackAllocatorTest, ReallocateInPlaceOnlyWhereItFits)
{
    char* below = (char*)m_Stack.Allocate(64, 16);
    char* top = (char*)m_Stack.Allocate(64, 16);
    memset(below, 7, 64);
    EXPECT_EQ(m_Stack.Reallocate(top, 200, 16), top);
    EXPECT_EQ(m_Stack.GetPtrSize(top), 200u);
    // Shrinking keeps the place even below the top, and the header now records 32 bytes. Asking
    // for 48 is therefore growth and has to move.
    EXPECT_EQ(m_Stack.Reallocate(below, 32, 16), below);

    // Growing below the top moves the data to a new top.
    char* moved = (char*)m_Stack.Reallocate(below, 48, 16);
    EXPECT_NE(moved, below);
    EXPECT_EQ(m_Stack.GetTop(), moved);
    // Only the 32 bytes left after the shrink are copied.
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(moved[i], 7);
    // Growing the top past the block leaves the stack for the fallback.
    char* outside = (char*)m_Stack.Reallocate(moved, 4000, 16);
    EXPECT_TRUE(Overflow().Contains(outside));
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(outside[i], 7);
    m_Stack.Deallocate(outside);
    // The move to the fallback already popped moved, so top is the top again. Freeing it also
    // reclaims below, which was marked when its data moved.
    m_Stack.Deallocate(top);
    EXPECT_EQ(m_Stack.GetTop(), nullptr);
}

TEST_F(StackAllocatorTest, ReleaseAllEmptiesTheStack)
{
    void* a = m_Stack.Allocate(100, 16);
    m_Stack.Allocate(100, 16);
    // a is already marked when ReleaseAll meets it; the zero totals show that it is subtracted
    // once.
    m_Stack.Deallocate(a);
    m_Stack.ReleaseAll();
    EXPECT_EQ(m_Stack.GetTop(), nullptr);
    EXPECT_EQ(m_Stack.GetNumberOfAllocations(), 0);
    EXPECT_EQ(m_Stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(m_Stack.GetBookKeepingMemorySize(), 0u);
    // The address is inside the block, but an empty stack contains nothing.
    EXPECT_FALSE(m_Stack.Contains((char*)a + 16));
}
