/*
 * Checks how the threading mode is chosen and adjusted, and how devices are created, handed
 * between threads and destroyed. The plain tests run tables of inputs against pure functions. The
 * fixture tests register a factory that builds a recording device, so that the order of calls, the
 * number of factory calls and the number of destructions can be compared. Since the mode, the
 * device pointers and the factories are process-wide, the fixture puts them back after each test,
 * and tests with a device on the stack clear its pointer themselves.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <thread>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAvailability.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// Logs the dynamic buffer's frame step into its device's calls.
class FrameStepDynamicVBO : public DynamicVBO
{
public:
    explicit FrameStepDynamicVBO(RecordingGfxDevice& device)
        : m_Device(device)
    {
    }
    // No chunk is given out, so EndFrame is the one member that leaves a trace.
    bool GetChunk(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, DynamicVBOChunkHandle&) override { return false; }
    void ReleaseChunk(uint32_t, uint32_t) override {}
    void DrawChunk(const DynamicVBODrawParams&) override {}
    void ReleaseBuffers() override {}
    // Written into the device's own call list, so that its place among the device's calls can be
    // checked.
    void EndFrame() override { m_Device.Log("DynamicVBO.EndFrame"); }
    RecordingGfxDevice& m_Device;
};

// Records the calls the device set-up makes on it.
class SetupRecordingDevice : public RecordingGfxDevice
{
public:
    void EndGraphicsJobs() override { Log("EndGraphicsJobs"); }
    void WaitForGeometryJobs(uint32_t count) override { Log("WaitForGeometryJobs", count); }
    void ExecuteFrameCallbacks() override { Log("ExecuteFrameCallbacks"); }
    uint32_t InsertCPUFence() override
    {
        Log("InsertCPUFence");
        return 0;
    }
    // The thread number is left out of the log because it differs from run to run.
    void OnOwnerThreadChanged(uint64_t) override { Log("OnOwnerThreadChanged"); }
    // Counts over all instances, so a device destroyed twice or not at all shows as a wrong total.
    // SetUp puts it back to 0.
    ~SetupRecordingDevice() override { ++s_Destroyed; }
    static inline int s_Destroyed = 0;
};

int s_FactoryCalls = 0;
GfxDevice* CreateRecordingDevice()
{
    ++s_FactoryCalls;
    return VZ_NEW(SetupRecordingDevice, kMemGfxDevice)();
}

// Each test starts in mode 0 with the counters at zero and without devices left by the test
// before.
class GfxDeviceSetupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_FactoryCalls = 0;
        SetupRecordingDevice::s_Destroyed = 0;
        SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
    }
    void TearDown() override
    {
        // The main device goes first. In a direct mode it is also the real one, and the second
        // call then finds a null pointer; with a client both calls are needed.
        DestroyGfxDevice();
        DestroyRealGfxDevice();
        // The four renderer numbers for which CreateRealGfxDevice asks a factory.
        for (int32_t renderer : {8, 11, 16, 17})
            RegisterGfxDeviceFactory(renderer, nullptr);
        SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
        // A test may end with another thread recorded as owner, and the next one expects its own.
        SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
    }
};
}

TEST(GfxDeviceSetup, ThreadingModeFromOptions)
{
    struct Case
    {
        std::vector<const char*> arguments;
        bool interactive;
        int32_t cores;
        int32_t expected;
    };
    // The flags are listed weakest first where several are given, to show that the order of the
    // tests in the code decides and not the order of the arguments. "off" turns the direct flag
    // off, so the st flag after it decides and gives 1; "maybe" cannot be read and counts as off,
    // which leaves the default of 2.
    const Case cases[] = {
        {{}, true, 1, 0},
        {{}, true, 2, 2},
        {{}, false, 8, 1},
        {{"-gfx-disable-mt-rendering"}, true, 8, 0},
        {{"-gfx-disable-mt-rendering"}, false, 8, 1},
        {{"-force-gfx-mt", "-force-gfx-st", "-force-gfx-direct"}, true, 8, 0},
        {{"-force-gfx-mt", "-force-gfx-st"}, false, 8, 1},
        {{"-force-gfx-mt"}, false, 1, 2},
        {{"-force-gfx-direct", "off", "-force-gfx-st"}, true, 8, 1},
        {{"-force-gfx-direct", "maybe"}, true, 4, 2},
        {{"-FORCE-GFX-DIRECT", "yes"}, false, 4, 0},
    };
    for (const Case& c : cases)
    {
        BootConfigData config;
        // A word without a dash that follows a flag becomes that flag's value.
        config.InitFromCommandLine(c.arguments.data(), int(c.arguments.size()));
        EXPECT_EQ(c.expected, ChooseGfxThreadingMode(config, c.interactive, c.cores)) << c.arguments.size() << " " << c.interactive << " " << c.cores;
    }
}

TEST(GfxDeviceSetup, AdjustThreadingModeForRenderer)
{
    struct Case
    {
        int32_t mode, renderer, expected;
    };
    // Some rows pass through several steps: {3, 22} is switched to native and stays there, {4, 11}
    // falls to 2 because OpenGL ES takes no jobs modes, and {2, 30} ends at 0 because 30 is not a
    // listed renderer. Modes 0 and 1 pass unchanged for listed renderers.
    const Case cases[] = {
        {4, 16, 3},
        {4, 11, 2},
        {2, 12, 0},
        {3, 8, 2},
        {5, 11, 2},
        {1, 11, 1},
        {0, 16, 0},
        {4, 13, 4},
        {4, 21, 4},
        {4, 2, 3},
        {3, 22, 4},
        {3, 16, 3},
        {5, 16, 5},
        {2, 4, 2},
        {2, 30, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, AdjustThreadingModeForRenderer(c.mode, c.renderer)) << c.mode << ", " << c.renderer;
}

TEST(GfxDeviceSetup, DeviceTypeNames)
{
    // Both edges of the table are covered: 23 is its last entry, 24 the first number past it, and
    // -1 lies below it. Numbers 0 and 5 are inside but unnamed.
    const std::pair<int32_t, const char*> cases[] = {
        {16, "Metal"},
        {5, ""},
        {30, "Unknown device type"},
        {24, "Unknown device type"},
        {-1, "Unknown device type"},
        {4, "Null"},
        {11, "OpenGL ES 3"},
        {22, "Nintendo Switch (NVN)"},
        {23, "Xbox One D3D12"},
        {0, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.second, GetGfxDeviceTypeName(c.first)) << c.first;
}

TEST(GfxDeviceSetup, JobsSyncPointText)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"END-OF-FRAME", 0},
        {"after-script-update", 1},
        {"After-Script-Late-Update", 2},
        {"wait-for-present", 3},
        {"sometimes", 1},
        {"", 1},
        {nullptr, 1},
    };
    // The default passed is 1, so unknown, empty and null texts are expected to give 1.
    for (const auto& c : cases)
        EXPECT_EQ(c.second, ParseGfxJobsSyncPoint(c.first, 1)) << (c.first ? c.first : "null");
}

TEST_F(GfxDeviceSetupTest, CreationWithoutBackendAnswersNullAndRestoresMode)
{
    // No factory for Metal, and none can exist for the null device or other renderers.
    SetActiveGfxThreadingMode(kGfxThreadingModeLegacyJobs);
    // This factory must not be asked, which the count of 0 below confirms.
    RegisterGfxDeviceFactory(kGfxRendererNull, &CreateRecordingDevice);
    for (int32_t renderer : {int32_t(kGfxRendererMetal), int32_t(kGfxRendererNull), int32_t(kGfxRendererOpenGLES3x), 12})
    {
        EXPECT_EQ(nullptr, CreateGfxDevice(renderer, 0)) << renderer;
        // For renderer 11 the mode drops from 3 to 2 during the attempt and for renderer 12 to 0,
        // so finding 3 again shows that it was put back.
        EXPECT_EQ(kGfxThreadingModeLegacyJobs, GetActiveGfxThreadingMode()) << renderer;
    }
    EXPECT_EQ(0, s_FactoryCalls);
    EXPECT_EQ(nullptr, GetRealGfxDevice());
    EXPECT_FALSE(HasGfxDevice());
}

TEST_F(GfxDeviceSetupTest, DirectCreationUsesTheRegisteredFactory)
{
    RegisterGfxDeviceFactory(kGfxRendererMetal, &CreateRecordingDevice);
    // Mode 5 passes the adjustment unchanged on this renderer, so the factory's own device comes
    // back without a client around it.
    SetActiveGfxThreadingMode(kGfxThreadingModeDirectJobs);
    GfxDevice* device = CreateGfxDevice(kGfxRendererMetal, 0);
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(1, s_FactoryCalls);
    EXPECT_EQ(device, GetRealGfxDevice());
    EXPECT_EQ(kGfxThreadingModeDirectJobs, GetActiveGfxThreadingMode());
    EXPECT_TRUE(IsRealGfxDeviceThread());
    // Only the main-thread pointer makes the device available.
    EXPECT_FALSE(HasGfxDevice());
    SetGfxDevice(device);
    EXPECT_TRUE(HasGfxDevice());
    EXPECT_EQ(device, GetGfxDevice());
}

TEST_F(GfxDeviceSetupTest, ThreadedModeHandsTheRealDeviceToTheRenderThread)
{
    RegisterGfxDeviceFactory(kGfxRendererMetal, &CreateRecordingDevice);
    SetActiveGfxThreadingMode(kGfxThreadingModeThreaded);
    // The cast gives null both for a failed creation and for a direct device, so the assertion
    // rules out either.
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(CreateGfxDevice(kGfxRendererMetal, 0));
    ASSERT_NE(nullptr, client);
    SetGfxDevice(client);
    EXPECT_EQ(1, s_FactoryCalls);
    EXPECT_TRUE(client->IsThreaded());
    ASSERT_TRUE(client->GetWorker()->IsThreadRunning());
    EXPECT_EQ(core::string("VuzadGfxDeviceWorker"), client->GetWorker()->GetThread()->GetName());
    EXPECT_EQ(5, client->GetWorker()->GetThread()->GetPriority());
    EXPECT_EQ(GfxDeviceWorker::kTempAllocatorBlockSize, client->GetWorker()->GetThread()->GetTempStackSize());
    EXPECT_EQ(client->GetRealDevice(), GetRealGfxDevice());
    client->FinishRendering();
    // Checked after FinishRendering, by which time the render thread is expected to have recorded
    // itself as owner.
    EXPECT_FALSE(IsRealGfxDeviceThread());
    // Ownership returns to the calling thread, so that TearDown can destroy the client and then
    // the real device from here.
    client->StopWorkerAndTakeDevice();
    EXPECT_FALSE(client->GetWorker()->IsThreadRunning());
    EXPECT_TRUE(IsRealGfxDeviceThread());
}

TEST_F(GfxDeviceSetupTest, GraphicsJobModesRecordOverARenderThreadAndModeFiveIsDirect)
{
    RegisterGfxDeviceFactory(kGfxRendererMetal, &CreateRecordingDevice);
    for (int32_t mode : {int32_t(kGfxThreadingModeLegacyJobs), int32_t(kGfxThreadingModeNativeJobs)})
    {
        SetActiveGfxThreadingMode(mode);
        TestConsoleCapture console;
        // Called directly because CreateGfxDevice would adjust the mode first: on this renderer
        // mode 4 would become 3, and the loop would test mode 3 twice.
        GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(CreateGfxDeviceClientOrDirect(kGfxRendererMetal, 0));
        ASSERT_NE(nullptr, client) << mode;
        EXPECT_EQ("GfxDevice: creating device client; threaded=1\n", console.GetText()) << mode;
        SetGfxDevice(client);
        EXPECT_TRUE(client->IsThreaded()) << mode;
        EXPECT_TRUE(client->GetWorker()->IsThreadRunning()) << mode;
        client->SetViewport(RectInt{1, 2, 3, 4});
        client->FinishRendering();
        EXPECT_FALSE(IsRealGfxDeviceThread()) << mode;
        // Read after FinishRendering, once the render thread has played the recorded viewport call
        // on the real device.
        const std::vector<std::string>& calls = static_cast<RecordingGfxDevice*>(client->GetRealDevice())->m_Calls;
        EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "SetViewport(1, 2, 3, 4)")) << mode;
        client->StopWorkerAndTakeDevice();
        EXPECT_TRUE(IsRealGfxDeviceThread()) << mode;
        // The client and the real device are separate objects here, so each needs its own call.
        // Each round ends one recording device, which gives the two destructions counted after the
        // loop.
        DestroyGfxDevice();
        DestroyRealGfxDevice();
    }
    EXPECT_EQ(2, SetupRecordingDevice::s_Destroyed);

    SetActiveGfxThreadingMode(kGfxThreadingModeDirectJobs);
    TestConsoleCapture console;
    GfxDevice* device = CreateGfxDeviceClientOrDirect(kGfxRendererMetal, 0);
    EXPECT_EQ(nullptr, dynamic_cast<GfxDeviceClient*>(device));
    EXPECT_EQ(device, GetRealGfxDevice());
    EXPECT_EQ("", console.GetText());
    // Two calls came from the loop and one from the direct creation.
    EXPECT_EQ(3, s_FactoryCalls);
}

TEST_F(GfxDeviceSetupTest, OwnershipFollowsTheRecordedThread)
{
    SetupRecordingDevice device;
    SetRealGfxDevice(&device);
    uint64_t other = 0;
    // Joined before other is read. This thread is still running, so its own ID differs from the
    // one noted.
    std::thread([&] { other = GetCurrentGfxThread(); }).join();
    SetRealGfxDeviceThreadOwnership(other);
    EXPECT_FALSE(IsRealGfxDeviceThread());
    SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
    EXPECT_TRUE(IsRealGfxDeviceThread());
    EXPECT_EQ((std::vector<std::string>{"OnOwnerThreadChanged()", "OnOwnerThreadChanged()"}), device.m_Calls);
    // The device lives on the stack. If its pointer stayed set, TearDown would call Destroy on an
    // object that is already gone.
    SetRealGfxDevice(nullptr);
}

TEST_F(GfxDeviceSetupTest, DirectDeviceIsDestroyedOnceAndAvailabilityFollows)
{
    RegisterGfxDeviceFactory(kGfxRendererOpenGLES3x, &CreateRecordingDevice);
    GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGLES3x, 0);
    ASSERT_NE(nullptr, device);
    SetGfxDevice(device);
    // The string and the texture entry are planted here to show that the destruction clears them.
    GetGraphicsCaps().rendererString = "GPU-X";
    int texture = 0;
    TextureIdMap.SetResource(5000, &texture);
    // The clean-up list runs while the device still exists, once.
    static int s_CleanupsWithDevice = 0;
    s_CleanupsWithDevice = 0;
    // Adds 1 while a device is set and 100 otherwise, so a total of exactly 1 means one run with
    // the device present. The lambda has to be free of captures to serve as a plain function
    // pointer, hence the static counter.
    constexpr CallbackArray<>::CallbackFunction kCleanup = [] { s_CleanupsWithDevice += GetGfxDevice() != nullptr ? 1 : 100; };
    GetGfxDeviceCleanupCallbacks().Register(kCleanup);
    DestroyGfxDevice();
    DestroyRealGfxDevice();
    EXPECT_EQ(1, SetupRecordingDevice::s_Destroyed);
    EXPECT_EQ(1, s_CleanupsWithDevice);
    // The texture ID of the former device resolves to nothing, its page is gone.
    EXPECT_EQ(nullptr, TextureIdMap.GetResource(5000));
    EXPECT_FALSE(TextureIdMap.HasPage(5000 >> GfxResourceIDMap::kPageBits));
    EXPECT_EQ(nullptr, GetGfxDevice());
    EXPECT_EQ(nullptr, GetRealGfxDevice());
    EXPECT_FALSE(HasGfxDevice());
    EXPECT_TRUE(GetGraphicsCaps().rendererString.empty());
    // Returns at the null check, before the callbacks, so both counts stay at 1.
    DestroyGfxDevice();
    EXPECT_EQ(1, SetupRecordingDevice::s_Destroyed);
    EXPECT_EQ(1, s_CleanupsWithDevice);
    // The callback list is shared by the process, so the entry must not stay for later tests.
    GetGfxDeviceCleanupCallbacks().Unregister(kCleanup);
}

namespace
{
// Notes how many of its buffers are still alive when it is destroyed.
class BufferCountingDevice : public RecordingGfxDevice
{
public:
    // Runs before the base class destructor, while the list of live buffers still exists.
    ~BufferCountingDevice() override { s_LiveAtDestruction = int(m_LiveBuffers.size()); }
    static inline int s_LiveAtDestruction = -1;
};
}

// Destroying the main device first deletes the frame geometry buffers made through it: the one
// of the frame being drawn and the one a finished frame gave back to the render buffer manager,
// which outlives the device when the engine is kept running (as in-process players do).
TEST_F(GfxDeviceSetupTest, DestroyingTheMainDeviceDeletesTheFrameGeometryBuffersMadeThroughIt)
{
    GfxDevice* device = VZ_NEW(BufferCountingDevice, kMemGfxDevice)();
    SetGfxDevice(device);
    RenderBufferManager::Create();
    // The vertex buffer is given back by the release that follows, while the index buffer still
    // belongs to the current frame, so both places a buffer can be in are covered.
    ASSERT_NE(nullptr, AllocateGeometryBuffer(*device, kGeometryBufferVertex, 10).buffer);
    ReleaseFrameGeometryBuffers();
    ASSERT_NE(nullptr, AllocateGeometryBuffer(*device, kGeometryBufferIndex, 10).buffer);
    // -1 marks that no destruction was seen yet, which keeps a device that is not destroyed from
    // passing as one with 0 live buffers.
    BufferCountingDevice::s_LiveAtDestruction = -1;
    DestroyGfxDevice();
    EXPECT_EQ(0, BufferCountingDevice::s_LiveAtDestruction);
    RenderBufferManager::Destroy();
}

TEST_F(GfxDeviceSetupTest, SyncAtPointAndCompleteAllJobsFollowTheMainDevice)
{
    // The cast holds because the test uses the factory with a recording device alone.
    SetDynamicVBOFactory([](GfxDevice& owner, MemLabelId label) -> DynamicVBO* {
        return VZ_NEW(FrameStepDynamicVBO, label)(static_cast<RecordingGfxDevice&>(owner));
    });
    // Takes away the job count left by earlier tests, so that the wait below is for exactly 3.
    GetGeometryJobTasks().TakeJobCount();
    GetGeometryJobTasks().SetFence(0);
    SetupRecordingDevice device;
    // Neither this call nor the next may reach the device, because it is not yet the main one; the
    // empty call list below covers both.
    CompleteAllGraphicsJobs();
    SyncGraphicsJobsAtPoint(kGfxJobsSyncAlways);
    SetGfxDevice(&device);
    device.SetGraphicsJobsSyncPoint(ParseGfxJobsSyncPoint("wait-for-present", device.GetDefaultGraphicsJobsSyncPoint()));
    // The device is set to wait-for-present, so this other point returns early.
    SyncGraphicsJobsAtPoint(kGfxJobsSyncAfterScriptUpdate);
    EXPECT_TRUE(device.m_Calls.empty());
    // The jobs of the frame: the geometry-job wait covers every index handed out since the last sync.
    for (int i = 0; i < 3; ++i)
        GetGeometryJobTasks().AllocateJobIndex();
    SyncGraphicsJobsAtPoint(kGfxJobsSyncWaitForPresent);
    const std::vector<std::string> sync = {
        "EndGraphicsJobs()", "DynamicVBO.EndFrame()", "WaitForGeometryJobs(3)", "ExecuteFrameCallbacks()", "InsertCPUFence()"};
    EXPECT_EQ(sync, device.m_Calls);
    device.m_Calls.clear();
    // The previous sync took the job count, so this one waits for 0 jobs but still runs the whole
    // sequence.
    SyncGraphicsJobsAtPoint(kGfxJobsSyncAlways);
    EXPECT_EQ((std::vector<std::string>{
                  "EndGraphicsJobs()", "DynamicVBO.EndFrame()", "WaitForGeometryJobs(0)", "ExecuteFrameCallbacks()", "InsertCPUFence()"}),
              device.m_Calls);
    device.m_Calls.clear();
    // Ends the graphics jobs alone, without the geometry and frame steps of a sync.
    CompleteAllGraphicsJobs();
    EXPECT_EQ((std::vector<std::string>{"EndGraphicsJobs()"}), device.m_Calls);
    // Cleared before the stack device goes out of scope, which also removes the handler that the
    // next call would otherwise run.
    SetGfxDevice(nullptr);
    device.m_Calls.clear();
    CompleteAllGraphicsJobs();
    EXPECT_TRUE(device.m_Calls.empty());
    SetDynamicVBOFactory(nullptr);
}
