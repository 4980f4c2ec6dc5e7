#pragma once
// The iOS layer's plain input entry points besides touches: the motion samples the shell stores
// every frame (gyroscope rates, gravity, user acceleration, attitude), hardware key events and
// the opening of URLs.
// Main thread.
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// The legacy gyroscope state: zero vectors and the identity attitude at start.
struct GyroState
{
    Vector3f rotationRate = Vector3f(0, 0, 0);
    Vector3f deviceMotionRotationRate = Vector3f(0, 0, 0);
    Vector3f gravity = Vector3f(0, 0, 0);
    Vector3f userAcceleration = Vector3f(0, 0, 0);
    Quaternionf attitude = Quaternionf(0, 0, 0, 1);
};

const GyroState& GetGyroState();
void SetGyroRotationRate(float x, float y, float z);
void SetGyroDeviceMotionRotationRate(float x, float y, float z);
void SetGyroGravity(float x, float y, float z);
void SetGyroUserAcceleration(float x, float y, float z);
void SetGyroAttitude(float x, float y, float z, float w);

// A hardware key: the legacy key state and a GUI key event, unless the player settings switch the
// legacy input off.
void SendKeyState(KeyCode key, bool down);
// The key state and its GUI event: key-down or key-up with the key's code, and as character the
// one-character name of codes 1-127 (their own code for longer names); a key-down of such a
// code also appends the code as one character to the input string.
void SendKeyEvent(KeyCode key, bool down);

// The names of the shell's joysticks as engine strings, in the order of its controller list; the
// vector is emptied first, so without joysticks it is left empty.
void GetJoystickNames(dynamic_array<core::string>& names);

// Asks the application to open the URL outside the app; an empty text makes no URL and opens
// nothing.
void OpenURL(const core::string& url);
