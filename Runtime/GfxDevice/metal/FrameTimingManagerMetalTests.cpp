/*
 * Checks the frame timing manager against hand-picked tick values, first alone and then fed by a
 * command context. The first test calls SetGPUTime and FramePresented, then Capture, which has to
 * run before the records can be read; record 0 is the newest. The second test commits real command
 * buffers, so the GPU time arrives through the storeGPUTime service.
 */
#include <gtest/gtest.h>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/FrameTimingManagerMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"

namespace
{
// The service lambdas below capture nothing, so they reach the test's objects through these two
// pointers.
FrameTimingManagerMetal* s_Timing = nullptr;
MTLCommandQueue* s_Queue = nullptr;
}

TEST(FrameTimingManagerMetal, RecordsCPUTimesBetweenPresentsAndTheGPUTimesOfBothBuffers)
{
    FrameTimingManagerMetal timing;
    EXPECT_EQ(60.0f, timing.GetDisplayRefreshRate());
    // The two slots add up: 0.004 s + 0.001 s gives the 5 ms expected below.
    timing.SetGPUTime(0, 0.004);
    timing.SetGPUTime(1, 0.001);
    timing.FramePresented(1000000, 1250000, true);
    timing.Capture();
    ASSERT_EQ(1u, timing.GetCapturedCount());
    // The first frame: (end - start) / 10000 milliseconds.
    EXPECT_DOUBLE_EQ(25.0, timing.GetCapturedRecord(0).cpuFrameTime);
    EXPECT_DOUBLE_EQ(5.0, timing.GetCapturedRecord(0).gpuFrameTime);
    // Measured from the previous end: (1500000 - 1250000) / 10000 = 25 ms. From its own start it
    // would be 10 ms.
    timing.FramePresented(1400000, 1500000, true);
    timing.Capture();
    ASSERT_EQ(2u, timing.GetCapturedCount());
    EXPECT_DOUBLE_EQ(25.0, timing.GetCapturedRecord(0).cpuFrameTime); // from the previous end
    EXPECT_EQ(1400000u, timing.GetCapturedRecord(0).presentStart);

    // Off: nothing recorded.
    timing.FramePresented(1600000, 1700000, false);
    timing.Capture();
    EXPECT_EQ(2u, timing.GetCapturedCount());

    // Restart drops the records and the previous end, so the next frame counts from its own start:
    // 30000 ticks, 3 ms.
    timing.Restart();
    timing.Capture();
    EXPECT_EQ(0u, timing.GetCapturedCount());
    timing.FramePresented(2000000, 2030000, true);
    timing.Capture();
    ASSERT_EQ(1u, timing.GetCapturedCount());
    EXPECT_DOUBLE_EQ(3.0, timing.GetCapturedRecord(0).cpuFrameTime);
}

TEST(FrameTimingManagerMetal, BeforeOS103CommandBuffersReportNoGPUTime)
{
    MTLDevice* device = new MTLDevice("Timing GPU");
    device->setExecutesAtCommit(true);
    s_Queue = device->newCommandQueue();
    FrameTimingManagerMetal timing([] { return 120; });
    EXPECT_EQ(120.0f, timing.GetDisplayRefreshRate());
    s_Timing = &timing;
    MetalCommandContextServices services;
    services.device = device;
    services.mainQueue = [] { return s_Queue; };
    services.frameTimingStatsEnabled = [] { return true; };
    // The added second tells a stored zero duration, read back as 1000 ms, from a time that was
    // never stored.
    services.storeGPUTime = [](int slot, double seconds) { s_Timing->SetGPUTime(slot, seconds + 1.0); };
    for (const auto& [os, gpuTimeAtLeast] : {std::pair<int32_t, double>{100200, 1.0}, {100300, 1.0}})
    {
        SetMetalOSVersion(os);
        MetalCommandContext context;
        context.SetDevice(services);
        context.GetCommandBuffer(true);
        context.Commit(MetalCommandContext::kWaitUntilCompleted);
        timing.FramePresented(10, 20, true);
        timing.Capture();
        // The stored value is the duration plus one second: exactly one second when it was 0.
        if (os < 100300)
            EXPECT_DOUBLE_EQ(gpuTimeAtLeast * 1000.0, timing.GetCapturedRecord(0).gpuFrameTime);
        else
            EXPECT_GE(timing.GetCapturedRecord(0).gpuFrameTime, gpuTimeAtLeast * 1000.0);
    }
    // The OS version is global and outlives the test, so it does not stay at the loop's last
    // value.
    SetMetalOSVersion(0);
    s_Queue->release();
    device->release();
}
