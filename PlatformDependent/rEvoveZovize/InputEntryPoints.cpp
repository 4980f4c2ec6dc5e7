#include "PlatformDependent/rEvoveZovize/InputEntryPoints.h"
#include <string>
#include "Platform/UIKit/Application.h"
#include "PlatformDependent/rEvoveZovize/Sensors.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
GyroState s_Gyro;
}

const GyroState& GetGyroState()
{
    return s_Gyro;
}

void SetGyroRotationRate(float x, float y, float z)
{
    s_Gyro.rotationRate = Vector3f(x, y, z);
}

void SetGyroDeviceMotionRotationRate(float x, float y, float z)
{
    s_Gyro.deviceMotionRotationRate = Vector3f(x, y, z);
}

void SetGyroGravity(float x, float y, float z)
{
    s_Gyro.gravity = Vector3f(x, y, z);
}

void SetGyroUserAcceleration(float x, float y, float z)
{
    s_Gyro.userAcceleration = Vector3f(x, y, z);
}

void SetGyroAttitude(float x, float y, float z, float w)
{
    s_Gyro.attitude = Quaternionf(x, y, z, w);
}

void SendKeyState(KeyCode key, bool down)
{
    const PlayerSettings* settings = GetPlayerSettings();
    if (settings == nullptr || !settings->disableOldInputManagerSupport)
        SendKeyEvent(key, down);
}

void SendKeyEvent(KeyCode key, bool down)
{
    InputManager* input = GetInputManagerPtr();
    if (input != nullptr)
        input->SetKeyState(key, down);
    InputEvent event;
    event.type = down ? InputEvent::kKeyDown : InputEvent::kKeyUp;
    event.keyCode = uint16_t(key);
    event.character = 0;
    if (key >= 1 && key <= 127)
    {
        const core::string name = KeyToString(key);
        event.character = uint16_t(name.size() == 1 ? uint8_t(name[0]) : key);
        if (down && input != nullptr)
        {
            const char text[2] = {char(key), '\0'};
            input->AppendInputString(text);
        }
    }
    GetGUIEventManager().QueueEvent(event);
}

void GetJoystickNames(dynamic_array<core::string>& names)
{
    names.clear();
    for (const std::string& name : GetJoystickNames())
        names.push_back(core::string(name.c_str(), name.size()));
}

void OpenURL(const core::string& url)
{
    if (url.empty())
        return;
    UIApplication::Shared().OpenExternalURL(std::string(url.c_str(), url.size()));
}
