/*
 * Checks which texts get a heap block, how the block is laid out and when it is freed. Allocation
 * counts taken before and after under kMemString show blocks being created and released, and
 * GetRefCount shows the sharing between handles.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/CommonStringTable.h"
#include "Runtime/Core/Containers/ConstantString.h"

namespace
{
// The table is created first, so that only the strings' own blocks are counted.
int32_t AllocationsOf(MemLabelId label)
{
    CommonStringTable::Get();
    return GetMemoryManager().GetAllocator(label)->GetNumberOfAllocations();
}
}

TEST(ConstantString, DefaultIsTheCommonEmptyString)
{
    ConstantString name;
    EXPECT_STREQ("", name.c_str());
    EXPECT_EQ(kCommonStringBuffer + 1152, name.c_str());
    EXPECT_FALSE(name.IsHeapBlock());
}

TEST(ConstantString, CommonNamesAreSharedWithoutAllocation)
{
    const int32_t before = AllocationsOf(kMemString);
    ConstantString name;
    name.assign("m_Name", kMemString);
    EXPECT_EQ(kCommonStringBuffer + 427, name.c_str());
    // Releasing the first handle leaves the copy intact, as both merely point into the common
    // block.
    ConstantString copy(name);
    name.Release();
    EXPECT_EQ(nullptr, name.c_str());
    EXPECT_EQ(kCommonStringBuffer + 427, copy.c_str());
    EXPECT_EQ(before, AllocationsOf(kMemString));
}

TEST(ConstantString, OtherTextLivesInACountedBlockFreedOnce)
{
    const int32_t before = AllocationsOf(kMemString);
    ConstantString* name = new ConstantString("Lantern1", kMemString);
    ASSERT_TRUE(name->IsHeapBlock());
    EXPECT_EQ(before + 1, AllocationsOf(kMemString));

    const char* header = name->c_str() - ConstantString::kHeaderSize;
    // 8 header bytes, 8 characters and the terminator.
    EXPECT_EQ(17u, GetMemoryManager().GetAllocator(kMemString)->GetPtrSize(header));
    // Reads the header as raw words to pin the order: count first, then label.
    int32_t words[2];
    memcpy(words, header, sizeof(words));
    EXPECT_EQ(1, words[0]);
    EXPECT_EQ(kMemStringId, words[1]);
    EXPECT_EQ(0, name->c_str()[8]);

    ConstantString copy(*name);
    EXPECT_EQ(name->c_str(), copy.c_str());
    EXPECT_EQ(2, copy.GetRefCount());
    // The destructor lowers the count from 2 to 1, so the block must survive for the copy.
    delete name;
    EXPECT_EQ(1, copy.GetRefCount());
    EXPECT_STREQ("Lantern1", copy.c_str());
    EXPECT_EQ(before + 1, AllocationsOf(kMemString));
    copy.Release();
    EXPECT_EQ(before, AllocationsOf(kMemString));
}

TEST(ConstantString, AssigningAHandleItsOwnTextKeepsItValid)
{
    ConstantString name("Lantern of the Moon", kMemString);
    // The text is not common, so a second block is filled from the first before the first is
    // released; the new one starts at count 1.
    name.assign(name.c_str(), kMemString);
    EXPECT_STREQ("Lantern of the Moon", name.c_str());
    EXPECT_EQ(1, name.GetRefCount());

    const ConstantString& self = name; // assigned to itself on purpose
    // The count goes from 1 to 2 and back to 1, never touching 0, so the block is kept.
    name = self;
    EXPECT_STREQ("Lantern of the Moon", name.c_str());
    EXPECT_EQ(1, name.GetRefCount());
}

// Each pass adds two references, one by copy construction and one by assignment, and both
// destructors drop them again. After 4 times 10000 passes a lost update would leave a count other
// than 1 or free the block early.
TEST(ConstantString, CopiesOnManyThreadsBalanceTheCount)
{
    ConstantString shared("shared between threads", kMemString);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 10000; ++i)
            {
                ConstantString copy(shared);
                ConstantString other;
                other = copy;
            }
        });
    // All threads must have finished before the count is read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, shared.GetRefCount());
}
