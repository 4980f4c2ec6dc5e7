/*
 * Drives a frame timing manager with numbered frames and checks which of them a capture returns.
 * Present makes the manager record frames, Capture or CaptureLatest takes a snapshot, and the
 * expectation helpers compare its slots, newest at 0, with values worked out from the frame
 * number. The last test captures while another thread presents, so it checks that records are
 * neither torn nor out of sequence.
 */
#include "Runtime/GfxDevice/FrameTimingManager.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace
{
// Frame n is recorded with every field derived from n.
class NumberedFrameTiming : public FrameTimingManagerBuffered
{
public:
    // Starts at 1 so that the reciprocal below has no zero divisor and a recorded frame differs
    // from a zero record.
    uint32_t m_NextFrame = 1;

protected:
    void FillFrameTiming(FrameTimingRecord& destination) override
    {
        const uint32_t n = m_NextFrame++;
        // Frame 2, for example, becomes 200, 3.0, 250, 1.0, 0.5, 2 and 2.
        destination = FrameTimingRecord{n * 100u, n * 1.5, n * 100u + 50u, n * 0.5, 1.0f / float(n), float(n), n};
    }
};

void ExpectFrame(uint32_t n, const FrameTimingRecord& r)
{
    EXPECT_EQ(n * 100u, r.presentStart);
    EXPECT_EQ(n * 1.5, r.cpuFrameTime);
    EXPECT_EQ(n * 100u + 50u, r.presentEnd);
    EXPECT_EQ(n * 0.5, r.gpuFrameTime);
    EXPECT_EQ(float(n), r.widthScale);
    EXPECT_EQ(n, r.thirdValue);
}

void ExpectZero(const FrameTimingRecord& r)
{
    EXPECT_EQ(0u, r.presentStart);
    EXPECT_EQ(0.0, r.cpuFrameTime);
    EXPECT_EQ(0u, r.thirdValue);
}

void Present(NumberedFrameTiming& timing, int frames)
{
    for (int i = 0; i < frames; ++i)
        timing.OnFramePresented();
}
}

TEST(FrameTiming, CaptureBeforeAnyFrameCountsNone)
{
    NumberedFrameTiming timing;
    timing.Capture();
    EXPECT_EQ(0u, timing.GetCapturedCount());
    ExpectZero(timing.GetCapturedRecord(0));
}

TEST(FrameTiming, TwoFramesCaptureNewestFirstThenZero)
{
    NumberedFrameTiming timing;
    Present(timing, 2);
    timing.Capture();
    EXPECT_EQ(2u, timing.GetCapturedCount());
    ExpectFrame(2, timing.GetCapturedRecord(0));
    ExpectFrame(1, timing.GetCapturedRecord(1));
    ExpectZero(timing.GetCapturedRecord(2));
}

TEST(FrameTiming, HistoryKeepsTheLastThreeFrames)
{
    NumberedFrameTiming five;
    Present(five, 5);
    five.Capture();
    EXPECT_EQ(3u, five.GetCapturedCount());
    ExpectFrame(5, five.GetCapturedRecord(0));
    ExpectFrame(4, five.GetCapturedRecord(1));
    ExpectFrame(3, five.GetCapturedRecord(2));

    // A smaller capture lowers the count but leaves the slots past it alone: slot 2 still holds
    // frame 3 from the capture before.
    five.CaptureLatest(1);
    EXPECT_EQ(1u, five.GetCapturedCount());
    ExpectFrame(5, five.GetCapturedRecord(0));
    ExpectFrame(3, five.GetCapturedRecord(2));
    five.CaptureLatest(0);
    EXPECT_EQ(0u, five.GetCapturedCount());
}

TEST(FrameTiming, BaseManagerAnswersZeroAndNeverCaptures)
{
    FrameTimingManager timing;
    timing.Capture();
    timing.CaptureLatest(3);
    EXPECT_EQ(0u, timing.GetCapturedCount());
    EXPECT_EQ(0.0f, timing.GetDisplayRefreshRate());
    EXPECT_EQ(0u, timing.GetGpuTimerRate());
    EXPECT_EQ(0u, timing.GetCpuTimerRate());
}

TEST(FrameTiming, CapturesWhilePresentingSeeWholeConsecutiveFrames)
{
    NumberedFrameTiming timing;
    std::atomic<bool> done{false};
    std::thread presenter([&] {
        for (int i = 0; i < 20000; ++i)
            timing.OnFramePresented();
        done.store(true);
    });
    while (!done.load())
    {
        timing.Capture();
        const uint32_t count = timing.GetCapturedCount();
        const FrameTimingRecord& newest = timing.GetCapturedRecord(0);
        for (uint32_t i = 0; i < count; ++i)
        {
            const FrameTimingRecord& r = timing.GetCapturedRecord(i);
            // A record mixed from frames 3 and 4 could pair start 300 with end 450 and fail here.
            ASSERT_EQ(r.presentStart + 50u, r.presentEnd);
            // Slot i must be exactly i frames older than slot 0, so a skipped or repeated frame
            // fails.
            ASSERT_EQ(newest.thirdValue - i, r.thirdValue);
        }
    }
    presenter.join();
}
