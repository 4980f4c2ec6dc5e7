// The XR module's skeleton: the frame hub's slots, lists and GPU wait, the trace interface, the
// pre-initialisation with and without a library, and the subsystem manager's teardown order.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/XR/PreInit/XRPreInit.h"
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"
#include "Modules/XR/Tracing/XRTrace.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRModule.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "VzTestPaths.h"

namespace
{
PlayerLoopStepFunction StepSlot(const char* name)
{
    return GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(name)];
}

std::vector<std::string> s_Calls;

void Record(void* what)
{
    s_Calls.push_back(static_cast<const char*>(what));
}

void RecordPause(void*, bool paused)
{
    s_Calls.push_back(paused ? "paused" : "resumed");
}

// A device whose fences the hub's GPU wait is seen to use.
class FenceDevice : public RecordingGfxDevice
{
public:
    uint32_t InsertCPUFence() override
    {
        Log("InsertCPUFence");
        return 5;
    }
    void WaitOnCPUFence(uint32_t fence) override { Log("WaitOnCPUFence", fence); }
};

// The device the main thread uses, for one test.
class ScopedDevice
{
public:
    explicit ScopedDevice(GfxDevice* device)
        : m_Previous(GetGfxDevice())
    {
        SetGfxDevice(device);
    }
    ~ScopedDevice() { SetGfxDevice(m_Previous); }

private:
    GfxDevice* m_Previous;
};
}

// The hub's functions sit in the three XR step slots and the three frame hooks from the static
// initialisation on, and each list runs at its moment: the early update's two lists in order, the
// fixed update's once per call, the pause list with the paused flag.
TEST(XRFrameCallbacks, TheHubFillsTheXRSlotsAndRunsEachListAtItsMoment)
{
    EXPECT_EQ(&XRFrameCallbacks::EarlyUpdate, StepSlot("Initialization/XREarlyUpdate"));
    EXPECT_EQ(&XRFrameCallbacks::Update, StepSlot("EarlyUpdate/XRUpdate"));
    EXPECT_EQ(&XRFrameCallbacks::FixedUpdate, StepSlot("FixedUpdate/XRFixedUpdate"));
    const PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    EXPECT_EQ(&XRFrameCallbacks::FrameStarted, callbacks.xrBeforeRender);
    EXPECT_EQ(&XRFrameCallbacks::FrameComplete, callbacks.xrEndOfFrame);
    EXPECT_EQ(&XRFrameCallbacks::FramePostPresent, callbacks.xrAfterPresent);

    XRFrameCallbacks& hub = GetXRFrameCallbacks();
    struct Entry
    {
        XRFrameCallbacks::FrameList* list;
        const char* name;
    };
    const Entry entries[] = {{&hub.onXREarlyUpdateLate, "early late"},
                             {&hub.onXREarlyUpdate, "early"},
                             {&hub.onXRUpdate, "update"},
                             {&hub.onXRFixedUpdate, "fixed"},
                             {&hub.onFrameStarted, "started"},
                             {&hub.onFrameComplete, "complete"},
                             {&hub.onFramePostPresent, "post present"}};
    for (const Entry& entry : entries)
        entry.list->Register(nullptr, &Record, const_cast<char*>(entry.name));
    hub.onPauseChanged.Register(nullptr, &RecordPause, nullptr);
    s_Calls.clear();
    StepSlot("Initialization/XREarlyUpdate")();
    StepSlot("EarlyUpdate/XRUpdate")();
    StepSlot("FixedUpdate/XRFixedUpdate")();
    StepSlot("FixedUpdate/XRFixedUpdate")();
    callbacks.xrBeforeRender();
    callbacks.xrEndOfFrame();
    callbacks.xrAfterPresent();
    GlobalCallbacks::Get().playerPauseChanged.Invoke(true);
    GlobalCallbacks::Get().playerPauseChanged.Invoke(false);
    for (const Entry& entry : entries)
        entry.list->Unregister(&Record, const_cast<char*>(entry.name));
    hub.onPauseChanged.Unregister(&RecordPause, nullptr);
    EXPECT_EQ(
        (std::vector<std::string>{"early", "early late", "update", "fixed", "fixed", "started", "complete", "post present", "paused", "resumed"}),
        s_Calls);
}

// With nothing in the GPU-idle list the frame start touches no fence; with a callback it waits on
// a new fence first, then runs the list, then the frame-started list.
TEST(XRFrameCallbacks, TheGpuWaitRunsOnlyForAGpuIdleCallback)
{
    FenceDevice device;
    ScopedDevice scoped(&device);
    XRFrameCallbacks& hub = GetXRFrameCallbacks();
    hub.onFrameStarted.Register(nullptr, &Record, const_cast<char*>("started"));
    s_Calls.clear();
    XRFrameCallbacks::FrameStarted();
    EXPECT_EQ(std::vector<std::string>{}, device.m_Calls);
    EXPECT_EQ(std::vector<std::string>{"started"}, s_Calls);

    hub.onGpuIdle.Register(nullptr, &Record, const_cast<char*>("gpu idle"));
    s_Calls.clear();
    XRFrameCallbacks::FrameStarted();
    hub.onGpuIdle.Unregister(&Record, const_cast<char*>("gpu idle"));
    hub.onFrameStarted.Unregister(&Record, const_cast<char*>("started"));
    EXPECT_EQ((std::vector<std::string>{"InsertCPUFence()", "WaitOnCPUFence(5)"}), device.m_Calls);
    EXPECT_EQ((std::vector<std::string>{"gpu idle", "started"}), s_Calls);
}

// A list holds 128 callbacks; the 129th is reported as an error and not kept.
TEST(XRFrameCallbacks, AFullListReportsAndDropsTheCallback)
{
    XRFrameCallbacks::FrameList& list = GetXRFrameCallbacks().onXRFixedUpdate;
    const uint32_t before = list.GetCount();
    static char names[kMaxCallback + 1];
    for (uint32_t i = before; i < kMaxCallback; ++i)
        list.Register(nullptr, &Record, &names[i]);
    ScopedLogCapture log;
    list.Register(nullptr, &Record, &names[kMaxCallback]);
    EXPECT_EQ(kMaxCallback, list.GetCount());
    EXPECT_FALSE(list.IsRegistered(&Record, &names[kMaxCallback]));
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("Callback registration failed. Increase kMaxCallback.", log.GetEntries()[0].message);
    for (uint32_t i = before; i < kMaxCallback; ++i)
        list.Unregister(&Record, &names[i]);
}

// The idle module's frames: every XR step and hook of 1,000 frames, with the process's registry
// and listeners and no device, allocate nothing.
TEST(XRFrameCallbacks, AThousandIdleFramesAllocateNothing)
{
    XRFrameCallbacks::EarlyUpdate();
    XRFrameCallbacks::Update();
    XRFrameCallbacks::FrameStarted();
    allocator_test::ScopedAllocationCounter counter(allocator_test::ScopedAllocationCounter::kCallingThreadOnly);
    for (int frame = 0; frame < 1000; ++frame)
    {
        XRFrameCallbacks::EarlyUpdate();
        XRFrameCallbacks::Update();
        XRFrameCallbacks::FixedUpdate();
        XRFrameCallbacks::FrameStarted();
        XRFrameCallbacks::FrameComplete();
        XRFrameCallbacks::FramePostPresent();
    }
    EXPECT_EQ(0, counter.Calls()) << counter.Describe();
}

// Plug-ins print through the trace interface: "[XR] " and the message, cut to 1,023 characters.
TEST(XRTrace, MessagesArePrefixedAndCutTo1023Characters)
{
    void* found = GetPluginInterfaceRegistry().FindInterfaceByWords(kXRTraceInterfaceFirst, kXRTraceInterfaceSecond);
    ASSERT_NE(nullptr, found);
    XRTraceFunction trace = static_cast<IXRTraceInterface*>(found)->Trace;
    const std::string longText(1500, 'x');
    TestConsoleCapture console;
    trace(kConsoleWarning, "%s %d", "frame", 12);
    trace(kConsoleLog, "%s", longText.c_str());
    const std::vector<TestConsoleCapture::Write>& writes = console.GetWrites();
    ASSERT_EQ(2u, writes.size());
    EXPECT_EQ(kConsoleWarning, writes[0].level);
    EXPECT_EQ("[XR] frame 12", writes[0].text);
    EXPECT_EQ("[XR] " + std::string(1023, 'x'), writes[1].text);
}

namespace
{
// Each test starts without a boot key and without a provider.
class XRPreInitialization : public testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        GetBootConfig().Clear();
        const XRPreInitProvider none = {};
        GetXRPreInit().SetProvider(&none);
    }
    static void RunWithLibrary(const char* library)
    {
        GetBootConfig().SetValue(kXRPreInitLibraryBootKey, library);
        GlobalCallbacks::beforeGfxDeviceCreated.Invoke();
    }
    static bool HasProvider()
    {
        const XRPreInitProvider provider = GetXRPreInit().GetProvider();
        return provider.userData != nullptr || provider.GetPreInitFlags != nullptr || provider.GetNameList1 != nullptr;
    }
};
}

// Without the boot key nothing loads, the interface is registered all the same, and the queries
// give the module's own answers: flags 0 with status 1, adapter 0 with status 0, and name lists
// that are empty (a NUL and count 1 when there is room, count 0 and the buffer untouched when not).
TEST_F(XRPreInitialization, WithoutTheBootKeyTheQueriesGiveTheirOwnAnswers)
{
    ScopedLogCapture log;
    GlobalCallbacks::beforeGfxDeviceCreated.Invoke();
    EXPECT_TRUE(log.GetEntries().empty());
    EXPECT_FALSE(HasProvider());
    EXPECT_NE(nullptr, GetPluginInterfaceRegistry().FindInterfaceByWords(kXRPreInitInterfaceFirst, kXRPreInitInterfaceSecond));
    XRPreInit& preInit = GetXRPreInit();
    uint64_t flags = 99, adapter = 99;
    EXPECT_EQ(1, preInit.QueryPreInitFlags(&flags));
    EXPECT_EQ(0u, flags);
    EXPECT_EQ(0, preInit.QueryGraphicsAdapter(11, 5, &adapter));
    EXPECT_EQ(0u, adapter);
    char buffer[8];
    memset(buffer, 'z', sizeof buffer);
    uint32_t count = 99;
    EXPECT_EQ(1, preInit.QueryNameList1(0, &count, buffer));
    EXPECT_EQ(0u, count);
    EXPECT_EQ('z', buffer[0]);
    count = 99;
    EXPECT_EQ(1, preInit.QueryNameList1(8, &count, buffer));
    EXPECT_EQ(1u, count);
    EXPECT_EQ(0, buffer[0]);
    EXPECT_EQ('z', buffer[1]);
    EXPECT_EQ(1, preInit.QueryNameList2(8, nullptr, buffer));
}

// A library that does not load (the loader's warning only) or lacks the export ends the
// pre-initialisation without a provider, as does a key without a value.
TEST_F(XRPreInitialization, AMissingLibraryOrExportLeavesNoProvider)
{
    {
        ScopedLogCapture log;
        RunWithLibrary("/nonexistent/libMissingXRPlugin.so");
        ASSERT_EQ(1u, log.GetEntries().size());
        EXPECT_EQ(0u, log.GetEntries()[0].message.find("Plugins: Couldn't open /nonexistent/libMissingXRPlugin.so, error: "));
        EXPECT_FALSE(HasProvider());
    }
    {
        ScopedLogCapture log;
        RunWithLibrary(VZ_TEST_PLUGIN_PATH);
        EXPECT_TRUE(log.GetEntries().empty());
        EXPECT_FALSE(HasProvider());
    }
    GetBootConfig().SetValue(kXRPreInitLibraryBootKey, nullptr);
    GlobalCallbacks::beforeGfxDeviceCreated.Invoke();
    EXPECT_FALSE(HasProvider());
}

// The plug-in library registers its provider from its entry point; the queries then pass the
// provider's user data and answers through, through the interface the player reaches.
TEST_F(XRPreInitialization, ThePluginsProviderAnswersTheQueries)
{
    RegisterXRLibrary();
    RunWithLibrary(VZ_XR_TEST_PRE_INIT_PATH);
    ASSERT_TRUE(HasProvider());
    IXRPreInit* preInit = GetIXRPreInit();
    ASSERT_EQ(static_cast<IXRPreInit*>(&GetXRPreInit()), preInit);
    uint64_t flags = 0, adapter = 0;
    EXPECT_EQ(0, preInit->QueryPreInitFlags(&flags));
    EXPECT_EQ(0x2A07u, flags);
    EXPECT_EQ(0, preInit->QueryGraphicsAdapter(11, 100, &adapter));
    EXPECT_EQ(111u, adapter);
    char buffer[16] = {};
    uint32_t count = 0;
    EXPECT_EQ(0, preInit->QueryNameList1(sizeof buffer, &count, buffer));
    EXPECT_EQ(2u, count);
    EXPECT_EQ(0, memcmp(buffer, "left\0right", 11));
    EXPECT_EQ(1, preInit->QueryNameList1(4, &count, buffer)) << "the plug-in's own status comes back";
    EXPECT_EQ(0, preInit->QueryNameList2(sizeof buffer, &count, buffer));
    EXPECT_STREQ("extension", buffer);
}

TEST(XRPreInitLibraryPath, ABundleThatDoesNotExistLeavesTheName)
{
    EXPECT_STREQ("libSomething.so", ResolveXRLibraryPath("libSomething.so").c_str());
}

namespace
{
std::vector<std::string> s_Teardown;

class RecordingInstance : public IXRSubsystemInstance
{
public:
    explicit RecordingInstance(std::string name)
        : m_Name(std::move(name))
    {
    }
    ~RecordingInstance() override { s_Teardown.push_back("destroy " + m_Name); }
    void Stop() override { s_Teardown.push_back("stop " + m_Name); }
    void ClearRunningRecord() override { s_Teardown.push_back("clear " + m_Name); }

private:
    std::string m_Name;
};

class RecordingDescriptor : public IXRSubsystemDescriptor
{
public:
    explicit RecordingDescriptor(std::string name)
        : m_Name(std::move(name))
    {
    }
    void Shutdown() override { s_Teardown.push_back("shutdown " + m_Name); }

private:
    std::string m_Name;
};

class RecordingObject : public IXROwnedObject
{
public:
    explicit RecordingObject(std::string name)
        : m_Name(std::move(name))
    {
    }
    ~RecordingObject() override { s_Teardown.push_back("destroy " + m_Name); }

private:
    std::string m_Name;
};
}

// The manager's teardown: every instance stopped before any is cleared and destroyed, the
// descriptors shut down, the providers destroyed, the owned objects last.
TEST(XRSubsystemManager, TeardownStopsInstancesFirstAndOwnedObjectsLast)
{
    s_Teardown.clear();
    RecordingDescriptor descriptor("descriptor");
    {
        XRSubsystemManager manager;
        manager.ownedObjects.push_back(VZ_NEW(RecordingObject, kMemVR)("owned"));
        manager.instances.push_back(VZ_NEW(RecordingInstance, kMemVR)("a"));
        manager.instances.push_back(VZ_NEW(RecordingInstance, kMemVR)("b"));
        manager.descriptors.push_back(&descriptor);
        manager.providers.push_back(VZ_NEW(RecordingObject, kMemVR)("provider"));
        manager.plugins.push_back(VZ_NEW(XRPluginRecord, kMemVR)());
        manager.state = 3;
    }
    EXPECT_EQ((std::vector<std::string>{
                  "stop a", "stop b", "clear a", "destroy a", "clear b", "destroy b", "shutdown descriptor", "destroy provider", "destroy owned"}),
              s_Teardown);
}
