/*
 * Checks the limit on frames in flight and the frame counters, using a device, queue and command
 * context made for each test. One test submits frames without a command buffer, one holds the GPU
 * behind a gate while a fifth frame tries to get in, and one executes command buffers inside the
 * commit so that completion needs no timing. The counters are process-wide, so the fixture resets
 * them before and after each test.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/GfxDevice/metal/MetalFrameSubmission.h"

namespace
{
// At namespace scope because the mainQueue callback in SetUp captures nothing.
MTLCommandQueue* s_Queue = nullptr;

class MetalFrameSubmissionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMetalFrameCountersForTests(1, 0);
        m_Device = new MTLDevice("Frames GPU");
        s_Queue = m_Device->newCommandQueue();
        m_Services.device = m_Device;
        m_Services.mainQueue = [] { return s_Queue; };
        m_Context.SetDevice(m_Services);
    }
    void TearDown() override
    {
        s_Queue->release();
        m_Device->release();
        SetMetalFrameCountersForTests(1, 0);
    }

    MTLDevice* m_Device = nullptr;
    MetalCommandContextServices m_Services;
    MetalCommandContext m_Context;
};

// Holds the GPU in the first command buffer it runs until released.
struct GPUGate
{
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    void Wait()
    {
        std::unique_lock<std::mutex> hold(lock);
        // The predicate covers an Open that came before this wait as well as spurious wake-ups.
        opened.wait(hold, [this] { return open; });
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            open = true;
        }
        opened.notify_all();
    }
};
}

TEST_F(MetalFrameSubmissionTest, EmptyFramesNeverWait)
{
    MetalFrameSubmission frames;
    int recycled = 0;
    for (int i = 0; i < 5; ++i)
        frames.Submit(
            m_Context, [](void* count) { ++*static_cast<int*>(count); }, &recycled);
    // An empty frame gives its place back within Submit, so five of them pass a limit of four and
    // leave all four places free. The submitted counter still rises for each: 1 + 5 = 6.
    EXPECT_EQ(5, recycled);
    EXPECT_EQ(6, GetMetalSubmittedFrame());
    EXPECT_EQ(MetalFrameSubmission::kFramesInFlight, frames.GetFreeFrames());
}

TEST_F(MetalFrameSubmissionTest, AFrameWithFourInFlightWaitsForACompletion)
{
    MetalFrameSubmission frames;
    GPUGate gate;
    for (int i = 0; i < 4; ++i)
    {
        MTLCommandBuffer* commandBuffer = m_Context.GetCommandBuffer(true);
        // Only the first buffer blocks; the checks below rely on it holding back the three behind
        // it.
        if (i == 0)
            commandBuffer->addScheduledHandler([&gate](MTLCommandBuffer*) { gate.Wait(); });
        frames.Submit(m_Context, nullptr, nullptr);
    }
    EXPECT_EQ(0, frames.GetFreeFrames());
    EXPECT_EQ(0, GetMetalCompletedFrame());

    std::atomic<bool> fifthSubmitted{false};
    std::thread fifth([&] {
        m_Context.GetCommandBuffer(true);
        frames.Submit(m_Context, nullptr, nullptr);
        fifthSubmitted = true;
    });
    // The fifth frame cannot be submitted while the GPU holds the first four.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(fifthSubmitted.load());
    gate.Open();
    fifth.join();
    EXPECT_TRUE(fifthSubmitted.load());
    EXPECT_EQ(6, GetMetalSubmittedFrame());
}

TEST_F(MetalFrameSubmissionTest, StampsAndGPUSamplesWaitForTheirFramesCompletion)
{
    m_Device->setExecutesAtCommit(true);
    MetalFrameSubmission frames;
    // Right after start-up nothing stamped is free.
    EXPECT_FALSE(IsMetalFrameStampCompleted(1));
    const int32_t sample = MetalFrameSubmission::BeginGPUSampleFrame();
    EXPECT_EQ(1, sample);
    EXPECT_FALSE(MetalFrameSubmission::HasGPUFrameCompleted(sample));
    m_Context.GetCommandBuffer(true);
    frames.Submit(m_Context, nullptr, nullptr);
    // The handler stored 1, the counter at submission, and the submitted counter then moved on to
    // 2. The sample for frame 1 is therefore complete (1 >= 1), while a resource stamped 1 is not
    // yet free (1 < 1 fails).
    EXPECT_EQ(1, GetMetalCompletedFrame());
    EXPECT_TRUE(MetalFrameSubmission::HasGPUFrameCompleted(sample));
    // Stamped with 1: free once the frame submitted with 2 completed.
    EXPECT_FALSE(IsMetalFrameStampCompleted(1));
    m_Context.GetCommandBuffer(true);
    frames.Submit(m_Context, nullptr, nullptr);
    EXPECT_TRUE(IsMetalFrameStampCompleted(1));
    // With every submitted frame completed a sample waits for the next.
    SetMetalFrameCountersForTests(3, 3);
    EXPECT_EQ(4, MetalFrameSubmission::BeginGPUSampleFrame());
}
