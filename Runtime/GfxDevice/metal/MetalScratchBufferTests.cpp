/*
 * Drives scratch buffers with hand-set frame counters, so that chunk reuse, trimming and
 * retirement can be checked without a GPU timeline. The first counter is the submitted frame that
 * stamps chunks; a stamp counts as completed once the second counter is above it. Tests move the
 * counters between allocations and then look at buffers, offsets, labels and queue lengths.
 */
#include <gtest/gtest.h>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

namespace
{
constexpr uint32_t kMiB = 1024 * 1024;

// Owns the device and the retired list that the tests' scratch buffers share, and starts at frame
// 1 with no stamp completed.
class MetalScratchBufferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = new MTLDevice("Scratch GPU");
        SetMetalFrameCountersForTests(1, 0);
    }
    void TearDown() override
    {
        // Forced, so that chunks of unfinished frames go too, and done before the test's device
        // reference is released.
        ReleaseRetiredScratchChunks(m_Retired, true);
        m_Device->release();
        SetMetalFrameCountersForTests(1, 0);
    }

    MTLDevice* m_Device = nullptr;
    MetalRetiredChunks m_Retired;
};
}

TEST_F(MetalScratchBufferTest, ChunksAreTheMinimumOrTheRequestRoundedUpToAPowerOfTwo)
{
    MetalScratchBuffer upload(m_Device, &m_Retired, 0, 4 * kMiB, 16, 4, 0);
    MetalBufferAllocation allocation;
    ASSERT_NE(nullptr, upload.Allocate(5 * kMiB, &allocation, 64));
    EXPECT_EQ(8 * kMiB, upload.GetCurrentChunk()->length);
    EXPECT_EQ("ScratchBuffer0_0", allocation.buffer->label());
    // A second buffer's first request of 1 KiB.
    MetalScratchBuffer other(m_Device, &m_Retired, 0, 4 * kMiB, 16, 4, 0);
    ASSERT_NE(nullptr, other.Allocate(1024, &allocation, 64));
    EXPECT_EQ(4 * kMiB, other.GetCurrentChunk()->length);
    // The next chunk of a buffer counts its labels on.
    AdvanceMetalSubmittedFrame();
    // The record still refers to the previous buffer; Allocate replaces that reference with the
    // new chunk's buffer.
    ASSERT_NE(nullptr, other.Allocate(1024, &allocation, 64));
    EXPECT_EQ("ScratchBuffer0_1", allocation.buffer->label());
}

TEST_F(MetalScratchBufferTest, AllocationsOfAFrameShareAChunkAndTheNextFrameTakesAnother)
{
    MetalScratchBuffer upload(m_Device, &m_Retired, 0, 4 * kMiB, 16, 4, 0);
    MetalBufferAllocation first, second, next;
    uint8_t* a = static_cast<uint8_t*>(upload.Allocate(100, &first, 64));
    // The first region ends at 100, so the second starts at the next multiple of 64, which is 128.
    uint8_t* b = static_cast<uint8_t*>(upload.Allocate(100, &second, 64));
    EXPECT_EQ(0u, first.offset);
    EXPECT_EQ(128u, second.offset);
    EXPECT_EQ(first.buffer, second.buffer);
    EXPECT_EQ(a + 128, b);
    EXPECT_EQ(1, first.frame);
    AdvanceMetalSubmittedFrame();
    upload.Allocate(100, &next, 64);
    EXPECT_EQ(0u, next.offset);
    EXPECT_NE(first.buffer, next.buffer);
    EXPECT_EQ(2, next.frame);
    EXPECT_EQ(1u, upload.GetQueuedChunkCount());
}

TEST_F(MetalScratchBufferTest, AQueuedChunkIsReusedOnlyOnceItsFrameCompleted)
{
    MetalScratchBuffer upload(m_Device, &m_Retired, 0, 4 * kMiB, 16, 4, 0);
    MetalBufferAllocation frame1, frame2, frame3;
    upload.Allocate(64, &frame1, 64);
    SetMetalFrameCountersForTests(2, 1); // frame 1 not yet done: index 1 is not above 1
    upload.Allocate(64, &frame2, 64);
    EXPECT_NE(frame1.buffer, frame2.buffer);
    // Completed counter 2 is above stamp 1 but not above stamp 2: the first chunk is free for
    // reuse while the second still waits behind it.
    SetMetalFrameCountersForTests(3, 2);
    upload.Allocate(64, &frame3, 64);
    EXPECT_EQ(frame1.buffer, frame3.buffer);
}

TEST_F(MetalScratchBufferTest, AFullSingleChunkQueueTakesItsChunkAnywayWithANewBuffer)
{
    // With a maximum of one chunk, the second frame finds the queue full and its only chunk
    // unfinished, so that chunk is taken with a new buffer.
    MetalScratchBuffer second(m_Device, &m_Retired, 3, 4 * kMiB, 1, 1, 32);
    MetalBufferAllocation a, b;
    EXPECT_EQ(reinterpret_cast<void*>(uintptr_t(0)), second.Allocate(64, &a, 64)); // private: the offset
    EXPECT_EQ(nullptr, a.contents);
    EXPECT_EQ("ScratchBuffer3", a.buffer->label());
    const MetalScratchChunk* chunk = second.GetCurrentChunk();
    AdvanceMetalSubmittedFrame();
    second.Allocate(64, &b, 64);
    EXPECT_EQ(chunk, second.GetCurrentChunk());
    // Record a still holds a reference to the old buffer, so the new one cannot have the same
    // address.
    EXPECT_NE(a.buffer, b.buffer);
    EXPECT_EQ(0u, second.GetQueuedChunkCount());
}

// Places a known number of finished chunks in the queue and runs 60 end-of-frame updates, the last
// of which does the trim.
TEST_F(MetalScratchBufferTest, TheTrimCheckFreesAThirdOfTheFinishedChunksLessOne)
{
    struct Case
    {
        int finished;
        size_t freed;
    };
    for (const Case& c : {Case{7, 2}, Case{2, 1}, Case{1, 0}})
    {
        SetMetalFrameCountersForTests(1, 0);
        MetalScratchBuffer upload(m_Device, &m_Retired, 0, 4 * kMiB, 16, 4, 0);
        // Nine chunks queued: the first `finished` of frame 1, the rest of frame 5; one current.
        for (int i = 0; i < c.finished; ++i)
            upload.Allocate(4 * kMiB, nullptr, 0);
        // The requests fill a whole chunk, so each takes a new one. Ten requests leave nine queued
        // and one current.
        SetMetalFrameCountersForTests(5, 0);
        for (int i = c.finished; i < 10; ++i)
            upload.Allocate(4 * kMiB, nullptr, 0);
        ASSERT_EQ(9u, upload.GetQueuedChunkCount());
        SetMetalFrameCountersForTests(6, 2);
        upload.EndFrame();
        // The first update measured ten chunks in one frame and set the threshold to 30, which
        // would block the trim. Later frames take no chunk, so the zero set here lasts.
        upload.SetTrimThresholdForTests(0);
        // Frames 7 to 65 are 59 updates; with the one at frame 6 they reach the 60th, where the
        // trim runs.
        for (int frame = 7; frame < 66; ++frame)
        {
            SetMetalFrameCountersForTests(frame, 2);
            upload.EndFrame();
        }
        EXPECT_EQ(9u - c.freed, upload.GetQueuedChunkCount()) << c.finished << " finished";
    }
}

TEST_F(MetalScratchBufferTest, TheStatisticsSetTheTrimThresholdFromChunksPerFrame)
{
    MetalScratchBuffer upload(m_Device, &m_Retired, 0, 4 * kMiB, 16, 4, 0);
    upload.Allocate(4 * kMiB, nullptr, 0);
    upload.Allocate(4 * kMiB, nullptr, 0);
    upload.EndFrame();
    // Two chunks in one measured frame give an average of 2, and three times that is 6.
    EXPECT_EQ(6u, upload.GetTrimThreshold());
    // A frame that took no chunk does not count.
    AdvanceMetalSubmittedFrame();
    upload.EndFrame();
    EXPECT_EQ(6u, upload.GetTrimThreshold());
}

TEST_F(MetalScratchBufferTest, ARetiredChunkGoesAtTheFirstTenthFrameAfterItsFrameCompleted)
{
    SetMetalFrameCountersForTests(7, 6);
    {
        MetalScratchBuffer dynamic(m_Device, &m_Retired, 1, 1024, 16, 4, 1);
        // The chunk is stamped with frame 7 while the completed counter is 6, so leaving the scope
        // retires it instead of freeing it.
        dynamic.Allocate(100, nullptr, 1);
    }
    ASSERT_EQ(1u, m_Retired.size());
    SetMetalFrameCountersForTests(10, 7); // a tenth frame, but frame 7 not yet done
    ReleaseRetiredScratchChunks(m_Retired, false);
    EXPECT_EQ(1u, m_Retired.size());
    SetMetalFrameCountersForTests(11, 8); // done, but not a tenth frame
    ReleaseRetiredScratchChunks(m_Retired, false);
    EXPECT_EQ(1u, m_Retired.size());
    // Both conditions hold at last: 20 is a multiple of 10 and 19 is above stamp 7.
    SetMetalFrameCountersForTests(20, 19);
    ReleaseRetiredScratchChunks(m_Retired, false);
    EXPECT_EQ(0u, m_Retired.size());

    // A chunk whose frame is done goes with its scratch buffer.
    {
        MetalScratchBuffer dynamic(m_Device, &m_Retired, 1, 1024, 16, 4, 1);
        dynamic.Allocate(100, nullptr, 1);
        // Set before the scope closes: the chunk has stamp 20, and 21 is above it, so the
        // destructor frees the chunk directly.
        SetMetalFrameCountersForTests(21, 21);
    }
    EXPECT_EQ(0u, m_Retired.size());
}

TEST_F(MetalScratchBufferTest, ARefusedBufferLeavesTheRecordUntouched)
{
    // With no device, no buffer can be made, so no chunk becomes current and Allocate returns
    // before it writes the record.
    MetalScratchBuffer upload(nullptr, &m_Retired, 0, 4 * kMiB, 16, 4, 0);
    MetalBufferAllocation allocation;
    allocation.offset = 77;
    EXPECT_EQ(nullptr, upload.Allocate(64, &allocation, 64));
    EXPECT_EQ(77u, allocation.offset);
    EXPECT_EQ(nullptr, allocation.buffer);
}
