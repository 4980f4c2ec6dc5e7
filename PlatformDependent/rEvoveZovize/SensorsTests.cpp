/*
 * Checks the motion sensor and game controller input against simulated hardware: how readings turn
 * with the content orientation, the start, read and stop cycle of the sensors, and the axes, keys
 * and names that controllers give. A test sets the simulated state, polls or reads once, then
 * looks at the axis values caught by the sink, the keys gathered from the GUI event queue, or the
 * getters. Hardware, controller class, sink and event queue are shared by the whole process, so
 * the fixture puts them back around each test.
 */
#include "PlatformDependent/rEvoveZovize/Sensors.h"

#include <cmath>
#include <map>
#include <gtest/gtest.h>
#include "Platform/Host/Host.h"
#include "Platform/UIKit/GameController.h"
#include "Platform/UIKit/Motion.h"
#include "Platform/UIKit/RunLoop.h"
#include "PlatformDependent/rEvoveZovize/InputEntryPoints.h"
#include "PlatformDependent/rEvoveZovize/iPhoneInputImpl.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"

namespace
{
// The sink lambda captures nothing, so the map it writes to lives at namespace scope. The key is
// {joystick, axis} and the last reported value wins.
std::map<std::pair<int32_t, int32_t>, float> s_Axes;

// Joystick axes and keys as the engine hears them: axes through the sink, keys as their GUI key
// events.
class SensorsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetSensors();
        CMResetMotionHardware();
        ResetInput();
        InputManager::InitializeClass();
        s_Axes.clear();
        SetJoystickAxisSink([](int32_t joystick, int32_t axis, float value) { s_Axes[{joystick, axis}] = value; });
        // The queue starts empty because one test counts the events that a single update adds.
        GetGUIEventManager().Clear();
    }
    void TearDown() override
    {
        // The tests install a local GCControllerClass by address. It does not outlive the test
        // body, so the pointer is taken out first.
        GCInstallControllerClass(nullptr);
        SetJoystickAxisSink(nullptr);
        ResetSensors();
        CMResetMotionHardware();
        InputManager::CleanupClass();
        GetGUIEventManager().Clear();
    }
    // One controller poll; the key events it queued update the held keys.
    void Poll()
    {
        UpdateGameControllers();
        InputEvent event;
        // Drains the whole queue in order, so the last event for a key decides its state; any type
        // but kKeyDown counts as released.
        while (GetGUIEventManager().PopEvent(event))
            m_Held[event.keyCode] = event.type == InputEvent::kKeyDown;
    }
    // A key that never had an event is inserted as false, so "not held" also covers "never
    // reported".
    bool Held(const char* key) { return m_Held[uint16_t(StringToKey(core::string(key)))]; }
    // Reads 0 for an axis that was never reported, for the same reason: operator[] inserts the
    // default value.
    static float Axis(int32_t joystick, int32_t axis) { return s_Axes[{joystick, axis}]; }

    std::map<uint16_t, bool> m_Held;
};

bool Near(const SensorVector& a, const SensorVector& b)
{
    // Absolute tolerance for each component, which suits readings of about 1.
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9 && std::fabs(a.z - b.z) < 1e-9;
}
}

TEST(SensorRotation, ReadingsTurnIntoTheContentOrientation)
{
    // Three different magnitudes, so a swapped axis shows as clearly as a wrong sign. Orientation
    // 3 maps (x, y) to (-y, x), giving (-0.2, 0.1); orientation 4 maps it to (y, -x). z stays as
    // it is, and 0 behaves like 1.
    const SensorVector sample{0.1, 0.2, -0.9};
    const struct
    {
        int32_t orientation;
        SensorVector expected;
    } cases[] = {
        {1, {0.1, 0.2, -0.9}},
        {2, {-0.1, -0.2, -0.9}},
        {3, {-0.2, 0.1, -0.9}},
        {4, {0.2, -0.1, -0.9}},
        {0, {0.1, 0.2, -0.9}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Near(c.expected, RotateToOrientation(sample, c.orientation))) << c.orientation;

    // The identity attitude becomes the orientation's turn itself.
    const SensorQuaternion identity;
    const SensorQuaternion portrait = RotateAttitudeToOrientation(identity, 1);
    EXPECT_EQ(1.0, portrait.w);
    const SensorQuaternion left = RotateAttitudeToOrientation(identity, 3);
    // The literal is sqrt(0.5) cut to float precision, and EXPECT_DOUBLE_EQ allows only 4 ULPs, so
    // a full double sqrt(0.5) would fail here. The signs count too: negating all four components
    // gives the same rotation but not the same test result.
    EXPECT_DOUBLE_EQ(0.70710677, left.z);
    EXPECT_DOUBLE_EQ(-0.70710677, left.w);
    const SensorQuaternion down = RotateAttitudeToOrientation(identity, 2);
    EXPECT_EQ(1.0, down.z);
    EXPECT_EQ(0.0, down.w);
}

TEST(SensorRotation, FromToRotationEdgeCases)
{
    // A zero vector has no direction to turn from; the result is the identity.
    const SensorQuaternion none = FromToRotation({0, 0, 0}, {0, 0, -1});
    EXPECT_EQ(1.0, none.w);
    // Length plays no part: (0, 0, -2) and (0, 0, -1) point the same way, so there is no turn.
    const SensorQuaternion same = FromToRotation({0, 0, -2}, {0, 0, -1});
    EXPECT_EQ(1.0, same.w);
    const SensorQuaternion opposite = FromToRotation({0, 0, 1}, {0, 0, -1});
    EXPECT_EQ(1.0, opposite.z);
    // 90 degrees about z: the half angle is 45 degrees, so z = sin 45 and w = cos 45, both
    // sqrt(0.5).
    const SensorQuaternion quarter = FromToRotation({1, 0, 0}, {0, 1, 0});
    EXPECT_NEAR(std::sqrt(0.5), quarter.z, 1e-12);
    EXPECT_NEAR(std::sqrt(0.5), quarter.w, 1e-12);
}

TEST_F(SensorsTest, TheAccelerometerRunsAtThePlayerSettingsFrequencyAndForwardsItsSample)
{
    StartMotionSensors(0);
    EXPECT_EQ(0.0, GetAccelerometerUpdateInterval()) << "frequency 0 leaves it off";
    StopMotionSensors();

    StartMotionSensors(60);
    // The interval is computed in float and then widened, which is not the same number as 1.0 /
    // 60.0 in double.
    EXPECT_DOUBLE_EQ(double(1.0f / 60.0f), GetAccelerometerUpdateInterval());
    // A second start without a stop leaves the accelerometer as it is.
    StartMotionSensors(10);
    // A restart at 10 would have changed the interval to about 0.1.
    EXPECT_DOUBLE_EQ(double(1.0f / 60.0f), GetAccelerometerUpdateInterval());

    ReadAccelerometer();
    EXPECT_EQ(0.0f, GetAcceleration().z) << "no sample yet";
    CMHostMotionHardware().acceleration = CMAccelerometerData{{0.1, 0.2, -0.9}, 1.5};
    ReadAccelerometer();
    const Vector3f acceleration = GetAcceleration();
    EXPECT_FLOAT_EQ(0.1f, acceleration.x) << "portrait without a view";
    EXPECT_FLOAT_EQ(-0.9f, acceleration.z);
    StopMotionSensors();
}

TEST_F(SensorsTest, WithoutDeviceMotionTheGyroscopeStateIsZeroAndTheIdentity)
{
    CMHostMotionHardware().gyro = true;
    CMHostMotionHardware().gyroSample = CMGyroData{{1, 2, 3}, 0};
    SetGyroEnabled(false);
    StartMotionSensors(0);
    // Availability follows the hardware, not the enabled flag, which is still false here.
    EXPECT_TRUE(IsGyroAvailable());
    ReadGyroscope();
    EXPECT_EQ(0.0f, GetGyroState().deviceMotionRotationRate.x) << "gyroscope updates were not allowed";
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), GetGyroState().attitude);
    StopMotionSensors();
    // Changed between a stop and the next start, so the new start sees the flag.
    SetGyroEnabled(true);
    StartMotionSensors(0);
    ReadGyroscope();
    EXPECT_EQ(1.0f, GetGyroState().deviceMotionRotationRate.x);
    EXPECT_EQ(3.0f, GetGyroState().deviceMotionRotationRate.z);
    StopMotionSensors();
}

namespace
{
std::shared_ptr<GCController> ExtendedController(const char* vendor)
{
    auto controller = std::make_shared<GCController>();
    controller->vendorName = vendor;
    controller->extendedGamepad = GCExtendedGamepad();
    return controller;
}
}

TEST_F(SensorsTest, ControllersReportAxesAndButtonsPerJoystickAndCombinedOnJoystickZero)
{
    GCControllerClass controllers;
    controllers.controllers = {ExtendedController("One"), ExtendedController("Two")};
    GCInstallControllerClass(&controllers);
    // Stick up (+1) is expected as -1 on axis 1: the vertical axis is reported with its sign
    // turned.
    controllers.controllers[0]->extendedGamepad->leftThumbstick.yAxis.value = 1.0f;
    controllers.controllers[1]->extendedGamepad->buttonA = GCControllerElement{1.0f, true};
    Poll();
    EXPECT_EQ(-1.0f, Axis(1, 1));
    EXPECT_EQ(-1.0f, Axis(0, 1));
    // Button A arrives twice, as the value of axis 14 and as the key of button 14. Joystick
    // numbers are the controller's index plus one.
    EXPECT_EQ(1.0f, Axis(2, 14));
    EXPECT_TRUE(Held("joystick 2 button 14"));
    EXPECT_TRUE(Held("joystick button 14"));
    EXPECT_FALSE(Held("joystick 1 button 14"));

    controllers.controllers[1]->extendedGamepad->buttonA = GCControllerElement{};
    Poll();
    EXPECT_FALSE(Held("joystick 2 button 14"));
    EXPECT_FALSE(Held("joystick button 14"));

    // A pause press is button 0 for one frame.
    controllers.controllers[0]->PressPause();
    Poll();
    EXPECT_TRUE(Held("joystick 1 button 0"));
    EXPECT_TRUE(Held("joystick button 0"));
    // No new press came in between, so this poll releases the key.
    Poll();
    EXPECT_FALSE(Held("joystick button 0"));

    const std::vector<std::string> names = GetJoystickNames();
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ("[extended,wireless] joystick 1 by One", names[0]);
}

TEST_F(SensorsTest, AFifthControllersPauseIsIgnoredAndAForwardedOneHasNoKnownConnection)
{
    GCControllerClass controllers;
    for (const char* vendor : {"A", "B", "C", "D", "Forwarded E"})
        controllers.controllers.push_back(ExtendedController(vendor));
    // Without the extended gamepad the name says "basic".
    controllers.controllers[4]->extendedGamepad.reset();
    GCInstallControllerClass(&controllers);
    Poll();
    controllers.controllers[4]->PressPause();
    Poll();
    // Neither the controller's own key nor the combined one on joystick 0 may go down.
    EXPECT_FALSE(Held("joystick 5 button 0"));
    EXPECT_FALSE(Held("joystick button 0"));
    EXPECT_EQ("[basic,unknown] joystick 5 by Forwarded E", GetJoystickNames()[4]);
}

// The engine's joystick list holds the shell's names in its controller order, and nothing else:
// what the vector held before is gone, and without controllers it is empty.
TEST_F(SensorsTest, TheEngineReadsTheJoystickNamesInControllerOrder)
{
    GCControllerClass controllers;
    controllers.controllers = {ExtendedController("One"), ExtendedController("Two")};
    controllers.controllers[1]->extendedGamepad.reset();
    controllers.controllers[1]->attachedToDevice = true;
    GCInstallControllerClass(&controllers);
    dynamic_array<core::string> names(kMemTempAlloc);
    names.push_back(core::string("stale"));
    // No poll has run yet: the names come from the installed class alone.
    GetJoystickNames(names);
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ("[extended,wireless] joystick 1 by One", names[0]);
    EXPECT_EQ("[basic,wired] joystick 2 by Two", names[1]);
    GCInstallControllerClass(nullptr);
    ResetSensors();
    GetJoystickNames(names);
    EXPECT_TRUE(names.empty());
}

TEST_F(SensorsTest, AnEstimateFromGravityNeverDividesByAZeroInterval)
{
    // The virtual clock lets two polls share one time, which makes the interval between them 0.
    // The clock kind is process-wide, so the end of the test sets it back.
    HostSetClockKind(HostClockKind::kVirtual);
    GCControllerClass controllers;
    auto controller = std::make_shared<GCController>();
    controller->motion = GCMotion{false, {0, -1, 0}, {}, {}, {}};
    controllers.controllers = {controller};
    GCInstallControllerClass(&controllers);
    Poll();
    UpdateGameControllers(); // the same clock time
    // Dividing by a zero interval in floating point gives infinity or NaN, and isfinite rejects
    // both.
    for (int32_t axis = 21; axis <= 27; ++axis)
        EXPECT_TRUE(std::isfinite(Axis(1, axis))) << axis;
    // The attitude is the turn from gravity to straight down.
    const float w = Axis(1, 27);
    // Gravity (0, -1, 0) to (0, 0, -1) is a quarter turn, so w = cos 45 = 0.7071.
    EXPECT_NEAR(std::sqrt(0.5), w, 1e-6);
    HostSetClockKind(HostClockKind::kReal);
}

TEST_F(SensorsTest, WithoutTheFrameworkNothingIsPolledAndTheButtonsStayReleased)
{
    // Called directly, since Poll would drain the events counted below.
    UpdateGameControllers();
    EXPECT_TRUE(GetJoystickNames().empty());
    EXPECT_EQ(17u, GetGUIEventManager().GetCount()) << "the combined buttons, released";
    // Unchanged buttons are not reported again: no key event per frame.
    GetGUIEventManager().Clear();
    UpdateGameControllers();
    EXPECT_EQ(0u, GetGUIEventManager().GetCount());
    EXPECT_EQ(120, MaxQueuedAccelerationEvents());
    EXPECT_FALSE(IsSensorCapabilityAvailable());
}
