// The ordered frame releases over a recorded graphics device: completions fired by the test in
// any order, the main queue drained by the test, and the device's flushes and finishes counted.
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "Modules/Video/Public/Media/AVFoundation/VideoFrameReleaseQueue.h"

namespace
{
class RecordedReleaseHost : public VideoFrameReleaseHost
{
public:
    void FlushCommands() override { ++m_Flushes; }
    void FinishRendering() override
    {
        ++m_Finishes;
        if (m_FinishCompletes)
            CompleteAll();
    }
    void WhenCommandsComplete(std::function<void()> done) override { m_Completions.push_back(std::move(done)); }
    void RunOnMainQueue(std::function<void()> work) override { m_Main.push_back(std::move(work)); }

    void Complete(size_t index)
    {
        std::function<void()> done = std::move(m_Completions[index]);
        m_Completions[index] = nullptr;
        done();
    }
    void CompleteAll()
    {
        for (size_t i = 0; i < m_Completions.size(); ++i)
            if (m_Completions[i])
                Complete(i);
    }
    void DrainMain()
    {
        std::vector<std::function<void()>> work;
        work.swap(m_Main);
        for (std::function<void()>& w : work)
            w();
    }

    std::vector<std::function<void()>> m_Completions, m_Main;
    int m_Flushes = 0, m_Finishes = 0;
    bool m_FinishCompletes = false;
};

struct Owner
{
    std::vector<int> released;
    int next = 0;
};

void ReleaseNext(void* owner)
{
    Owner& o = *static_cast<Owner*>(owner);
    o.released.push_back(o.next++);
}
}

// The later release completes first and is only marked; the earlier completion runs both, earlier
// first, on the main queue.
TEST(VideoFrameReleaseQueue, ReverseCompletionsReleaseInSubmissionOrder)
{
    RecordedReleaseHost host;
    Owner owner;
    VideoFrameReleaseQueue queue(host, &owner);
    queue.ScheduleRelease(&ReleaseNext);
    queue.ScheduleRelease(&ReleaseNext);
    host.Complete(1);
    host.DrainMain();
    EXPECT_TRUE(owner.released.empty());
    EXPECT_EQ(2, queue.GetPendingCount());
    host.Complete(0);
    EXPECT_EQ(0, queue.GetPendingCount());
    EXPECT_TRUE(owner.released.empty()) << "releases run on the main queue, not on the completion side";
    host.DrainMain();
    EXPECT_EQ((std::vector<int>{0, 1}), owner.released);
}

// Counting the one being scheduled: the 32nd outstanding release neither flushes nor waits, the
// 33rd flushes, the 65th waits for the device.
TEST(VideoFrameReleaseQueue, BackPressureFlushesAbove32AndFinishesAbove64)
{
    RecordedReleaseHost host;
    Owner owner;
    VideoFrameReleaseQueue queue(host, &owner);
    struct Step
    {
        int outstanding, flushes, finishes;
    } steps[] = {{32, 0, 0}, {33, 1, 0}, {64, 32, 0}, {65, 32, 1}};
    int scheduled = 0;
    // The wait lets the device complete what was queued, as the GPU catches up.
    host.m_FinishCompletes = true;
    for (const Step& step : steps)
    {
        while (scheduled < step.outstanding)
        {
            queue.ScheduleRelease(&ReleaseNext);
            ++scheduled;
        }
        EXPECT_EQ(step.flushes, host.m_Flushes) << step.outstanding;
        EXPECT_EQ(step.finishes, host.m_Finishes) << step.outstanding;
    }
    host.CompleteAll();
    host.DrainMain();
    ASSERT_EQ(65u, owner.released.size());
    EXPECT_EQ(64, owner.released[64]);
}

// With every entry of the ring unread, a further release waits for the device to complete the
// oldest ones instead of overwriting one, and nothing is lost.
TEST(VideoFrameReleaseQueue, AFullRingWaitsInsteadOfOverwriting)
{
    RecordedReleaseHost host;
    Owner owner;
    VideoFrameReleaseQueue queue(host, &owner);
    for (int i = 0; i < 64; ++i)
        queue.ScheduleRelease(&ReleaseNext);
    EXPECT_EQ(0, host.m_Finishes);
    host.m_FinishCompletes = true;
    queue.ScheduleRelease(&ReleaseNext);
    EXPECT_GE(host.m_Finishes, 1);
    host.m_FinishCompletes = false;
    host.CompleteAll();
    host.DrainMain();
    ASSERT_EQ(65u, owner.released.size());
    for (int i = 0; i < 65; ++i)
        EXPECT_EQ(i, owner.released[i]);
    EXPECT_EQ(0, queue.GetPendingCount());
}
