/*
 * Runs a context against a fresh input backend and checks the bytes of the events it queues. The
 * base fixture initialises the context and empties the queue. Tests then feed in touches, keys,
 * text, sensor samples or controller changes and call Drain, which attaches a Recorder and returns
 * copies of the queued events. The controller fixture derives from the base and supplies a
 * controller class before initialisation. The backend, motion hardware and controller class are
 * shared by all tests in the process, so TearDown resets them.
 */
#include "PlatformDependent/rEvoveZovize/NewInput/NewInputContext.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Platform/UIKit/GameController.h"
#include "Platform/UIKit/KeyCommand.h"
#include "Platform/UIKit/Motion.h"
#include "Platform/UIKit/Notification.h"
#include "PlatformDependent/rEvoveZovize/NewInput/NewInputGameController.h"
#include "PlatformDependent/rEvoveZovize/NewInput/NewInputSensors.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// A copy of one queued event. The bytes include the header, so offsets count from the event's
// start, as they do in the code that builds it.
struct Event
{
    InputEventHeader header;
    std::vector<uint8_t> bytes;

    template<typename T>
    T At(size_t offset) const
    {
        T value;
        std::memcpy(&value, bytes.data() + offset, sizeof(value));
        return value;
    }
    // Meaningful for state events only: at byte 20 a text event holds its code unit and a
    // composition event its length.
    uint32_t Format() const { return At<uint32_t>(20); }
};

class Recorder : public IInputEventConsumer
{
public:
    void OnInputEvents(const uint8_t* events, size_t byteCount, int32_t) override
    {
        const uint8_t* cursor = events;
        // The call moves the cursor on and returns null at the end, so events of different sizes
        // can follow one another.
        while (const InputEventHeader* event = NextInputEvent(cursor, events + byteCount))
        {
            const uint8_t* start = reinterpret_cast<const uint8_t*>(event);
            // Copies the bytes so they outlive the callback and the backend's buffer.
            m_Events.push_back(Event{*event, std::vector<uint8_t>(start, start + event->sizeInBytes)});
        }
    }
    std::vector<Event> m_Events;
};

// A context initialised against a fresh backend, as the input start-up makes it.
class NewInputContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removes any backend left by another test, so device ids and queued events start afresh.
        DestroyInputBackendForTests();
        CMResetMotionHardware();
        // Must come before InitializeNewInput, which sets up the game controllers.
        GCInstallControllerClass(InstalledClass());
        TestConsoleCapture console;
        ASSERT_TRUE(InitializeNewInput(m_Context));
        // Compares the whole console text, so any extra message during start-up fails the test.
        EXPECT_EQ("New input system (experimental) initialized\n", console.GetText());
        // Discards what start-up queued, so tests count only their own events.
        Drain();
    }
    void TearDown() override
    {
        ShutdownNewInput(m_Context);
        // The context is a fixture member and outlives TearDown, so its controller entries are
        // dropped here, while the controller class is still installed.
        m_Context.gameControllers.clear();
        GCInstallControllerClass(nullptr);
        // The installed class may be a static shared between tests; emptying its list keeps one
        // test's controllers out of the next.
        if (GCControllerClass* installed = InstalledClass())
            installed->controllers.clear();
        CMResetMotionHardware();
        SetInputEventConsumer(nullptr);
        DestroyInputBackendForTests();
    }
    // Called from SetUp and TearDown, not from a constructor, so an override takes effect. Null
    // means that no controller class is installed.
    virtual GCControllerClass* InstalledClass() { return nullptr; }

    // Empties the queue, so a second call returns only what was queued in between. The recorder is
    // a local, hence it is detached before the function returns.
    std::vector<Event> Drain()
    {
        Recorder recorder;
        SetInputEventConsumer(&recorder);
        DrainInputEvents();
        SetInputEventConsumer(nullptr);
        return recorder.m_Events;
    }
    std::string Description(int32_t id)
    {
        core::string json;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(GetInputDeviceDescription(id, json));
        return json.c_str();
    }

    NewInputContext m_Context;
};

// Force 2 of a maximum of 4 gives the pen test its pressure of 0.5; a finger touch ignores it on a
// host without force touch.
std::shared_ptr<UITouch> Touch(UITouchPhase phase, UITouchType type = UITouchTypeDirect, double timestamp = 0.0)
{
    auto touch = std::make_shared<UITouch>();
    UITouchSample sample;
    sample.phase = phase;
    sample.type = type;
    sample.timestamp = timestamp;
    sample.force = 2.0;
    sample.maximumForce = 4.0;
    sample.Apply(*touch);
    return touch;
}

// Applies the new phase to the same object, since touch ids are looked up by address. The type is
// carried over so that a pencil remains a pencil.
void Move(UITouch& touch, UITouchPhase phase)
{
    UITouchSample sample;
    sample.phase = phase;
    sample.type = touch.GetType();
    sample.Apply(touch);
}
}

TEST_F(NewInputContextTest, DevicesAreRegisteredWithTheirDescriptions)
{
    EXPECT_EQ("{\"interface\":\"iOS\",\"type\":\"Touchscreen\",\"product\":\"\",\"manufacturer\":\"\",\"serial\":\"\",\"version\":\"\"}",
              Description(m_Context.touchscreenDeviceId));
    EXPECT_EQ("{\"interface\":\"iOS\",\"type\":\"Keyboard\",\"product\":\"\",\"manufacturer\":\"\",\"serial\":\"\",\"version\":\"\"}",
              Description(m_Context.keyboardDeviceId));
    EXPECT_EQ("{\"interface\":\"iOS\",\"type\":\"Keyboard\",\"product\":\"On-Screen Keyboard\",\"manufacturer\":\"\",\"serial\":\"\","
              "\"version\":\"\"}",
              Description(m_Context.onScreenKeyboardDeviceId));
    // After the hardware reset in SetUp the host offers only an accelerometer, so the other two
    // sensor devices stay null.
    ASSERT_NE(nullptr, m_Context.accelerometer) << "the host has an accelerometer";
    EXPECT_NE(std::string::npos, Description(m_Context.accelerometer->GetDeviceId()).find("\"type\":\"Accelerometer\""));
    EXPECT_EQ(nullptr, m_Context.gyroscope);
    EXPECT_EQ(nullptr, m_Context.motion);
}

TEST_F(NewInputContextTest, TouchPhasesAndIds)
{
    TestConsoleCapture console;
    std::shared_ptr<UITouch> first = Touch(UITouchPhaseBegan);
    NewInputProcessTouches(m_Context, {first});
    // The same object begins twice: an error is logged and no event is queued.
    NewInputProcessTouches(m_Context, {first});
    EXPECT_NE(std::string::npos, console.GetText().find("Touch was already allocated"));
    Move(*first, UITouchPhaseStationary);
    // This touch has had no begin, so its move must arrive as one.
    std::shared_ptr<UITouch> stranger = Touch(UITouchPhaseMoved);
    NewInputProcessTouches(m_Context, {first, stranger});
    Move(*first, UITouchPhaseEnded);
    NewInputProcessTouches(m_Context, {first});
    console.Clear();
    // The first end released the id, so the second finds nothing and is dropped.
    NewInputProcessTouches(m_Context, {first});
    EXPECT_NE(std::string::npos, console.GetText().find("Touch was already deallocated"));

    const std::vector<Event> events = Drain();
    // began; (the second began dropped); stationary as moved; the stranger as began; ended.
    const struct
    {
        // The rejected begin uses up no id, which is why the stranger gets 2 and not 3.
        int32_t id;
        uint8_t phase;
    } expected[] = {{1, 1}, {1, 2}, {2, 1}, {1, 3}};
    ASSERT_EQ(std::size(expected), events.size());
    for (size_t i = 0; i < events.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(60, events[i].header.sizeInBytes);
        EXPECT_EQ(m_Context.touchscreenDeviceId, events[i].header.deviceId);
        EXPECT_EQ(kTouchStateFormat, events[i].Format());
        EXPECT_EQ(expected[i].id, events[i].At<int32_t>(24));
        EXPECT_EQ(expected[i].phase, events[i].bytes[56]);
        // The helper sets no radius, so this is the default of UITouchSample.
        EXPECT_EQ(20.0f, events[i].At<float>(48));
        EXPECT_EQ(1.0f, events[i].At<float>(44)) << "no force touch on the host";
    }
}

TEST_F(NewInputContextTest, StylusGivesOnlyAPenEvent)
{
    std::shared_ptr<UITouch> pen = Touch(UITouchPhaseBegan, UITouchTypePencil);
    NewInputProcessTouches(m_Context, {pen});
    Move(*pen, UITouchPhaseEnded);
    NewInputProcessTouches(m_Context, {pen});
    // Both events are read after the second call although both were written in the context's one
    // pen buffer, so this also shows that queueing copies the bytes.
    const std::vector<Event> events = Drain();
    ASSERT_EQ(2u, events.size());
    for (const Event& event : events)
    {
        EXPECT_EQ(60, event.header.sizeInBytes);
        EXPECT_EQ(kPenStateFormat, event.Format());
        EXPECT_EQ(m_Context.penDeviceId, event.header.deviceId);
    }
    EXPECT_EQ(1, events[0].At<uint16_t>(56)) << "tip down";
    EXPECT_EQ(0.5f, events[0].At<float>(48)) << "force over the maximum";
    EXPECT_EQ(0, events[1].At<uint16_t>(56));
    // A pencil is handled before any touch id is allocated.
    EXPECT_TRUE(m_Context.touchIds.empty());
}

TEST_F(NewInputContextTest, KeyEventsSetAndClearTheirBits)
{
    // -1 and 311 lie just outside the table's range of 0 to 310 and must queue nothing.
    NewInputKeyEvent(m_Context, -1, true);
    NewInputKeyEvent(m_Context, 311, true);
    EXPECT_EQ(0, GetQueuedInputEventCount());
    const struct
    {
        int32_t code;
        int32_t key;
    } keys[] = {{97, 15}, {122, 40}, {48, 50}, {265, 93}, {13, 2}, {310, 57}, {273, 63}, {300, 0}};
    // The cases take both ends of some runs, several single pairs, the last table index 310, and
    // 300, which has no mapping and falls to key 0.
    for (const auto& key : keys)
    {
        SCOPED_TRACE(key.code);
        NewInputKeyEvent(m_Context, key.code, true);
        std::vector<Event> events = Drain();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(40, events[0].header.sizeInBytes);
        EXPECT_EQ(kKeyboardStateFormat, events[0].Format());
        // For code 122 the key is 40, so the test looks at byte 24 + 5 = 29, bit 0.
        EXPECT_NE(0, events[0].bytes[24 + size_t(key.key / 8)] & (1 << (key.key % 8)));
        NewInputKeyEvent(m_Context, key.code, false);
        events = Drain();
        ASSERT_EQ(1u, events.size());
        // After the release all 16 key bytes must be zero, which shows that no earlier key left a
        // bit behind.
        for (size_t i = 24; i < 40; ++i)
            EXPECT_EQ(0, events[0].bytes[i]);
    }
}

TEST_F(NewInputContextTest, TextEntries)
{
    UIKeyCommand command;
    command.input = u"ab";
    NewInputKeyCommandText(m_Context, command);
    // Longer than the 64 units a composition event can carry.
    const std::u16string long80(80, u'x');
    OnScreenKeyboardTextChanged(m_Context, long80);
    OnScreenKeyboardTextChanged(m_Context, u"hi");
    // Only the latest text, "hi", is stored now, so done sends two units and not 80.
    OnScreenKeyboardStatusChanged(m_Context, 1);
    OnScreenKeyboardStatusChanged(m_Context, 2);
    OnScreenKeyboardStatusChanged(m_Context, 1);
    const std::vector<Event> events = Drain();
    // Two from the key command, two compositions and two from the first done.
    ASSERT_EQ(6u, events.size());
    EXPECT_EQ(kInputEventText, events[0].header.type);
    EXPECT_EQ(m_Context.keyboardDeviceId, events[0].header.deviceId);
    EXPECT_EQ(uint32_t(u'a'), events[0].At<uint32_t>(20));
    EXPECT_EQ(uint32_t(u'b'), events[1].At<uint32_t>(20));
    EXPECT_EQ(kInputEventIMEComposition, events[2].header.type);
    EXPECT_EQ(152, events[2].header.sizeInBytes);
    EXPECT_EQ(64, events[2].At<int32_t>(20));
    // 24 + 2 * 63 = 150 is the last unit, which ends exactly at the event's 152 bytes.
    EXPECT_EQ(uint16_t(u'x'), events[2].At<uint16_t>(24 + 2 * 63));
    EXPECT_EQ(2, events[3].At<int32_t>(20));
    // Done sends the stored text; cancel clears it, so the second done sends nothing.
    EXPECT_EQ(m_Context.onScreenKeyboardDeviceId, events[4].header.deviceId);
    EXPECT_EQ(uint32_t(u'h'), events[4].At<uint32_t>(20));
    EXPECT_EQ(uint32_t(u'i'), events[5].At<uint32_t>(20));
}

TEST_F(NewInputContextTest, SensorCommandsAndSamples)
{
    const int32_t id = m_Context.accelerometer->GetDeviceId();
    // Two bytes is the wrong size for both queries, which take a 4-byte float and a single byte,
    // so they must fail. The unknown command fails as well.
    uint8_t two[2] = {};
    float frequency = 0;
    // Starts at 7 so that reading 0 later proves the command wrote the value.
    uint8_t enabled = 7;
    EXPECT_EQ(-1, SendInputDeviceCommand(id, kSensorCommandGetSamplingFrequency, two, 2));
    EXPECT_EQ(-1, SendInputDeviceCommand(id, kSensorCommandQueryEnabled, two, 2));
    EXPECT_EQ(-1, SendInputDeviceCommand(id, MakeInputFourCC('N', 'O', 'P', 'E'), two, 2));
    EXPECT_EQ(1, SendInputDeviceCommand(id, kSensorCommandGetSamplingFrequency, &frequency, 4));
    EXPECT_FLOAT_EQ(100.0f, frequency);
    frequency = 50.0f;
    EXPECT_EQ(1, SendInputDeviceCommand(id, kSensorCommandSetSamplingFrequency, &frequency, 4));
    // The frequency is passed on as an interval: 1 / 50 = 0.02 seconds.
    EXPECT_DOUBLE_EQ(0.02, m_Context.motionManager->GetAccelerometerUpdateInterval());
    EXPECT_EQ(1, SendInputDeviceCommand(id, kSensorCommandQueryEnabled, &enabled, 1));
    EXPECT_EQ(0, enabled);

    CMAccelerometerData sample;
    sample.acceleration = {0.5, -1.0, 0.25};
    CMPostAccelerometerSample(sample);
    EXPECT_EQ(0, GetQueuedInputEventCount()) << "nothing before ENBL";
    EXPECT_EQ(1, SendInputDeviceCommand(id, kSensorCommandEnable, nullptr, 0));
    EXPECT_EQ(1, SendInputDeviceCommand(id, kSensorCommandQueryEnabled, &enabled, 1));
    EXPECT_EQ(1, enabled);
    CMPostAccelerometerSample(sample);
    EXPECT_EQ(1, SendInputDeviceCommand(id, kSensorCommandDisable, nullptr, 0));
    // Of the three samples posted, only the one between enable and disable may arrive.
    CMPostAccelerometerSample(sample);
    const std::vector<Event> events = Drain();
    ASSERT_EQ(1u, events.size());
    // 24 bytes of header and format plus three floats; the y value is the second, at byte 28.
    EXPECT_EQ(36, events[0].header.sizeInBytes);
    EXPECT_EQ(kAccelerometerStateFormat, events[0].Format());
    EXPECT_EQ(-1.0f, events[0].At<float>(28));
}

TEST_F(NewInputContextTest, DeviceMotionQueuesThreeEventsAndRemovesItsIds)
{
    // SetUp created the sensors without this hardware, so it is switched on here and the devices
    // are created again.
    CMHostMotionHardware().gyro = true;
    CMHostMotionHardware().deviceMotion = true;
    CreateSensorDevices(m_Context);
    Drain();
    ASSERT_NE(nullptr, m_Context.motion);
    const int32_t gravity = m_Context.motion->GetGravityDeviceId();
    // Only the attitude id is enabled, yet one motion sample must queue events for all three
    // motion ids.
    EXPECT_EQ(1, SendInputDeviceCommand(m_Context.motion->GetAttitudeDeviceId(), kSensorCommandEnable, nullptr, 0));
    CMDeviceMotion sample;
    sample.gravity = {0, -1, 0};
    sample.attitude = {0.1, 0.2, 0.3, 0.9};
    CMPostDeviceMotion(sample);
    std::vector<Event> events = Drain();
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(kLinearAccelerationStateFormat, events[0].Format());
    EXPECT_EQ(kAttitudeStateFormat, events[1].Format());
    EXPECT_EQ(40, events[1].header.sizeInBytes);
    // Attitude has four floats, from byte 24 to 40, and the last of them is at 36.
    EXPECT_FLOAT_EQ(0.9f, events[1].At<float>(36));
    EXPECT_EQ(kGravityStateFormat, events[2].Format());
    EXPECT_EQ(gravity, events[2].header.deviceId);
    // Events made from one sample share one time.
    EXPECT_EQ(events[0].header.time, events[2].header.time);
    // TearDown shuts the context down and so destroys the sensors again; a repeated call has to be
    // harmless.
    DestroySensorDevices(m_Context);
    events = Drain();
    // 1 + 1 + 3 = 5: the motion device holds three ids.
    ASSERT_EQ(5u, events.size()) << "accelerometer, gyroscope and the three motion ids";
    for (const Event& event : events)
        EXPECT_EQ(kInputEventDeviceRemoved, event.header.type);
}

namespace
{
// Static, so the installed pointer stays valid from SetUp through TearDown; the base fixture
// empties its controller list.
GCControllerClass s_Class;

class NewInputGameControllerTest : public NewInputContextTest
{
protected:
    GCControllerClass* InstalledClass() override { return &s_Class; }

    // Both thumbstick buttons are optional members and are created here because a test presses one
    // of them.
    static std::shared_ptr<GCController> Extended(const char* vendor)
    {
        auto controller = std::make_shared<GCController>();
        controller->vendorName = vendor;
        controller->extendedGamepad.emplace();
        controller->extendedGamepad->leftThumbstickButton.emplace();
        controller->extendedGamepad->rightThumbstickButton.emplace();
        return controller;
    }
    // Fails the test and returns -1 when the controller has no entry.
    int32_t IdOf(const GCController* controller)
    {
        int32_t id = -1;
        EXPECT_NE(nullptr, FindGameControllerEntry(m_Context, controller, &id));
        return id;
    }
};
}

TEST_F(NewInputGameControllerTest, ConnectDisconnectAndReconnect)
{
    // The quotes in the name check JSON escaping. The capabilities are themselves JSON held in a
    // string, so their quotes are escaped too.
    std::shared_ptr<GCController> pad = Extended("Pad \"One\"");
    GCConnectController(pad);
    const int32_t id = IdOf(pad.get());
    EXPECT_GT(id, 0);
    EXPECT_EQ("{\"interface\":\"iOS\",\"type\":\"iOSGameController\",\"product\":\"Pad \\\"One\\\"\",\"manufacturer\":\"\",\"serial\":\"\","
              "\"version\":\"\",\"capabilities\":\"{\\\"controllerType\\\":1}\"}",
              Description(id));
    NotificationCenter::Default().Post(kGCControllerDidConnectNotification, pad.get());
    EXPECT_EQ(1u, m_Context.gameControllers.size());
    EXPECT_EQ(id, IdOf(pad.get())) << "a repeated connect registers nothing";
    core::string none;
    // A second registration would have taken the next id, so its absence shows that none happened.
    EXPECT_FALSE(GetInputDeviceDescription(id + 1, none));

    GCDisconnectController(pad.get());
    EXPECT_TRUE(m_Context.gameControllers.empty());
    std::vector<Event> events = Drain();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(kInputEventDeviceRemoved, events[0].header.type);
    EXPECT_EQ(id, events[0].header.deviceId);

    GCConnectController(pad);
    // The same controller object gets a new id on reconnecting; the removed one is not reused.
    EXPECT_EQ(id + 1, IdOf(pad.get()));

    // It has no vendor name and only the basic profile, which give the product "Unknown" and
    // controller type 0.
    auto plain = std::make_shared<GCController>();
    plain->gamepad.emplace();
    GCConnectController(plain);
    EXPECT_NE(std::string::npos, Description(IdOf(plain.get())).find("\"product\":\"Unknown\""));
    EXPECT_NE(std::string::npos, Description(IdOf(plain.get())).find("{\\\"controllerType\\\":0}"));
}

TEST_F(NewInputGameControllerTest, PauseAndElements)
{
    std::shared_ptr<GCController> pad = Extended("Pad");
    GCConnectController(pad);
    const int32_t id = IdOf(pad.get());
    Drain();

    // One pause press queues two events, the button down and then up again, so the state does not
    // stay pressed.
    pad->PressPause();
    std::vector<Event> events = Drain();
    ASSERT_EQ(2u, events.size());
    // 24 bytes of header and format, 4 of button bits, 16 button values from byte 28 to 92 and 4
    // axes make 24 + 4 + 64 + 16 = 108.
    EXPECT_EQ(108, events[0].header.sizeInBytes);
    EXPECT_EQ(id, events[0].header.deviceId);
    EXPECT_EQ(kGameControllerStateFormat, events[0].Format());
    EXPECT_EQ(1u << 14, events[0].At<uint32_t>(24));
    // The button with bit 14 has its value at 28 + 56 = 84.
    EXPECT_EQ(1.0f, events[0].At<float>(28 + 4 * 14));
    EXPECT_EQ(0u, events[1].At<uint32_t>(24));
    EXPECT_EQ(0.0f, events[1].At<float>(28 + 4 * 14));

    GCExtendedGamepad& profile = *pad->extendedGamepad;
    profile.rightThumbstick.xAxis.value = 0.5f;
    profile.rightThumbstick.yAxis.value = -0.25f;
    GCReportElementChanged(profile, profile.rightThumbstick);
    profile.buttonA.pressed = true;
    profile.buttonA.value = 1.0f;
    GCReportElementChanged(profile, profile.buttonA);
    profile.dpad.left.pressed = true;
    profile.dpad.left.value = 1.0f;
    // The change is reported for the whole pad, not for its left button, so the handler has to
    // read the directions itself.
    GCReportElementChanged(profile, profile.dpad);
    profile.rightThumbstickButton->pressed = true;
    GCReportElementChanged(profile, *profile.rightThumbstickButton);
    // Belongs to no part of the profile, so reporting it must queue nothing.
    GCControllerElement stranger;
    GCReportElementChanged(profile, stranger);
    events = Drain();
    ASSERT_EQ(4u, events.size()) << "an unknown element changes nothing";
    const Event& stick = events[0];
    EXPECT_EQ(0u, stick.At<uint32_t>(24));
    EXPECT_EQ(0.0f, stick.At<float>(92));
    EXPECT_EQ(0.0f, stick.At<float>(96));
    // The right stick fills axes 2 and 3 at bytes 100 and 104; the left stick's axes at 92 and 96
    // stay 0.
    EXPECT_EQ(0.5f, stick.At<float>(100));
    EXPECT_EQ(-0.25f, stick.At<float>(104));
    for (size_t offset = 24; offset < 92; ++offset)
        EXPECT_EQ(0, stick.bytes[offset]) << "only axes 2 and 3 changed";
    EXPECT_EQ(1u << 12, events[1].At<uint32_t>(24));
    EXPECT_EQ(1.0f, events[1].At<float>(28 + 4 * 12));
    // State builds up across events: the button at bit 12 is still held when the pad adds bit 2,
    // and the stick button then adds bit 5.
    EXPECT_EQ((1u << 12) | (1u << 2), events[2].At<uint32_t>(24));
    EXPECT_EQ((1u << 12) | (1u << 2) | (1u << 5), events[3].At<uint32_t>(24));
}
