/*
 * Checks the life of the shared record behind weak pointers: its size, its reference count, and
 * that it is freed with the last reference whichever side goes first. SampleClip plays the owner,
 * and the allocation count under kMemAudio shows when the record is gone.
 */
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Utilities/WeakPtr.h"

namespace
{
struct SampleClip
{
    SampleClip()
        : m_Weak(this, kMemAudio)
    {
    }
    WeakPtrTarget<SampleClip> m_Weak;
};

int32_t AudioAllocations()
{
    return GetMemoryManager().GetAllocator(kMemAudio)->GetNumberOfAllocations();
}
}

TEST(WeakPtr, RecordLayoutIsTableLabelCountObject)
{
    // Pins the record at 24 bytes, so an added field fails here.
    EXPECT_EQ(24u, sizeof(WeakPtr<SampleClip>::SharedData));
    SampleClip clip;
    EXPECT_EQ(1, clip.m_Weak.GetSharedData()->GetRefCount());
    EXPECT_EQ(kMemAudio, clip.m_Weak.GetSharedData()->GetMemoryLabel());
}

TEST(WeakPtr, OwnerDestroyedFirstLeavesANullRecordUntilTheLastWeakPointer)
{
    const int32_t before = AudioAllocations();
    auto clip = std::make_unique<SampleClip>();
    WeakPtr<SampleClip> weak = clip->m_Weak.GetWeakPtr();
    WeakPtr<SampleClip> copy = weak;
    EXPECT_EQ(clip.get(), weak.Get());
    // One reference from the owner and one from each of the two weak pointers.
    EXPECT_EQ(3, clip->m_Weak.GetSharedData()->GetRefCount());

    clip.reset();
    EXPECT_EQ(nullptr, weak.Get());
    EXPECT_EQ(nullptr, copy.Get());
    // The clip is gone but its record remains, held by weak and copy.
    EXPECT_EQ(before + 1, AudioAllocations());
    weak.Reset();
    EXPECT_EQ(before + 1, AudioAllocations());
    copy.Reset();
    EXPECT_EQ(before, AudioAllocations());
}

TEST(WeakPtr, WeakPointersReleasedFirstLeaveTheRecordToTheOwner)
{
    const int32_t before = AudioAllocations();
    {
        SampleClip clip;
        {
            WeakPtr<SampleClip> weak = clip.m_Weak.GetWeakPtr();
            EXPECT_EQ(&clip, weak.Get());
        }
        // The inner weak pointer has given its reference back, leaving the owner's.
        EXPECT_EQ(1, clip.m_Weak.GetSharedData()->GetRefCount());
        EXPECT_EQ(before + 1, AudioAllocations());
    }
    EXPECT_EQ(before, AudioAllocations());
}

TEST(WeakPtr, CopiesOnManyThreadsBalanceTheCount)
{
    SampleClip clip;
    WeakPtr<SampleClip> weak = clip.m_Weak.GetWeakPtr();
    std::vector<std::thread> threads;
    // The threads capture weak and clip by reference, so they must be joined before either goes
    // out of scope.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&weak, &clip] {
            for (int i = 0; i < 10000; ++i)
            {
                WeakPtr<SampleClip> copy = weak;
                EXPECT_EQ(&clip, copy.Get());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The owner and weak remain. A lost update among the 40000 copies and releases would leave
    // another number.
    EXPECT_EQ(2, clip.m_Weak.GetSharedData()->GetRefCount());
}
