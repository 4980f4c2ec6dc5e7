#pragma once
// The shell's motion sensors and game controllers: one motion manager, started when graphics
// start and polled once per frame; every reading is turned into the game view's orientation
// before the engine gets it. Connected controllers report their buttons, sticks, triggers and
// motion as joystick keys and axes, numbered per controller (joystick 1 for the first), and all
// their buttons together as the buttons of joystick 0. Main thread.
#include <cstdint>
#include <string>
#include <vector>

struct SensorVector
{
    double x = 0, y = 0, z = 0;
};

struct SensorQuaternion
{
    double x = 0, y = 0, z = 0, w = 1;
};

// A vector of the device in the content orientation (1 portrait, 2 upside down, 3 landscape
// left, 4 landscape right; others leave it unchanged).
SensorVector RotateToOrientation(const SensorVector& v, int32_t orientation);
// The attitude in the content orientation: q times the orientation's quarter or half turn.
SensorQuaternion RotateAttitudeToOrientation(const SensorQuaternion& q, int32_t orientation);
// The shortest rotation from a to b, the identity for vectors shorter than the float epsilon.
SensorQuaternion FromToRotation(const SensorVector& a, const SensorVector& b);

// Starts the sensors; the accelerometer runs at the player settings' frequency (0: off).
void StartMotionSensors(int32_t accelerometerFrequency);
void StopMotionSensors();
// Once per frame, the gyroscope first.
void ReadGyroscope();
void ReadAccelerometer();
bool IsGyroAvailable();
// The process entry switches gyroscope and device-motion updates off.
void SetGyroEnabled(bool enabled);
int32_t MaxQueuedAccelerationEvents();
// The accelerometer interval in use, 0 when its updates do not run (tests).
double GetAccelerometerUpdateInterval();

// Once per frame: every controller's buttons and axes, then joystick 0's buttons.
void UpdateGameControllers();
// "[profile,connection] joystick N by VENDOR" per connected controller, in list order.
std::vector<std::string> GetJoystickNames();
bool IsSensorCapabilityAvailable();
// Where joystick axes go: the engine's input manager unless a test installs its own (null
// restores the engine's).
using JoystickAxisSink = void (*)(int32_t joystick, int32_t axis, float value);
void SetJoystickAxisSink(JoystickAxisSink sink);
// Forgets the manager, the controller support and the estimation state (tests).
void ResetSensors();
// The content orientation the readings are turned into: the game view's.
int32_t ShellContentOrientation();
