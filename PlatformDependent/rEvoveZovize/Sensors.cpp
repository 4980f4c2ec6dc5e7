/*
 * Polls one Core Motion manager and the list of connected game controllers and pushes the readings
 * into the engine. Device readings are turned into the game view's orientation on the way;
 * controller readings go out as keys and axes of joystick index + 1 and are also merged into
 * joystick 0. Everything but the axis sink lives in one SensorState without locks, so all calls
 * belong on one thread. StartMotionSensors must run before the Read functions have data, while
 * controller support sets itself up on first use.
 */
#include "PlatformDependent/rEvoveZovize/Sensors.h"
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include "Platform/UIKit/GameController.h"
#include "Platform/UIKit/Log.h"
#include "Platform/UIKit/Motion.h"
#include "Platform/UIKit/RunLoop.h"
#include "PlatformDependent/rEvoveZovize/DeviceInformation.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/ViewHandling.h"

namespace
{
constexpr int kButtonCount = 17; // BTN_COUNT
// Only the first four controllers have a pause flag; later ones report button 0 as released.
constexpr int kPauseFlags = 4;
// The highest axis written is 15 + 12 = 27, the last attitude component. ReportAxis indexes the
// merged axes directly, so a new axis above 27 must raise this count.
constexpr int kAxisCount = 28;

// A button of joystick 0: its key code is looked up once, and pressed gathers the presses of all
// controllers during one update.
struct AggregatedButton
{
    int32_t key = 0;
    bool pressed = false;
};

struct SensorState
{
    // Null means the sensors are stopped, and the readers test for that.
    std::unique_ptr<CMMotionManager> manager;
    // Read only when the sensors start, so it must be set before StartMotionSensors to have an
    // effect.
    bool gyroAllowed = true;
    double gyroUpdateInterval = 0;
    // Null when the framework class could not be loaded; the controller list is then treated as
    // absent.
    GCControllerClass* controllerClass = nullptr;
    bool controllerSupportInitialized = false;
    // Flipped by the pause handler, and reported and cleared by the next update.
    bool pausePressed[kPauseFlags] = {};
    AggregatedButton aggregated[kButtonCount];
    // Joystick 0's axes this frame: per axis the value of the largest magnitude of any controller.
    float aggregatedAxes[kAxisCount] = {};
    // The attitude estimated at an earlier poll. It starts as the identity and later takes only
    // results of FromToRotation, so dividing by its squared length is defined.
    SensorQuaternion lastAttitude;
    double lastEstimateTime = 0;
    // The key codes of "joystick J button B", looked up once per joystick number.
    std::vector<std::array<int32_t, kButtonCount>> joystickKeys;
    // The state last reported per key code (-1: none yet).
    std::array<int8_t, 1024> reported;
    // -1 differs from both pressed and released, so the first report of each key goes through.
    // Starting at 0 would swallow an initial release.
    SensorState() { reported.fill(-1); }
};

// Not part of SensorState, so ResetSensors leaves an installed sink in place.
JoystickAxisSink s_AxisSink = &EngineSetJoystickAxis;

SensorState& State()
{
    static SensorState state;
    return state;
}

SensorVector FromCM(const CMVector& v)
{
    return SensorVector{v.x, v.y, v.z};
}

SensorQuaternion FromCM(const CMQuaternion& q)
{
    return SensorQuaternion{q.x, q.y, q.z, q.w};
}

// The Hamilton product a * b, which applies b first and then a. The order of the arguments matters
// to every caller.
SensorQuaternion Multiply(const SensorQuaternion& a, const SensorQuaternion& b)
{
    return SensorQuaternion{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

void Forward(void (*entry)(float, float, float), const SensorVector& v, int32_t orientation)
{
    const SensorVector r = RotateToOrientation(v, orientation);
    entry(float(r.x), float(r.y), float(r.z));
}

// Adds rows until the joystick has one, so a row's index equals its joystick number: a first call
// for joystick 2 builds rows 0, 1 and 2 with 3 * 17 = 51 lookups. The joystick must not be
// negative.
int32_t JoystickKey(int32_t joystick, int32_t button)
{
    std::vector<std::array<int32_t, kButtonCount>>& keys = State().joystickKeys;
    while (keys.size() <= size_t(joystick))
    {
        std::array<int32_t, kButtonCount> codes{};
        const int32_t number = int32_t(keys.size());
        for (int32_t b = 0; b < kButtonCount; ++b)
        {
            char name[48];
            std::snprintf(name, sizeof(name), "joystick %d button %d", number, b);
            codes[size_t(b)] = EngineKeyCodeForName(name);
        }
        keys.push_back(codes);
    }
    return keys[size_t(joystick)][size_t(button)];
}

// A joystick key's state; an unchanged state is not reported again (every report queues a key
// event for the GUI).
void ReportKey(int32_t key, bool pressed)
{
    std::array<int8_t, 1024>& reported = State().reported;
    // Codes outside 1 to 1023 have no slot in the table and are passed on at every call, changed
    // or not.
    if (key > 0 && size_t(key) < reported.size())
    {
        if (reported[size_t(key)] == int8_t(pressed))
            return;
        reported[size_t(key)] = int8_t(pressed);
    }
    EngineSetKeyState(key, pressed);
}

void ReportAggregatedJoystickButton(int32_t joystick, int32_t button, bool pressed)
{
    // Checked before either table is indexed; the return drops the button if the assertion call
    // comes back.
    if (button >= kButtonCount)
    {
        NSAssertionFailure("buttonNum < BTN_COUNT");
        return;
    }
    ReportKey(JoystickKey(joystick, button), pressed);
    // Combined with OR, so that a later controller's released button cannot cancel an earlier
    // one's press.
    State().aggregated[button].pressed |= pressed;
}

// A controller's axis, also joystick 0's when it is the strongest so far this frame.
void ReportAxis(int32_t joystick, int32_t axis, float value)
{
    s_AxisSink(joystick, axis, value);
    float& any = State().aggregatedAxes[axis];
    // Compares magnitudes but stores the signed value: after 0.5, a -0.8 replaces it and a -0.5
    // does not, so the first controller wins a tie.
    if (std::fabs(value) > std::fabs(any))
        any = value;
}

// An element goes out twice under one number, as a key and as an analogue axis: the left trigger
// is both button 10 and axis 10. The position counts from 0, the joystick from 1.
void ReportJoystickElement(int32_t position, int32_t button, const GCControllerElement& element)
{
    ReportAggregatedJoystickButton(position + 1, button, element.pressed);
    ReportAxis(position + 1, button, element.value);
}

// The handler is given only the controller, so its position is found by address. The flag is
// flipped, not set: two calls between updates cancel out.
void ToggleControllerPause(GCController& controller)
{
    SensorState& state = State();
    // The handler stays on the controller after ResetSensors and can be called before support is
    // set up again.
    if (state.controllerClass == nullptr)
        return;
    const auto& controllers = state.controllerClass->controllers;
    for (size_t p = 0; p < controllers.size(); ++p)
        if (controllers[p].get() == &controller && p < kPauseFlags)
            state.pausePressed[p] = !state.pausePressed[p];
}

void InitGameControllerSupport()
{
    SensorState& state = State();
    if (state.controllerSupportInitialized)
        return;
    // Set before the load, so a failed load is not tried again every frame.
    state.controllerSupportInitialized = true;
    state.controllerClass = GCLoadControllerClass("/System/Library/Frameworks/GameController.framework", "GCController");
    // Done even without a controller class, because every update reports joystick 0's keys. The
    // name carries no joystick number, which sets these keys apart from those of JoystickKey.
    for (int32_t n = 0; n < kButtonCount; ++n)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "joystick button %d", n);
        state.aggregated[n] = AggregatedButton{EngineKeyCodeForName(name), false};
    }
}

// The part both profiles have in common. The numbers are the button numbers games see, so changing
// one remaps that button for them.
void ReportPad(int32_t p, const GCGamepad& pad)
{
    ReportJoystickElement(p, 4, pad.dpad.up);
    ReportJoystickElement(p, 5, pad.dpad.right);
    ReportJoystickElement(p, 6, pad.dpad.down);
    ReportJoystickElement(p, 7, pad.dpad.left);
    ReportJoystickElement(p, 14, pad.buttonA);
    ReportJoystickElement(p, 13, pad.buttonB);
    ReportJoystickElement(p, 12, pad.buttonY);
    ReportJoystickElement(p, 15, pad.buttonX);
    ReportJoystickElement(p, 8, pad.leftShoulder);
    ReportJoystickElement(p, 9, pad.rightShoulder);
}

// Sends a controller's motion as axes 15 to 27. When newer systems say the controller has no
// attitude or rotation rate, both are estimated from gravity.
void ReportMotion(int32_t joystick, const GCMotion& motion)
{
    SensorState& state = State();
    SensorVector rate = FromCM(motion.rotationRate);
    SensorQuaternion attitude = FromCM(motion.attitude);
    if (DeviceInformation::GetSystemVersionNumber() >= 110000 && !motion.hasAttitudeAndRotationRate)
    {
        // The rotation that takes measured gravity to straight down. Gravity does not change when
        // the controller turns about the vertical, so the estimate cannot show such a turn.
        const SensorQuaternion q = FromToRotation(FromCM(motion.gravity), SensorVector{0, 0, -1});
        const SensorQuaternion& p = state.lastAttitude;
        const double lengthSquared = p.x * p.x + p.y * p.y + p.z * p.z + p.w * p.w;
        // The conjugate over the squared length is the inverse, also for a quaternion that is not
        // exactly of unit length.
        const SensorQuaternion inverse{-p.x / lengthSquared, -p.y / lengthSquared, -p.z / lengthSquared, p.w / lengthSquared};
        // The turn between the stored attitude and the new one, which the rate is worked out from.
        const SensorQuaternion d = Multiply(inverse, q);
        const double now = RunLoop::Now();
        const double elapsed = state.lastEstimateTime - now;
        // Two polls at one time give no rate: the estimate waits for the next poll.
        if (elapsed != 0)
        {
            const double scale = 1.0 / elapsed;
            // The turn is split into angles about y, x and z, and each is multiplied by the
            // reciprocal of the time.
            rate = SensorVector{std::atan2(2 * (d.w * d.y + d.x * d.z), 1 - 2 * (d.x * d.x + d.y * d.y)) * scale,
                                std::asin(2 * (d.w * d.x - d.y * d.z)) * scale,
                                std::atan2(2 * (d.x * d.y + d.w * d.z), 1 - 2 * (d.x * d.x + d.z * d.z)) * scale};
            // Attitude and time move together, and only when a rate was computed, so the next
            // difference and its time span share one starting point.
            state.lastAttitude = q;
            state.lastEstimateTime = now;
        }
        else
            rate = SensorVector{};
        attitude = q;
    }
    const SensorVector gravity = FromCM(motion.gravity);
    const SensorVector user = FromCM(motion.userAcceleration);
    // The position in this array fixes the axis: gravity 15 to 17, user acceleration 18 to 20,
    // rate 21 to 23, attitude 24 to 27. Unlike the device's readings, these are not turned to the
    // content orientation.
    const float values[13] = {float(gravity.x),
                              float(gravity.y),
                              float(gravity.z),
                              float(user.x),
                              float(user.y),
                              float(user.z),
                              float(rate.x),
                              float(rate.y),
                              float(rate.z),
                              float(attitude.x),
                              float(attitude.y),
                              float(attitude.z),
                              float(attitude.w)};
    for (int32_t i = 0; i < 13; ++i)
        ReportAxis(joystick, 15 + i, values[i]);
}
}

int32_t ShellContentOrientation()
{
    const VuzadView* view = VuzadViewHandling::Get().GetVuzadView();
    // Without a view the answer is portrait, which leaves readings unturned.
    return view != nullptr ? view->GetContentOrientation() : 1;
}

// The screen turns about its own normal, so z stays. With (0, -1, 0), orientation 3 gives (1, 0,
// 0) and orientation 4 gives (-1, 0, 0).
SensorVector RotateToOrientation(const SensorVector& v, int32_t orientation)
{
    switch (orientation)
    {
        case 2: return SensorVector{-v.x, -v.y, v.z};
        case 3: return SensorVector{-v.y, v.x, v.z};
        case 4: return SensorVector{v.y, -v.x, v.z};
        default: return v;
    }
}

SensorQuaternion RotateAttitudeToOrientation(const SensorQuaternion& q, int32_t orientation)
{
    switch (orientation)
    {
        case 2: return Multiply(q, SensorQuaternion{0, 0, 1, 0});
        // A quarter turn about z, as 0.70710677 is the sine and cosine of 45 degrees. Negating all
        // four components would give the same rotation; orientation 4 is the quarter turn the
        // other way.
        case 3: return Multiply(q, SensorQuaternion{0, 0, 0.70710677, -0.70710677});
        case 4: return Multiply(q, SensorQuaternion{0, 0, -0.70710677, -0.70710677});
        default: return q;
    }
}

SensorQuaternion FromToRotation(const SensorVector& a, const SensorVector& b)
{
    const double lengthA = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    const double lengthB = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    // Vectors this short have no usable direction, and normalising them would divide by zero or
    // nearly so.
    if (lengthA < 1.1920929e-7 || lengthB < 1.1920929e-7)
        return SensorQuaternion{};
    const SensorVector na{a.x / lengthA, a.y / lengthA, a.z / lengthA};
    const SensorVector nb{b.x / lengthB, b.y / lengthB, b.z / lengthB};
    const double d = na.x * nb.x + na.y * nb.y + na.z * nb.z;
    if (d >= 0.999999)
        return SensorQuaternion{};
    // Close to opposite, s below approaches 0 and so does the cross product, so this case has to
    // leave before the division.
    if (d < -0.999999)
        return SensorQuaternion{0, 0, 1, 0};
    // With t the angle between the vectors, s is 2 * cos(t / 2), so w = s / 2 and the cross
    // product over s form the half-angle quaternion. From (1, 0, 0) to (0, 1, 0): d = 0, s =
    // 1.414, z = 1 / 1.414 = 0.707 and w = 0.707, a quarter turn about z.
    const double s = std::sqrt((d + 1) * 2);
    SensorQuaternion r{(na.y * nb.z - na.z * nb.y) / s, (na.z * nb.x - na.x * nb.z) / s, (na.x * nb.y - na.y * nb.x) / s, s / 2};
    const double length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    return SensorQuaternion{r.x / length, r.y / length, r.z / length, r.w / length};
}

// May be called again while running: the gyroscope and device motion are then started anew, but
// the accelerometer starts only in the call that creates the manager. Another frequency needs
// StopMotionSensors first.
void StartMotionSensors(int32_t accelerometerFrequency)
{
    SensorState& state = State();
    const bool created = state.manager == nullptr;
    if (created)
        state.manager = std::make_unique<CMMotionManager>();
    CMMotionManager& manager = *state.manager;
    if (state.gyroAllowed)
    {
        if (manager.IsGyroAvailable())
        {
            manager.SetGyroUpdateInterval(state.gyroUpdateInterval);
            manager.StartGyroUpdates();
        }
        if (manager.IsDeviceMotionAvailable())
        {
            manager.SetDeviceMotionUpdateInterval(state.gyroUpdateInterval);
            manager.StartDeviceMotionUpdates();
        }
    }
    // The test for at least 1 also keeps the division below from a zero frequency; 60 gives an
    // interval of about 0.0167 seconds.
    if (created && manager.IsAccelerometerAvailable() && accelerometerFrequency >= 1)
    {
        manager.SetAccelerometerUpdateInterval(1.0f / float(accelerometerFrequency));
        manager.StartAccelerometerUpdates();
    }
}

void StopMotionSensors()
{
    SensorState& state = State();
    if (state.manager == nullptr)
        return;
    // Updates end before the manager is destroyed. Afterwards the readers find null, and a second
    // stop does nothing.
    state.manager->StopGyroUpdates();
    state.manager->StopDeviceMotionUpdates();
    state.manager->StopAccelerometerUpdates();
    state.manager.reset();
}

void ReadAccelerometer()
{
    const CMMotionManager* manager = State().manager.get();
    const CMAccelerometerData* data = manager != nullptr ? manager->GetAccelerometerData() : nullptr;
    // Without a sample nothing is sent, whereas ReadGyroscope sends zeros in that case.
    if (data == nullptr)
        return;
    const SensorVector r = RotateToOrientation(FromCM(data->acceleration), ShellContentOrientation());
    EngineSetAcceleration(float(r.x), float(r.y), float(r.z), data->timestamp);
}

void ReadGyroscope()
{
    const CMMotionManager* manager = State().manager.get();
    const CMGyroData* gyro = manager != nullptr ? manager->GetGyroData() : nullptr;
    const CMDeviceMotion* motion = manager != nullptr ? manager->GetDeviceMotion() : nullptr;
    // Read once, so that all the values of this poll are turned the same way.
    const int32_t orientation = ShellContentOrientation();
    Forward(&EngineSetGyroRotationRateUnbiased, gyro != nullptr ? FromCM(gyro->rotationRate) : SensorVector{}, orientation);
    Forward(&EngineSetGyroRotationRate, motion != nullptr ? FromCM(motion->rotationRate) : SensorVector{}, orientation);
    Forward(&EngineSetGyroUserAcceleration, motion != nullptr ? FromCM(motion->userAcceleration) : SensorVector{}, orientation);
    Forward(&EngineSetGyroGravity, motion != nullptr ? FromCM(motion->gravity) : SensorVector{}, orientation);
    // Without device motion the identity is still turned, so upside down the engine gets (0, 0, 1,
    // 0).
    const SensorQuaternion q = RotateAttitudeToOrientation(motion != nullptr ? FromCM(motion->attitude) : SensorQuaternion{}, orientation);
    EngineSetGyroAttitude(float(q.x), float(q.y), float(q.z), float(q.w));
}

bool IsGyroAvailable()
{
    const CMMotionManager* manager = State().manager.get();
    // The hardware is asked through the manager, so the answer is false before the sensors start
    // and after they stop.
    return manager != nullptr && manager->IsGyroAvailable();
}

void SetGyroEnabled(bool enabled)
{
    // Updates already running go on; the flag counts at the next StartMotionSensors.
    State().gyroAllowed = enabled;
}

int32_t MaxQueuedAccelerationEvents()
{
    return 120;
}

double GetAccelerometerUpdateInterval()
{
    const CMMotionManager* manager = State().manager.get();
    return manager != nullptr && manager->IsAccelerometerActive() ? manager->GetAccelerometerUpdateInterval() : 0.0;
}

void UpdateGameControllers()
{
    InitGameControllerSupport();
    SensorState& state = State();
    // The merged state is rebuilt from nothing in each update, so a disconnected controller's
    // presses and axes drop out of joystick 0.
    for (AggregatedButton& button : state.aggregated)
        button.pressed = false;
    for (float& axis : state.aggregatedAxes)
        axis = 0;
    if (state.controllerClass != nullptr)
    {
        const auto& controllers = state.controllerClass->controllers;
        for (size_t index = 0; index < controllers.size(); ++index)
        {
            GCController& controller = *controllers[index];
            const int32_t p = int32_t(index);
            const int32_t joystick = p + 1;
            // Checked every frame, so a newly connected controller gets the handler at its first
            // update, and a handler already there is kept.
            if (!controller.controllerPausedHandler)
                controller.controllerPausedHandler = &ToggleControllerPause;
            if (controller.extendedGamepad)
            {
                const GCExtendedGamepad& pad = *controller.extendedGamepad;
                ReportAxis(joystick, 0, pad.leftThumbstick.xAxis.value);
                // The y axis is negated: a stick value of 1 goes out as -1.
                ReportAxis(joystick, 1, -pad.leftThumbstick.yAxis.value);
                ReportAxis(joystick, 2, pad.rightThumbstick.xAxis.value);
                ReportAxis(joystick, 3, -pad.rightThumbstick.yAxis.value);
                ReportPad(p, pad);
                ReportJoystickElement(p, 10, pad.leftTrigger);
                ReportJoystickElement(p, 11, pad.rightTrigger);
            }
            else if (controller.gamepad)
            {
                const GCGamepad& pad = *controller.gamepad;
                // This profile reports no thumbsticks, so the directional pad drives axes 0 and 1.
                ReportAxis(joystick, 0, pad.dpad.xAxis.value);
                ReportAxis(joystick, 1, -pad.dpad.yAxis.value);
                ReportPad(p, pad);
            }
            if (controller.motion)
                ReportMotion(joystick, *controller.motion);
            const bool paused = p < kPauseFlags && state.pausePressed[p];
            // Reported before the flag is cleared, so a pause shows as button 0 held for one
            // update and released in the next.
            ReportAggregatedJoystickButton(joystick, 0, paused);
            if (p < kPauseFlags)
                state.pausePressed[p] = false;
        }
    }
    // Sent after all controllers have been merged; sending inside the loop could report a release
    // and a press of one key in the same frame.
    for (const AggregatedButton& button : state.aggregated)
        ReportKey(button.key, button.pressed);
    // Unlike keys, axes are sent at every update, so joystick 0 returns to 0 when the last
    // controller goes.
    if (state.controllerClass != nullptr)
        for (int32_t axis = 0; axis < kAxisCount; ++axis)
            s_AxisSink(0, axis, state.aggregatedAxes[axis]);
}

std::vector<std::string> GetJoystickNames()
{
    // The names may be asked for before the first update has loaded the controller class.
    InitGameControllerSupport();
    std::vector<std::string> names;
    const GCControllerClass* controllerClass = State().controllerClass;
    if (controllerClass == nullptr)
        return names;
    for (size_t i = 0; i < controllerClass->controllers.size(); ++i)
    {
        const GCController* controller = controllerClass->controllers[i].get();
        if (controller == nullptr)
        {
            // An empty slot still gets a name, which keeps the list in step with the joystick
            // numbers.
            names.push_back("unknown");
            continue;
        }
        // A vendor name containing "Forwarded" decides first, whether or not the controller is
        // attached.
        const char* connection = controller->vendorName.find("Forwarded") != std::string::npos ? "unknown"
                                 : controller->attachedToDevice                                ? "wired"
                                                                                               : "wireless";
        const char* profile = controller->extendedGamepad ? "extended" : "basic";
        char text[256];
        // i + 1 is the joystick number used for the keys, so the second controller reads "joystick
        // 2". A long vendor name is cut to fit the buffer.
        std::snprintf(text, sizeof(text), "[%s,%s] joystick %d by %s", profile, connection, int(i + 1), controller->vendorName.c_str());
        names.push_back(text);
    }
    return names;
}

bool IsSensorCapabilityAvailable()
{
    return false;
}

void SetJoystickAxisSink(JoystickAxisSink sink)
{
    // Null becomes the engine's function, so the sink can be called without a test.
    s_AxisSink = sink != nullptr ? sink : &EngineSetJoystickAxis;
}

void ResetSensors()
{
    State() = SensorState();
}
