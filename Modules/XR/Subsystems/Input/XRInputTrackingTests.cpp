// Tracked nodes from connected devices, the tracking gate of the first scene load, and the
// connection and tracking events as the managed recorder script receives them (the managed runtime
// runs for the script suite only).
#include <gtest/gtest.h>
#include <string>
#include "Modules/XR/Subsystems/Input/XRInputTestSupport.h"
#include "Modules/XR/Subsystems/Input/XRInputTracking.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "VzTestPaths.h"

using xr_test::TestInputSubsystem;

namespace
{
// The gate closed for each test; open again afterwards, as the rest of a run after the first
// scene load has it.
class XRInputTrackingNodes : public testing::Test
{
protected:
    void SetUp() override { XRInputTracking::SetTrackingGate(false); }
    void TearDown() override { XRInputTracking::SetTrackingGate(false); }

    XRInputDeviceRegistry m_Registry;
    TestInputSubsystem m_Subsystem{m_Registry};
    XRInputTracking m_Tracking{&m_Registry};
};

std::string Events(const dynamic_array<TrackingEvent>& events)
{
    std::string text;
    for (const TrackingEvent& event : events)
        text += "{" + std::to_string(event.type) + " " + std::to_string(event.node) + " " + std::to_string(event.deviceId) + " " +
                (event.tracked ? "true" : "false") + "}";
    return text;
}
}

// Nodes come from the rotation usages of the device's role: none for a role-2 device with only a
// position, an eye node named after the device and the eye, a role-3 controller's node 5 named after
// the device alone, five nodes (two of them node 2) for a head-mounted device with every rotation.
TEST_F(XRInputTrackingNodes, NodesFollowTheRoleAndTheRotationUsages)
{
    XRInputDevice& positionOnly = m_Subsystem.AddDevice("Left", 2, {{"Pose", 3, {"DevicePosition"}}});
    XRInputDevice& eye = m_Subsystem.AddDevice("Headset", 1, {{"Eye", 3, {"LeftEyeRotation"}}, {"Eye position", 3, {"LeftEyePosition"}}});
    XRInputDevice& right = m_Subsystem.AddDevice("Right", 3, {{"Pose", 3, {"DeviceRotation"}}});
    XRInputDevice& generic = m_Subsystem.AddDevice("Generic", 0, {{"Pose", 3, {"DeviceRotation"}}});
    m_Subsystem.Connect(positionOnly);
    EXPECT_TRUE(m_Tracking.GetNodes().empty());
    EXPECT_TRUE(m_Tracking.GetPendingEvents().empty());
    m_Subsystem.Connect(eye);
    m_Subsystem.Connect(right);
    m_Subsystem.Connect(generic);
    const dynamic_array<TrackedNode>& nodes = m_Tracking.GetNodes();
    ASSERT_EQ(2u, nodes.size());
    EXPECT_STREQ("Headset - Left Eye", nodes[0].name.c_str());
    EXPECT_EQ(0, nodes[0].node);
    EXPECT_EQ(0u, nodes[0].rotationIndex);
    EXPECT_EQ(1u, nodes[0].positionIndex);
    EXPECT_EQ(kInvalidFeatureIndex, nodes[0].isTrackedIndex);
    EXPECT_STREQ("Right", nodes[1].name.c_str());
    EXPECT_EQ(5, nodes[1].node);
    EXPECT_EQ("{0 0 " + std::to_string(eye.definition.deviceId) + " false}{0 5 " + std::to_string(right.definition.deviceId) + " false}",
              Events(m_Tracking.GetPendingEvents()));

    XRInputDevice& full = m_Subsystem.AddDevice("Full",
                                                1,
                                                {{"L", 3, {"LeftEyeRotation"}},
                                                 {"R", 3, {"RightEyeRotation"}},
                                                 {"C", 3, {"CenterEyeRotation"}},
                                                 {"Cam", 3, {"CameraRotation"}},
                                                 {"D", 3, {"DeviceRotation"}}});
    m_Subsystem.Connect(full);
    ASSERT_EQ(7u, nodes.size());
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 2, 3}),
              (std::vector<int32_t>{nodes[2].node, nodes[3].node, nodes[4].node, nodes[5].node, nodes[6].node}));
    EXPECT_STREQ("Full - Center Eye", nodes[5].name.c_str());
    EXPECT_STREQ("Full - Head", nodes[6].name.c_str());
}

// Before the first scene load every update leaves the events queued (and counts nothing); the
// scene-loaded event opens the gate, and the next update, of either kind, takes them.
TEST_F(XRInputTrackingNodes, EventsWaitForTheFirstSceneLoad)
{
    XRInputDevice& right = m_Subsystem.AddDevice("Right", 3, {{"Pose", 3, {"DeviceRotation"}}});
    m_Subsystem.Connect(right);
    m_Registry.UpdateInput(0);
    m_Registry.UpdateInput(1);
    EXPECT_EQ(1u, m_Tracking.GetPendingEvents().size());
    EXPECT_EQ(0, m_Tracking.GetUpdateCount());
    LoadSceneParameters parameters;
    GlobalCallbacks::sceneLoaded.Invoke(nullptr, parameters, 2);
    EXPECT_TRUE(XRInputTracking::IsTrackingGateOpen());
    m_Registry.UpdateInput(1);
    EXPECT_TRUE(m_Tracking.GetPendingEvents().empty());
    EXPECT_EQ(1, m_Tracking.GetUpdateCount());
}

// Tracking follows "IsTracked" (a failed read counts as not tracked); a node without it becomes
// tracked at the first update; disconnecting a tracked node queues lost, then removed.
TEST_F(XRInputTrackingNodes, TrackingFollowsIsTrackedAndADisconnectEndsIt)
{
    XRInputDevice& tracker = m_Subsystem.AddDevice("Tracker", 6, {{"Pose", 3, {"DeviceRotation"}}, {"Tracked", 1, {"IsTracked"}}});
    XRInputDevice& right = m_Subsystem.AddDevice("Right", 3, {{"Pose", 3, {"DeviceRotation"}}});
    m_Subsystem.Connect(tracker);
    m_Subsystem.Connect(right);
    XRInputTracking::SetTrackingGate(true);
    m_Registry.UpdateInput(0);
    const std::string t = std::to_string(tracker.definition.deviceId);
    const std::string r = std::to_string(right.definition.deviceId);
    ASSERT_EQ(2u, m_Tracking.GetNodes().size());
    EXPECT_FALSE(m_Tracking.GetNodes()[0].tracked);
    EXPECT_TRUE(m_Tracking.GetNodes()[1].tracked);
    TestInputSubsystem::SetValue<uint8_t>(tracker, 1, 1);
    m_Registry.UpdateInput(1);
    EXPECT_TRUE(m_Tracking.GetNodes()[0].tracked);
    tracker.state.clear();
    m_Registry.UpdateInput(0);
    EXPECT_FALSE(m_Tracking.GetNodes()[0].tracked) << "a read that fails is not tracked";
    m_Subsystem.Disconnect(right);
    EXPECT_EQ("{3 5 " + r + " true}{1 5 " + r + " true}", Events(m_Tracking.GetPendingEvents()));
    EXPECT_EQ(1u, m_Tracking.GetNodes().size());
    m_Subsystem.Disconnect(tracker);
    EXPECT_EQ("{3 5 " + r + " true}{1 5 " + r + " true}{1 8 " + t + " false}", Events(m_Tracking.GetPendingEvents()));
}

namespace
{
MonoManager* s_Manager = nullptr;

std::string TakeRecorded()
{
    ScriptingInvocation take("XRTestFixture.dll", "XRTests", "XRRecorder", "Take");
    return ScriptingStringToCoreString(take.InvokeString(nullptr)).c_str();
}

// The connection and tracking listeners over their own registry, delivering to the recorder.
class XRScriptEvents : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const char* arguments[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments));
        s_Manager = new MonoManager();
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        for (const char* name : {"VuzadEngine.CoreModule.dll", "VuzadEngine.XRModule.dll", "XRTestFixture.dll"})
        {
            names.push_back(core::string(name));
            types.push_back(2);
        }
        s_Manager->SetAssemblies(names, types);
        TestConsoleCapture quiet;
        s_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
        ScriptingInvocation("XRTestFixture.dll", "XRTests", "XRRecorder", "Subscribe").Invoke(nullptr);
    }
    static void TearDownTestSuite()
    {
        ReleaseXRScriptingClasses();
        delete s_Manager;
        s_Manager = nullptr;
        ShutdownScriptingRuntime();
    }
    void SetUp() override
    {
        TakeRecorded();
        XRInputTracking::SetTrackingGate(false);
    }
    void TearDown() override { XRInputTracking::SetTrackingGate(false); }

    XRInputDeviceRegistry m_Registry;
    TestInputSubsystem m_Subsystem{m_Registry};
    XRInputDevices m_Devices{&m_Registry};
    XRInputTracking m_Tracking{&m_Registry};
};
}

// Connect, disconnect and connect again in one frame: nothing at the before-rendering update, the
// three events in order at the frame update.
TEST_F(XRScriptEvents, ConnectionEventsReachScriptsInOrderAtTheFrameUpdate)
{
    XRInputDevice& a = m_Subsystem.AddDevice("A", 0, {});
    m_Subsystem.Connect(a);
    m_Subsystem.Disconnect(a);
    m_Subsystem.Connect(a);
    m_Registry.UpdateInput(1);
    EXPECT_EQ("", TakeRecorded());
    m_Registry.UpdateInput(0);
    const std::string id = std::to_string(a.definition.deviceId);
    EXPECT_EQ("connected " + id + "\ndisconnected " + id + "\nconnected " + id + "\n", TakeRecorded());
}

// A script that throws is logged and the next event is still delivered.
TEST_F(XRScriptEvents, AThrowingScriptIsLoggedAndTheNextEventStillArrives)
{
    XRInputDevice& a = m_Subsystem.AddDevice("A", 0, {});
    XRInputDevice& b = m_Subsystem.AddDevice("B", 0, {});
    ScriptingInvocation failOn("XRTestFixture.dll", "XRTests", "XRRecorder", "FailOn");
    failOn.AddInt64(static_cast<int64_t>(a.definition.deviceId));
    failOn.Invoke(nullptr);
    m_Subsystem.Connect(a);
    m_Subsystem.Connect(b);
    {
        ScopedLogCapture log;
        m_Registry.UpdateInput(0);
        ASSERT_EQ(1u, log.GetEntries().size());
        EXPECT_NE(std::string::npos, log.GetEntries()[0].message.find("recorder fails on " + std::to_string(a.definition.deviceId)));
    }
    EXPECT_EQ("connected " + std::to_string(a.definition.deviceId) + "\nconnected " + std::to_string(b.definition.deviceId) + "\n", TakeRecorded());
    ScriptingInvocation reset("XRTestFixture.dll", "XRTests", "XRRecorder", "FailOn");
    reset.AddInt64(-1);
    reset.Invoke(nullptr);
}

// Tracking events reach the script once the first scene has loaded: the node added untracked, then
// tracking acquired for a node without "IsTracked"; on disconnect lost, then removed.
TEST_F(XRScriptEvents, TrackingEventsReachScriptsAfterTheFirstSceneLoad)
{
    XRInputDevice& right = m_Subsystem.AddDevice("Right", 3, {{"Pose", 3, {"DeviceRotation"}}});
    m_Subsystem.Connect(right);
    m_Registry.UpdateInput(0);
    TakeRecorded();
    m_Registry.UpdateInput(0);
    EXPECT_EQ("", TakeRecorded()) << "the gate is closed";
    XRInputTracking::SetTrackingGate(true);
    m_Registry.UpdateInput(1);
    const std::string id = std::to_string(right.definition.deviceId);
    EXPECT_EQ("added 5 " + id + " False\nacquired 5 " + id + " True\n", TakeRecorded());
    m_Subsystem.Disconnect(right);
    m_Registry.UpdateInput(1);
    EXPECT_EQ("lost 5 " + id + " True\nremoved 5 " + id + " True\n", TakeRecorded());
}
