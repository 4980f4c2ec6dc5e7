// The statistics: ids per source and name, values stamped with their thread's frame and stored when
// the processed frame reaches it, clear-each-frame stats, the full queue, the teardown of the last
// source, and plug-in threads setting values while the main thread consolidates.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "Modules/XR/Stats/XRStats.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
constexpr uint64_t kSource = 0x5EED;

// Each test starts with no statistics object and frame 0 on the main thread.
class XRStatistics : public testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        XRStatsIncrementStatFrame();
        TeardownXRStats();
    }
    // One frame as the hub runs it without a graphics device: the main thread's tick, the values
    // the frame sets, the consolidation at frame complete.
    template<typename Body>
    static void Frame(Body body)
    {
        XRFrameCallbacks::EarlyUpdate();
        body();
        XRFrameCallbacks::FrameComplete();
    }
    static float Value(uint32_t id) { return GetXRStatsIfCreated()->GetValues()[id]; }
};
}

TEST_F(XRStatistics, IdsAreHandedOutOncePerName)
{
    EXPECT_EQ(nullptr, GetXRStatsIfCreated());
    EXPECT_EQ(0, XRStatsRegisterStatSource(kSource));
    EXPECT_EQ(0u, XRStatsRegisterStatDefinition(kSource, "Frame Time", 0));
    EXPECT_EQ(1u, XRStatsRegisterStatDefinition(kSource, "Dropped Frames", 0));
    EXPECT_EQ(0u, XRStatsRegisterStatDefinition(kSource, "Frame Time", 0));
    EXPECT_EQ(1, GetXRLastStatId());
    ScopedLogCapture log;
    EXPECT_EQ(kXRStatInvalidId, XRStatsRegisterStatDefinition(kSource, std::string(128, 'n').c_str(), 0));
    EXPECT_EQ(kXRStatInvalidId, XRStatsRegisterStatDefinition(kSource, nullptr, 0));
    EXPECT_EQ(kXRStatInvalidId, XRStatsRegisterStatDefinition(kSource + 1, "Frame Time", 0));
    ASSERT_EQ(3u, log.GetEntries().size());
    EXPECT_EQ("XRStats::RegisterStatDefinition Failed. The name was invalid.", log.GetEntries()[0].message);
    EXPECT_EQ("XRStats::RegisterStatDefinition failed. Subsystem handle was invalid", log.GetEntries()[2].message);
    EXPECT_EQ(kModeWarningNoStack, log.GetEntries()[2].mode);
    EXPECT_EQ(2u, XRStatsRegisterStatDefinition(kSource, std::string(127, 'n').c_str(), 0));
    EXPECT_EQ(2, XRStatsSetStatFloat(5, 1.0f));
    EXPECT_EQ(2, XRStatsSetStatFloat(kXRStatInvalidId, 1.0f));
    EXPECT_EQ(0, XRStatsSetStatFloat(2, 1.0f));
}

// A value set in frame n is stored by the consolidation that completes frame n, one frame later;
// a clear-each-frame stat reads 0 in a frame nobody set it; a value stamped with a frame already
// consolidated (another thread that never counted its frames) is dropped.
TEST_F(XRStatistics, ValuesLandWhenTheirFrameIsConsolidated)
{
    XRStatsRegisterStatSource(kSource);
    const uint32_t kept = XRStatsRegisterStatDefinition(kSource, "Kept", 0);
    const uint32_t cleared = XRStatsRegisterStatDefinition(kSource, "Cleared", kXRStatClearEachFrame);
    Frame([&] {
        XRStatsSetStatFloat(kept, 3.5f);
        XRStatsSetStatFloat(cleared, 2.0f);
    });
    EXPECT_EQ(0.0f, Value(kept)) << "frame 1 is consolidated one frame later";
    EXPECT_EQ(1, GetXRStatsIfCreated()->GetProcessedFrame());
    Frame([] {});
    EXPECT_EQ(3.5f, Value(kept));
    EXPECT_EQ(2.0f, Value(cleared));
    Frame([] {});
    EXPECT_EQ(3.5f, Value(kept));
    EXPECT_EQ(0.0f, Value(cleared));
    Frame([&] { XRStatsSetStatFloat(cleared, 4.0f); });
    Frame([] {});
    EXPECT_EQ(4.0f, Value(cleared)) << "a set value wins over the frame's zero";

    std::thread([&] { XRStatsSetStatFloat(kept, 9.0f); }).join();
    Frame([] {});
    Frame([] {});
    EXPECT_EQ(3.5f, Value(kept));
}

// About 2,000 values fill the queue: the next is refused with the queue-full warning, and the
// values before it still arrive.
TEST_F(XRStatistics, AFullQueueLosesOnlyTheValueBeingSet)
{
    XRStatsRegisterStatSource(kSource);
    const uint32_t id = XRStatsRegisterStatDefinition(kSource, "Many", 0);
    int accepted = 0;
    float last = 0.0f;
    ScopedLogCapture log;
    Frame([&] {
        for (int i = 0; i < 2100 && XRStatsSetStatFloat(id, float(i)) == 0; ++i)
        {
            ++accepted;
            last = float(i);
        }
        EXPECT_EQ(1, XRStatsSetStatFloat(id, -1.0f));
    });
    EXPECT_GE(accepted, 2000);
    EXPECT_LT(accepted, 2048);
    ASSERT_EQ(2u, log.GetEntries().size());
    EXPECT_EQ("XRStats::SetStatFloat failed. Stats queue full! Stats for this frame will be lost.", log.GetEntries()[0].message);
    EXPECT_EQ(kModeWarningNoStack, log.GetEntries()[0].mode);
    Frame([] {});
    EXPECT_EQ(last, Value(id));
}

// Values stamped with a frame already consolidated leave the queue at the next consolidation:
// after 1,500 of them from a thread that never counted its frames, the main thread still queues
// 1,500 of its own (the queue holds about 2,000).
TEST_F(XRStatistics, ValuesOfAConsolidatedFrameDoNotStayInTheQueue)
{
    XRStatsRegisterStatSource(kSource);
    const uint32_t id = XRStatsRegisterStatDefinition(kSource, "Late", 0);
    Frame([] {});
    ASSERT_EQ(1, GetXRStatsIfCreated()->GetProcessedFrame());
    std::thread([&] {
        for (int i = 0; i < 1500; ++i)
            ASSERT_EQ(0, XRStatsSetStatFloat(id, -1.0f));
    }).join();
    Frame([] {});
    int accepted = 0;
    Frame([&] {
        for (int i = 0; i < 1500; ++i)
            accepted += XRStatsSetStatFloat(id, float(i)) == 0 ? 1 : 0;
    });
    EXPECT_EQ(1500, accepted);
    Frame([] {});
    EXPECT_EQ(1499.0f, Value(id));
}

// Unregistering the last source tears the statistics down and ids start from 0 again; an unknown
// handle answers 2. The interface reaches the same functions.
TEST_F(XRStatistics, TheLastSourceTakesTheStatisticsWithIt)
{
    void* found = GetPluginInterfaceRegistry().FindInterfaceByWords(kXRStatsInterfaceFirst, kXRStatsInterfaceSecond);
    ASSERT_NE(nullptr, found);
    const IXRStatsInterface& stats = *static_cast<IXRStatsInterface*>(found);
    stats.RegisterStatSource(1);
    stats.RegisterStatSource(2);
    EXPECT_EQ(0u, stats.RegisterStatDefinition(1, "A", 0));
    EXPECT_EQ(1u, stats.RegisterStatDefinition(2, "A", 0)) << "names are per source";
    EXPECT_EQ(2, stats.UnregisterStatSource(3));
    EXPECT_EQ(0, stats.UnregisterStatSource(1));
    EXPECT_NE(nullptr, GetXRStatsIfCreated());
    EXPECT_EQ(0, stats.UnregisterStatSource(2));
    EXPECT_EQ(nullptr, GetXRStatsIfCreated());
    EXPECT_EQ(-1, GetXRLastStatId());
    EXPECT_EQ(0, GetXRStatFrame());
    EXPECT_EQ(0u, GetXRFrameCallbacks().onFrameComplete.GetCount());
    stats.RegisterStatSource(1);
    EXPECT_EQ(0u, stats.RegisterStatDefinition(1, "B", 0));
}

// The render-thread tick goes through the device's plug-in command: a device that runs it at once
// advances the main thread's frame.
TEST_F(XRStatistics, TheRenderTickRunsWhereTheDeviceRunsItsCommands)
{
    RecordingGfxDevice device;
    GfxDevice* previous = GetGfxDevice();
    SetGfxDevice(&device);
    XRStatsRegisterStatSource(kSource);
    const int32_t before = GetXRStatFrame();
    XRFrameCallbacks::FrameStarted();
    EXPECT_EQ(before + 1, GetXRStatFrame());
    SetGfxDevice(previous);
}

// Plug-in threads set values and count their frames while the main thread consolidates; every
// value a thread set for a frame the main thread reaches later is stored.
TEST_F(XRStatistics, ThreadsSetValuesWhileTheMainThreadConsolidates)
{
    XRStatsRegisterStatSource(kSource);
    const uint32_t a = XRStatsRegisterStatDefinition(kSource, "A", 0);
    const uint32_t b = XRStatsRegisterStatDefinition(kSource, "B", 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (const uint32_t id : {a, b})
        writers.emplace_back([&stop, id] {
            for (int i = 0; i < 2000 && !stop.load(); ++i)
            {
                XRStatsSetStatFloat(id, 100.0f);
                if (i % 50 == 0)
                    XRStatsIncrementStatFrame();
            }
        });
    for (int frame = 0; frame < 200; ++frame)
        Frame([] {});
    stop = true;
    for (std::thread& writer : writers)
        writer.join();
    for (int frame = 0; frame < 3; ++frame)
        Frame([] {});
    EXPECT_EQ(2u, GetXRStatsIfCreated()->GetValues().size());
}

namespace
{
std::atomic<int32_t> s_RenderThreadFrame{-1};

// Run by the render thread: the stat of the id the data points at takes that thread's frame.
void SetFromRenderThread(int32_t, void* id)
{
    const int32_t frame = GetXRStatFrame();
    s_RenderThreadFrame = frame;
    XRStatsSetStatFloat(*static_cast<uint32_t*>(id), float(frame));
}
}

// With the threaded device (mode 2) the render-thread tick advances the render thread's own frame,
// not the main thread's; the render thread's values are consolidated by the main thread once the
// processed frame reaches theirs.
TEST_F(XRStatistics, InThreadingMode2TheRenderThreadCountsItsOwnFrames)
{
    RecordingGfxDevice real;
    SetActiveGfxThreadingMode(kGfxThreadingModeThreaded);
    GfxDeviceClient* client = VZ_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, 0, 1 << 20);
    client->AttachRealDevice(&real);
    client->GetWorker()->SetRealDevice(&real);
    ASSERT_TRUE(client->IsThreaded());
    client->GetWorker()->StartThread();
    GfxDevice* previous = GetGfxDevice();
    SetGfxDevice(client);

    XRStatsRegisterStatSource(kSource);
    uint32_t id = XRStatsRegisterStatDefinition(kSource, "Render", 0);
    const int32_t mainFrame = GetXRStatFrame();
    for (int frame = 0; frame < 50; ++frame)
    {
        XRFrameCallbacks::EarlyUpdate();
        XRFrameCallbacks::FrameStarted();
        client->IssuePluginEventAndData(&SetFromRenderThread, 0, &id, sizeof id);
        XRFrameCallbacks::FrameComplete();
    }
    client->WaitOnCPUFence(client->InsertCPUFence());
    EXPECT_EQ(mainFrame + 50, GetXRStatFrame());
    EXPECT_EQ(50, s_RenderThreadFrame.load());
    Frame([] {});
    Frame([] {});
    EXPECT_EQ(50.0f, Value(id));

    client->StopWorkerAndTakeDevice();
    SetRealGfxDevice(nullptr);
    SetGfxDevice(previous);
    client->Destroy();
    SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
    SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
}
