/*
 * Runs the graphics start-up against a fake shell and a recording device, and checks the order of
 * its steps through one shared event list. The fixture installs services, callbacks and options
 * before each test and takes them down again after it. Each start-up test then registers a
 * factory, picks an API through s_API, calls InitializeGfxDevice and compares the events or the
 * resulting state. The last test checks the messages printed when the GPU is refused.
 */
#include "Runtime/GfxDevice/GfxDeviceInitialization.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceAvailability.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Everything the start-up does, in the order it happens.
std::vector<std::string> s_Events;
// This and the next variable are file-level because the shell services are plain function
// pointers, which only lambdas without captures convert to. They are read at call time, so a test
// can change them after SetUp.
int32_t s_API = 0;
void* s_MetalDevice = nullptr;

// Turns target changes and job syncs into events, so that a test can see when the start-up or a
// hook reaches the device.
class StartupRecordingDevice : public RecordingGfxDevice
{
public:
    void SetRenderTargetsImpl(const GfxRenderTargetSetup& setup) override
    {
        // All three parts must match: exactly one colour target, and both the colour and the depth
        // surface of this device's back buffer.
        const bool backBuffer =
            setup.colorCount == 1 && setup.color[0] == GetBackBufferColorSurface().object && setup.depth == GetBackBufferDepthSurface().object;
        s_Events.push_back(backBuffer ? "back buffer as target" : "other target");
    }
    void EndGraphicsJobs() override { s_Events.push_back("sync"); }
    // The value is 1, which is what the tests expect whenever no valid sync option is given.
    int32_t GetDefaultGraphicsJobsSyncPoint() const override { return kGfxJobsSyncAfterScriptUpdate; }
};

GfxDevice* CreateDevice()
{
    s_Events.push_back("device created");
    return VZ_NEW(StartupRecordingDevice, kMemGfxDevice)();
}

GfxDevice* ConstructMetalDevice(void* mtlDevice)
{
    // The pointer is only compared, never dereferenced, so a test may pass the address of any
    // object.
    s_Events.push_back(mtlDevice == s_MetalDevice ? "metal device on the shell's" : "metal device on another");
    GfxDevice* device = VZ_NEW(StartupRecordingDevice, kMemGfxDevice)();
    // Set here because the test reads the renderer back from the device to see that the Metal path
    // was taken.
    device->SetRenderer(kGfxRendererMetal);
    return device;
}

void BeforeDevice()
{
    s_Events.push_back("pre-device callbacks");
}

void CapsInitialized()
{
    s_Events.push_back("caps checks");
}

class GfxDeviceInitializationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Events.clear();
        s_API = 0;
        s_MetalDevice = nullptr;
        GfxShellServices services;
        services.selectedRenderingAPI = [] { return s_API; };
        services.metalDevice = [] { return s_MetalDevice; };
        services.gfxInited = [] { s_Events.push_back("gfx inited"); };
        SetGfxShellServices(&services);
        // Direct mode makes InitializeGfxDevice install the device as the real one too, which the
        // tests check.
        SetOptions({"-force-gfx-direct"});
        GlobalCallbacks::beforeGfxDeviceCreated.Register(&BeforeDevice);
        GlobalCallbacks::Get().graphicsCapsInitialized.Register(&CapsInitialized);
        // Starts from a mode other than the direct one expected later, so a start-up that left the
        // mode alone would be noticed.
        SetActiveGfxThreadingMode(kGfxThreadingModeNonThreaded);
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        DestroyRealGfxDevice();
        GlobalCallbacks::beforeGfxDeviceCreated.Unregister(&BeforeDevice);
        GlobalCallbacks::Get().graphicsCapsInitialized.Unregister(&CapsInitialized);
        // These are the renderers for APIs 2, 3 and 4. Factories are global, so one left behind
        // would be found by the next test.
        for (int32_t renderer : {8, 11, 16})
            RegisterGfxDeviceFactory(renderer, nullptr);
        SetMetalGfxDeviceConstructor(nullptr);
        SetGfxShellServices(nullptr);
        ClearPlayerLoopGfxHooks();
        GetBootConfig().Clear();
        SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
    }
    static void SetOptions(std::vector<const char*> arguments)
    {
        // Options from an earlier call must go first, as a test may set new ones for each case.
        GetBootConfig().Clear();
        GetBootConfig().InitFromCommandLine(arguments.data(), int(arguments.size()));
    }
};
}

TEST(GfxDeviceInitialization, RendererFromTheShellsAPI)
{
    // Each pair is the API and its expected renderer. The values 0, 1, 5 and -1 all take the
    // default branch and give 4.
    const std::pair<int32_t, int32_t> cases[] = {{2, 8}, {3, 11}, {4, 16}, {0, 4}, {1, 4}, {5, 4}, {-1, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, GetRendererForRenderingAPI(c.first)) << c.first;
}

TEST_F(GfxDeviceInitializationTest, NoDeviceForTheAPIAnswersNullAndStartsNothing)
{
    RegisterGfxDeviceFactory(kGfxRendererMetal, &CreateMetalGfxDevice);
    SetMetalGfxDeviceConstructor(&ConstructMetalDevice);
    // A working factory for a renderer that is not asked for: if the start-up fell back to it,
    // "device created" would appear in the events.
    RegisterGfxDeviceFactory(kGfxRendererOpenGLES3x, &CreateDevice);
    // No API chosen, then Metal without a Metal device.
    for (int32_t api : {0, 4})
    {
        s_Events.clear();
        s_API = api;
        EXPECT_EQ(nullptr, InitializeGfxDevice()) << api;
        // The callbacks run before creation is tried, so they are recorded even on failure. For
        // API 4 the constructor's event is absent too, because the shell's device is null.
        EXPECT_EQ(std::vector<std::string>{"pre-device callbacks"}, s_Events) << api;
        EXPECT_EQ(kGfxThreadingModeDirect, GetActiveGfxThreadingMode());
        EXPECT_FALSE(HasGfxDevice());
        EXPECT_EQ(nullptr, GetRealGfxDevice());
        EXPECT_EQ(nullptr, GetAfterScriptUpdateGfxHook());
    }
}

TEST_F(GfxDeviceInitializationTest, StepsRunInOrderWithARegisteredDevice)
{
    RegisterGfxDeviceFactory(kGfxRendererOpenGLES3x, &CreateDevice);
    s_API = 3;
    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(nullptr, device);
    // The capability event has to fall between creation and the first target, and the shell hears
    // last, when everything else is in place.
    EXPECT_EQ((std::vector<std::string>{"pre-device callbacks", "device created", "caps checks", "back buffer as target", "gfx inited"}), s_Events);
    EXPECT_TRUE(HasGfxDevice());
    EXPECT_EQ(device, GetGfxDevice());
    EXPECT_EQ(device, GetRealGfxDevice());
    EXPECT_TRUE(IsRealGfxDeviceThread());
    EXPECT_EQ(kGfxJobsSyncAfterScriptUpdate, device->GetGraphicsJobsSyncPoint());

    // The player-loop hooks sync at points 1 and 2: only the device's point syncs.
    ASSERT_NE(nullptr, GetAfterScriptUpdateGfxHook());
    ASSERT_NE(nullptr, GetAfterScriptLateUpdateGfxHook());
    s_Events.clear();
    // The late hook passes point 2 while the device is set to 1, so nothing is recorded; the other
    // hook passes 1 and syncs.
    GetAfterScriptLateUpdateGfxHook()();
    EXPECT_TRUE(s_Events.empty());
    GetAfterScriptUpdateGfxHook()();
    EXPECT_EQ(std::vector<std::string>{"sync"}, s_Events);
    // The main device's jobs are what CompleteAllGraphicsJobs waits for.
    s_Events.clear();
    CompleteAllGraphicsJobs();
    EXPECT_EQ(std::vector<std::string>{"sync"}, s_Events);
}

TEST_F(GfxDeviceInitializationTest, TheSyncOptionReplacesTheDevicesDefault)
{
    RegisterGfxDeviceFactory(kGfxRendererOpenGLES20, &CreateDevice);
    s_API = 2;
    // The upper-case spelling is accepted as 0, and the unknown word "never" falls back to the
    // device's default of 1.
    const std::pair<const char*, int32_t> cases[] = {{"END-OF-FRAME", 0}, {"wait-for-present", 3}, {"never", 1}};
    for (const auto& c : cases)
    {
        SetOptions({"-force-gfx-direct", "-gfx-jobs-sync", c.first});
        GfxDevice* device = InitializeGfxDevice();
        ASSERT_NE(nullptr, device);
        EXPECT_EQ(c.second, device->GetGraphicsJobsSyncPoint()) << c.first;
        // Each round starts up again, so the device of the previous round is removed first.
        DestroyGfxDevice();
        DestroyRealGfxDevice();
    }
}

TEST_F(GfxDeviceInitializationTest, MetalBuildsOnTheShellsDevice)
{
    RegisterGfxDeviceFactory(kGfxRendererMetal, &CreateMetalGfxDevice);
    s_API = 4;
    // Only the address matters; it stands for the shell's device and lets ConstructMetalDevice
    // recognise it.
    int shellDevice = 0;
    s_MetalDevice = &shellDevice;
    // A Metal device without the backend makes nothing.
    EXPECT_EQ(nullptr, InitializeGfxDevice());
    // The shell already had a device in the failed attempt above, so the constructor is the only
    // thing that changes before the second one.
    SetMetalGfxDeviceConstructor(&ConstructMetalDevice);
    s_Events.clear();
    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kGfxRendererMetal, device->GetRenderer());
    // Index 0 holds the pre-device callbacks, so the constructor's event comes second.
    EXPECT_EQ("metal device on the shell's", s_Events.at(1));
    EXPECT_EQ("gfx inited", s_Events.back());
}

TEST_F(GfxDeviceInitializationTest, PlayerGraphicsCheckRefusesWithTheCapsMessage)
{
    RegisterGfxDeviceFactory(kGfxRendererOpenGLES3x, &CreateDevice);
    s_API = 3;
    GfxDevice* device = InitializeGfxDevice();
    ASSERT_NE(nullptr, device);
    // CreateDevice does not set a renderer, and the check takes it from the main device.
    device->SetRenderer(kGfxRendererOpenGLES3x);
    GraphicsCaps& caps = GetGraphicsCaps();
    // The capability record is global, so the version fields changed below are put back at the
    // end.
    const GraphicsCaps::GLES saved = caps.gles;
    caps.rendererString = "GPU-X";
    caps.gles.requiredLevel = 2;
    struct Case
    {
        int32_t major, minor;
        const char* console; // null: accepted
    };
    // Version 3.0 passes, 2.0 is refused with the version named, and 0.0 gets a message without a
    // version.
    const Case cases[] = {
        {3, 0, nullptr},
        {2,
         0,
         "PlayerInitEngineGraphics: GPU not supported; OpenGL ES 3.0 is required. Your GPU (GPU-X) or OpenGL ES drivers only supports OpenGL 2.0\n"},
        {0, 0, "PlayerInitEngineGraphics: GPU not supported; Your GPU (GPU-X) or driver doesn't support OpenGL ES 3\n"},
    };
    for (const Case& c : cases)
    {
        caps.gles.majorVersion = c.major;
        caps.gles.minorVersion = c.minor;
        // A new capture for each case keeps the text of one refusal out of the next comparison.
        TestConsoleCapture console;
        EXPECT_EQ(c.console == nullptr, CheckGraphicsSupportedForPlayer()) << c.major << "." << c.minor;
        // An accepted GPU must print nothing at all.
        EXPECT_EQ(c.console != nullptr ? c.console : "", console.GetText());
    }
    // Linear rendering without sRGB textures is refused first.
    SetActiveColorSpaceQuery([] { return kLinearColorSpace; });
    // The last case left the version at 0.0. Back at 3.0, which was accepted above, the refusal
    // can only come from the linear colour space.
    caps.gles.majorVersion = 3;
    {
        TestConsoleCapture console;
        EXPECT_FALSE(CheckGraphicsSupportedForPlayer());
        EXPECT_EQ("PlayerInitEngineGraphics: GPU not supported; Your GPU (GPU-X) or driver doesn't support linear rendering\n", console.GetText());
    }
    // The query is global as well and would otherwise keep answering linear in later tests.
    SetActiveColorSpaceQuery(nullptr);
    caps.gles = saved;
    caps.ClearStrings();
}
