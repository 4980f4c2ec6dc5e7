// XR devices in the new input system: their descriptions and capabilities, state events only on a
// change (or a sync), the commands answered or forwarded, one input device per XR id and serial,
// and a refused registration.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/XR/Subsystems/Input/Public/XRInputToISX.h"
#include "Modules/XR/Subsystems/Input/XRInputTestSupport.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

using xr_test::TestInputSubsystem;

namespace
{
struct SeenEvent
{
    InputEventHeader header;
    std::vector<uint8_t> bytes;
};

class RecordingConsumer : public IInputEventConsumer
{
public:
    void OnInputEvents(const uint8_t* events, size_t byteCount, int32_t) override
    {
        const uint8_t* cursor = events;
        while (const InputEventHeader* event = NextInputEvent(cursor, events + byteCount))
        {
            const uint8_t* start = reinterpret_cast<const uint8_t*>(event);
            m_Events.push_back(SeenEvent{*event, std::vector<uint8_t>(start, start + event->sizeInBytes)});
        }
    }
    std::vector<SeenEvent> m_Events;
};

class XRInToISX : public testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureSceneGraphStarted(); }
    void SetUp() override
    {
        DestroyInputBackendForTests();
        m_Settings = static_cast<PlayerSettings*>(Object::Produce(nullptr, &PlayerSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        ASSERT_NE(nullptr, m_Settings);
        m_Settings->enableNativePlatformBackendsForNewInputSystem = true;
        m_Previous = GetManagerFromTable(kPlayerSettingsSlot);
        SetManagerPtrInTable(kPlayerSettingsSlot, m_Settings);
        SetInputEventConsumer(&m_Consumer);
    }
    void TearDown() override
    {
        SetInputEventConsumer(nullptr);
        SetManagerPtrInTable(kPlayerSettingsSlot, m_Previous);
        DestroySingleObject(m_Settings);
        DestroyInputBackendForTests();
    }
    std::vector<SeenEvent> Drain()
    {
        m_Consumer.m_Events.clear();
        DrainInputEvents();
        return m_Consumer.m_Events;
    }

    PlayerSettings* m_Settings = nullptr;
    Object* m_Previous = nullptr;
    RecordingConsumer m_Consumer;
    XRInputDeviceRegistry m_Registry;
    TestInputSubsystem m_Subsystem{m_Registry};
};
}

// The description: interface "XRInputV1", the names, and the capabilities document with every
// feature, its usages with their hashes, its type and its custom size (4294967295 when not custom).
TEST_F(XRInToISX, TheDescriptionListsTheFeatures)
{
    XRInputToISX bridge(&m_Registry);
    XRInputDevice& device = m_Subsystem.AddDevice("Wand", 3, {{"Blob", 0, {}, 16}, {"Trigger", 3, {"Trigger"}}}, "SN1");
    device.definition.manufacturer = "Maker";
    m_Subsystem.Connect(device);
    ASSERT_EQ(1u, bridge.GetDevices().size());
    core::string description;
    ASSERT_TRUE(GetInputDeviceDescription(bridge.GetDevices()[0]->GetInputDeviceId(), description));
    const std::string capabilities = WriteXRDeviceCapabilities(device).c_str();
    EXPECT_EQ(
        "{\"deviceName\":\"Wand\",\"manufacturer\":\"Maker\",\"serialNumber\":\"SN1\",\"deviceRole\":3,\"deviceId\":" +
            std::to_string(device.definition.deviceId) +
            ",\"inputFeatures\":[{\"name\":\"Blob\",\"usageHints\":[],\"featureType\":0,\"customSize\":16},{\"name\":\"Trigger\",\"usageHints\":[{"
            "\"content\":\"Trigger\",\"id\":" +
            std::to_string(XRInputUsageHash("Trigger")) + "}],\"featureType\":3,\"customSize\":4294967295}],\"CanQueryForDeviceStateAtTime\":false}",
        capabilities);
    const std::string text = description.c_str();
    EXPECT_EQ(
        0u,
        text.find("{\"interface\":\"XRInputV1\",\"type\":\"\",\"product\":\"Wand\",\"manufacturer\":\"Maker\",\"serial\":\"SN1\",\"version\":\"\","
                  "\"capabilities\":\""))
        << text;
}

// An all-zero first state sends nothing until it changes; two updates of one frame with the same
// state send one event; a sync re-sends the last state; the event carries the device id, the
// state format and the state bytes.
TEST_F(XRInToISX, StateEventsGoOutOnlyOnAChangeOrASync)
{
    XRInputToISX bridge(&m_Registry);
    XRInputDevice& device = m_Subsystem.AddDevice("Wand", 3, {{"Trigger", 3, {"Trigger"}}});
    m_Subsystem.Connect(device);
    Drain();
    m_Registry.UpdateInput(0);
    EXPECT_TRUE(Drain().empty());
    TestInputSubsystem::SetValue(device, 0, 0.5f);
    m_Registry.UpdateInput(0);
    m_Registry.UpdateInput(1);
    std::vector<SeenEvent> events = Drain();
    ASSERT_EQ(1u, events.size());
    const int32_t id = bridge.GetDevices()[0]->GetInputDeviceId();
    EXPECT_EQ(kInputEventState, events[0].header.type);
    EXPECT_EQ(28, events[0].header.sizeInBytes);
    EXPECT_EQ(id, events[0].header.deviceId);
    uint32_t format = 0;
    float value = 0.0f;
    memcpy(&format, events[0].bytes.data() + 20, 4);
    memcpy(&value, events[0].bytes.data() + 24, 4);
    EXPECT_EQ(kXRStateFormat, format);
    EXPECT_EQ(0.5f, value);
    EXPECT_EQ(1, SendInputDeviceCommand(id, kSyncCommand, nullptr, 0));
    events = Drain();
    ASSERT_EQ(1u, events.size());
    memcpy(&value, events[0].bytes.data() + 24, 4);
    EXPECT_EQ(0.5f, value);
    device.state.push_back(0);
    TestInputSubsystem::SetValue(device, 0, 0.75f);
    m_Registry.UpdateInput(0);
    EXPECT_TRUE(Drain().empty()) << "a state whose size changed sends nothing";
    // a device with no features has an empty state, whose bytes are never compared or sent
    XRInputDevice& empty = m_Subsystem.AddDevice("Empty", 0, {});
    m_Subsystem.Connect(empty);
    ASSERT_EQ(2u, bridge.GetDevices().size());
    ASSERT_TRUE(empty.state.empty());
    Drain();
    m_Registry.UpdateInput(0);
    m_Registry.UpdateInput(1);
    EXPECT_TRUE(Drain().empty());
}

// The query answers with one byte only; other commands go to the XR registry (0 there is 1 here).
TEST_F(XRInToISX, CommandsAreAnsweredOrForwarded)
{
    XRInputToISX bridge(&m_Registry);
    XRInputDevice& device = m_Subsystem.AddDevice("Wand", 3, {});
    m_Subsystem.Connect(device);
    const int32_t id = bridge.GetDevices()[0]->GetInputDeviceId();
    uint8_t answer[4] = {};
    EXPECT_EQ(-1, SendInputDeviceCommand(id, kQueryRunInBackgroundCommand, answer, 4));
    EXPECT_EQ(1, SendInputDeviceCommand(id, kQueryRunInBackgroundCommand, answer, 1));
    EXPECT_EQ(1, answer[0]);
    m_Subsystem.m_CommandResult = 0;
    EXPECT_EQ(1, SendInputDeviceCommand(id, 0x58484330u, answer, 4));
    m_Subsystem.m_CommandResult = 1;
    EXPECT_EQ(-1, SendInputDeviceCommand(id, 0x58484330u, answer, 4));
    EXPECT_EQ(-1, SendInputDeviceCommand(id, 0x58484330u, answer, -4)) << "a negative size goes nowhere";
    EXPECT_EQ((std::vector<uint32_t>{0x58484330u, 0x58484330u}), m_Subsystem.m_Commands);
}

// A second bridge for an XR id and serial already bridged is not made; a disconnect removes the
// input device; with the setting off nothing is bridged.
TEST_F(XRInToISX, OneInputDevicePerXRDeviceAndOnlyWithTheSetting)
{
    XRInputToISX bridge(&m_Registry);
    XRInputDevice& device = m_Subsystem.AddDevice("Wand", 3, {}, "SN");
    bridge.OnDeviceConnected(&device);
    bridge.OnDeviceConnected(&device);
    ASSERT_EQ(1u, bridge.GetDevices().size());
    const int32_t id = bridge.GetDevices()[0]->GetInputDeviceId();
    Drain();
    bridge.OnDeviceDisconnected(&device);
    EXPECT_TRUE(bridge.GetDevices().empty());
    const std::vector<SeenEvent> events = Drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(kInputEventDeviceRemoved, events[0].header.type);
    EXPECT_EQ(id, events[0].header.deviceId);
    m_Settings->enableNativePlatformBackendsForNewInputSystem = false;
    bridge.OnDeviceConnected(&device);
    EXPECT_TRUE(bridge.GetDevices().empty());
}

// A state larger than one event is split by the backend into delta events; a state too large for
// an event's size field is never sent, with a warning.
TEST_F(XRInToISX, LargeStatesAreSplitAndOversizedOnesNotSent)
{
    XRInputToISX bridge(&m_Registry);
    XRInputDevice& big = m_Subsystem.AddDevice("Big", 0, {});
    big.state.resize_initialized(1176);
    m_Subsystem.Connect(big);
    Drain();
    big.state[1000] = 7;
    m_Registry.UpdateInput(0);
    const std::vector<SeenEvent> events = Drain();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(kInputEventDelta, events[0].header.type);
    EXPECT_EQ(kInputEventDelta, events[1].header.type);

    XRInputDevice& huge = m_Subsystem.AddDevice("Huge", 0, {});
    huge.state.resize_initialized(70000);
    {
        ScopedLogCapture log;
        m_Subsystem.Connect(huge);
        ASSERT_EQ(1u, log.GetEntries().size());
        EXPECT_EQ("The XR device Huge has a state of 70000 bytes, more than one input event holds; its state is not sent",
                  log.GetEntries()[0].message);
    }
    ASSERT_EQ(2u, bridge.GetDevices().size());
    huge.state[5] = 1;
    m_Registry.UpdateInput(0);
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(1, SendInputDeviceCommand(bridge.GetDevices()[1]->GetInputDeviceId(), kSyncCommand, nullptr, 0));
    EXPECT_TRUE(Drain().empty());
}

// With the backend's registrations used up the device stays bridged with id 0, and its state
// events carry id 0.
TEST_F(XRInToISX, ARefusedRegistrationKeepsIdZero)
{
    InputDeviceDescription filler;
    filler.interfaceName = "Filler";
    const core::string text = WriteDeviceDescription(filler);
    while (RegisterInputDevice(text, nullptr) != 0)
    {
    }
    XRInputToISX bridge(&m_Registry);
    XRInputDevice& device = m_Subsystem.AddDevice("Wand", 3, {{"Trigger", 3, {"Trigger"}}});
    m_Subsystem.Connect(device);
    ASSERT_EQ(1u, bridge.GetDevices().size());
    EXPECT_EQ(0, bridge.GetDevices()[0]->GetInputDeviceId());
    Drain();
    TestInputSubsystem::SetValue(device, 0, 1.0f);
    m_Registry.UpdateInput(0);
    uint16_t id = 0xFFFF;
    memcpy(&id, bridge.GetDevices()[0]->GetStateEvent().data() + 6, 2);
    EXPECT_EQ(0, id);
}
