// The device registry: connection bookkeeping and what listeners are told, device lookups and
// commands by id, the updates' order, and the two listeners of this unit (the snapshots of
// disconnected devices and the queued connection events).
#include <gtest/gtest.h>
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"
#include "Modules/XR/Subsystems/Input/XRInputTestSupport.h"
#include "Modules/XR/XRFrameCallbacks.h"

using xr_test::RecordingListener;
using xr_test::TestInputSubsystem;

namespace
{
typedef std::vector<std::string> Calls;
}

// A repeated connect or an unknown disconnect tells nobody; listeners hear a disconnect before the
// id leaves the list; the others keep their order.
TEST(XRInputDeviceRegistry, ConnectionsAreToldOnceInListenerOrder)
{
    XRInputDeviceRegistry registry;
    TestInputSubsystem subsystem(registry);
    XRInputDevice& a = subsystem.AddDevice("A", 2, {});
    XRInputDevice& b = subsystem.AddDevice("B", 3, {});
    XRInputDevice& c = subsystem.AddDevice("C", 3, {});
    RecordingListener first(registry, "first");
    RecordingListener second(registry, "second");
    subsystem.Connect(a);
    subsystem.Connect(a);
    subsystem.Disconnect(b);
    subsystem.Connect(b);
    subsystem.Connect(c);
    subsystem.Disconnect(b);
    EXPECT_EQ((Calls{"first connected A", "first connected B", "first connected C", "first disconnected B"}), first.m_Calls);
    EXPECT_EQ((Calls{"second connected A", "second connected B", "second connected C", "second disconnected B"}), second.m_Calls);
    const dynamic_array<uint64_t>& connected = registry.GetConnectedDeviceIds();
    EXPECT_EQ((std::vector<uint64_t>{a.definition.deviceId, c.definition.deviceId}), std::vector<uint64_t>(connected.begin(), connected.end()));
}

// A listener made after two connections is told of both, in connection order; a removed listener
// hears nothing more.
TEST(XRInputDeviceRegistry, ALateListenerSeesEveryConnectedDevice)
{
    XRInputDeviceRegistry registry;
    TestInputSubsystem subsystem(registry);
    XRInputDevice& a = subsystem.AddDevice("A", 2, {});
    XRInputDevice& b = subsystem.AddDevice("B", 3, {});
    subsystem.Connect(b);
    subsystem.Connect(a);
    RecordingListener late(registry);
    EXPECT_EQ((Calls{"listener connected B", "listener connected A"}), late.m_Calls);
    {
        RecordingListener gone(registry, "gone");
        EXPECT_EQ(2u, registry.GetListeners().size());
    }
    EXPECT_EQ(1u, registry.GetListeners().size());
    subsystem.Disconnect(a);
    EXPECT_EQ("listener disconnected A", late.m_Calls.back());
}

// Ids whose subsystem index is outside the list, or whose entry is empty, find no device and
// their commands answer 1; otherwise the owning subsystem answers.
TEST(XRInputDeviceRegistry, LookupsAndCommandsGoToTheOwningSubsystem)
{
    XRInputDeviceRegistry registry;
    TestInputSubsystem first(registry);
    XRInputDevice& device = first.AddDevice("A", 2, {});
    first.m_CommandResult = 7;
    EXPECT_EQ(&device, registry.GetDevice(device.definition.deviceId));
    EXPECT_EQ(7, registry.SendDeviceCommand(0x58484330u, device.definition.deviceId, nullptr, 0));
    EXPECT_EQ(std::vector<uint32_t>{0x58484330u}, first.m_Commands);
    const uint64_t otherSubsystem = (uint64_t(5) << 32) | 1;
    EXPECT_EQ(nullptr, registry.GetDevice(otherSubsystem));
    EXPECT_EQ(1, registry.SendDeviceCommand(0x58484330u, otherSubsystem, nullptr, 0));
    {
        TestInputSubsystem second(registry);
        EXPECT_EQ(1u, second.GetIndex());
    }
    EXPECT_EQ(nullptr, registry.GetDevice(uint64_t(1) << 32 | 1));
    EXPECT_EQ(1, registry.SendDeviceCommand(0, uint64_t(1) << 32 | 1, nullptr, 0));
}

// Every subsystem updates before any listener; resets reach every listener.
TEST(XRInputDeviceRegistry, UpdatesRunSubsystemsThenListeners)
{
    XRInputDeviceRegistry registry;
    TestInputSubsystem subsystem(registry);
    RecordingListener listener(registry);
    registry.UpdateInput(1);
    registry.UpdateInput(0);
    registry.ResetListeners();
    EXPECT_EQ((std::vector<uint32_t>{1, 0}), subsystem.m_Updates);
    EXPECT_EQ((Calls{"listener update 1", "listener update 0", "listener reset"}), listener.m_Calls);
}

// A disconnected device leaves one snapshot however often it is disconnected; reconnecting
// removes it.
TEST(XRDisconnectedDeviceInfo, OneSnapshotPerDisconnectedDevice)
{
    XRInputDeviceRegistry registry;
    TestInputSubsystem subsystem(registry);
    XRDisconnectedDeviceInfo info(&registry);
    XRInputDevice& a = subsystem.AddDevice("A", 2, {{"Trigger", 3, {"Trigger"}}});
    a.definition.canQueryForDeviceStateAtTime = true;
    subsystem.Connect(a);
    subsystem.Disconnect(a);
    subsystem.Disconnect(a);
    ASSERT_EQ(1u, info.GetDefinitions().size());
    EXPECT_STREQ("A", info.GetDefinitions()[0].name.c_str());
    EXPECT_FALSE(info.GetDefinitions()[0].canQueryForDeviceStateAtTime);
    EXPECT_EQ(1u, info.GetDefinitions()[0].features.size());
    subsystem.Connect(a);
    EXPECT_TRUE(info.GetDefinitions().empty());
    subsystem.Disconnect(a);
    subsystem.Connect(a);
    EXPECT_TRUE(info.GetDefinitions().empty());
}

// Connection events queue in order and wait for a frame update: the before-rendering update
// leaves them; the frame update takes them (without the managed class they are dropped).
TEST(XRInputDevices, EventsWaitForTheFrameUpdate)
{
    XRInputDeviceRegistry registry;
    TestInputSubsystem subsystem(registry);
    XRInputDevices devices(&registry);
    XRInputDevice& a = subsystem.AddDevice("A", 2, {});
    subsystem.Connect(a);
    subsystem.Disconnect(a);
    subsystem.Connect(a);
    registry.UpdateInput(1);
    const dynamic_array<XRInputDevices::ConnectionEvent>& pending = devices.GetPendingEvents();
    ASSERT_EQ(3u, pending.size());
    EXPECT_EQ(1u, pending[0].connected);
    EXPECT_EQ(0u, pending[1].connected);
    EXPECT_EQ(1u, pending[2].connected);
    EXPECT_EQ(a.definition.deviceId, pending[2].deviceId);
    registry.UpdateInput(0);
    EXPECT_TRUE(devices.GetPendingEvents().empty());
}

// The process's registry runs its frame update from the hub's XR update and its before-rendering
// update from the frame-started hook, and carries the module's listeners.
TEST(XRInputDeviceRegistry, TheProcessRegistryRunsFromTheHub)
{
    XRInputDeviceRegistry& registry = GetXRInputDeviceRegistry();
    TestInputSubsystem subsystem(registry);
    XRFrameCallbacks::Update();
    XRFrameCallbacks::FrameStarted();
    EXPECT_EQ((std::vector<uint32_t>{0, 1}), subsystem.m_Updates);
    EXPECT_NE(nullptr, GetXRInputDevicesIfCreated());
    EXPECT_NE(nullptr, GetXRDisconnectedDeviceInfoIfCreated());
    EXPECT_TRUE(registry.IsEnabled());
}
