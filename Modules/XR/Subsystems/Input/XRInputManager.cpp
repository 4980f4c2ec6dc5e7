/*
 * Feeds XR controller state into the legacy input manager as joystick keys and axes.
 * OnDeviceConnected turns a device's usages into a flat list of mappings once, and OnInputUpdate
 * walks that list at each frame update without looking usages up again. Button reports are also
 * merged over all devices into a buffer of two halves that swap after each update, so that only
 * changes reach the any-joystick keys. A device with no suitable feature gets no entry. Devices
 * are held by plain pointer, so each must stay alive until OnDeviceDisconnected has removed it.
 */
#include "Modules/XR/Subsystems/Input/XRInputManager.h"

#include <cstdio>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<XRInputManager> s_InputManager(kMemVR, 16, "XR", "XRInputManager", true, 0);

constexpr uint8_t kNotReported = 255;
constexpr int32_t kTriggerAxis = 2;

// One controller usage and where it goes on each hand. type must equal the device's feature type,
// or the row is passed over. target is a button number for binary rows and an axis otherwise;
// buttons must stay within 0 to 19, since they index m_CombinedButtons. second takes the y value
// of a two-dimensional feature and is -1 elsewhere. A scale other than zero adds the value to the
// shared trigger axis.
struct RoleRow
{
    const char* usage;
    int32_t type;
    int32_t target[2];
    int32_t second[2];
    bool invert;
    float scale[2];
};

// Role 2 (left hand) is column 0, role 3 (right hand) column 1.
const RoleRow kRoleRows[] = {
    {"Primary2DAxis", 4, {0, 3}, {1, 4}, true, {0.0f, 0.0f}},         {"DPad", 4, {5, 5}, {6, 6}, false, {0.0f, 0.0f}},
    {"Trigger", 3, {8, 9}, {-1, -1}, false, {-1.0f, 1.0f}},           {"Grip", 3, {10, 11}, {-1, -1}, false, {0.0f, 0.0f}},
    {"IndexTouch", 3, {12, 13}, {-1, -1}, false, {0.0f, 0.0f}},       {"ThumbTouch", 3, {14, 15}, {-1, -1}, false, {0.0f, 0.0f}},
    {"Secondary2DAxis", 4, {16, 18}, {17, 19}, true, {0.0f, 0.0f}},   {"IndexFinger", 3, {20, 21}, {-1, -1}, false, {0.0f, 0.0f}},
    {"MiddleFinger", 3, {22, 23}, {-1, -1}, false, {0.0f, 0.0f}},     {"RingFinger", 3, {24, 25}, {-1, -1}, false, {0.0f, 0.0f}},
    {"PinkyFinger", 3, {26, 27}, {-1, -1}, false, {0.0f, 0.0f}},      {"PrimaryButton", 1, {2, 0}, {-1, -1}, false, {0.0f, 0.0f}},
    {"PrimaryTouch", 1, {12, 10}, {-1, -1}, false, {0.0f, 0.0f}},     {"SecondaryButton", 1, {3, 1}, {-1, -1}, false, {0.0f, 0.0f}},
    {"SecondaryTouch", 1, {13, 11}, {-1, -1}, false, {0.0f, 0.0f}},   {"GripButton", 1, {4, 5}, {-1, -1}, false, {0.0f, 0.0f}},
    {"TriggerButton", 1, {14, 15}, {-1, -1}, false, {0.0f, 0.0f}},    {"MenuButton", 1, {6, 7}, {-1, -1}, false, {0.0f, 0.0f}},
    {"Primary2DAxisClick", 1, {8, 9}, {-1, -1}, false, {0.0f, 0.0f}}, {"Primary2DAxisTouch", 1, {16, 17}, {-1, -1}, false, {0.0f, 0.0f}},
    {"Thumbrest", 1, {18, 19}, {-1, -1}, false, {0.0f, 0.0f}},        {"2DAxisClick", 1, {8, 9}, {-1, -1}, false, {0.0f, 0.0f}},
    {"2DAxisTouch", 1, {16, 17}, {-1, -1}, false, {0.0f, 0.0f}},
};
constexpr size_t kRoleRowCount = sizeof(kRoleRows) / sizeof(kRoleRows[0]);

// The usages with their hashes, made once.
struct Usages
{
    Usages()
    {
        char name[24]; // room for any int, so the compiler sees no cut
        for (int n = 0; n < 20; ++n)
        {
            snprintf(name, sizeof name, "ButtonId%d", n);
            buttons[n] = InputFeatureUsage(name);
        }
        // Usage names count from 1 but slots from 0: "AxisId1" sits in axes[0] and drives axis 0.
        for (int n = 1; n <= 28; ++n)
        {
            snprintf(name, sizeof name, "AxisId%d", n);
            axes[n - 1] = InputFeatureUsage(name);
        }
        for (size_t i = 0; i < kRoleRowCount; ++i)
            roles[i] = InputFeatureUsage(kRoleRows[i].usage);
    }
    InputFeatureUsage buttons[20];
    InputFeatureUsage axes[28];
    // Parallel to kRoleRows: roles[i] belongs to row i, so both are walked with one index.
    InputFeatureUsage roles[kRoleRowCount];
};

const Usages& GetUsages()
{
    static const Usages usages;
    return usages;
}

InputManager* LegacyInput()
{
    return GetInputManagerPtr();
}

// Without an input manager the value is dropped.
void SetAxis(int32_t joystick, int32_t axis, float value)
{
    if (InputManager* input = LegacyInput())
        input->SetJoystickAxis(joystick, axis, value);
}
}

XRInputManager::MappedDevice::MappedDevice()
    : deviceId(0)
    , device(nullptr)
    , mappings(kMemVR)
{
}

XRInputManager::XRInputManager(XRInputDeviceRegistry* registry)
    : IXRInputSubsystemListener(registry)
    , m_Devices(kMemVR)
{
    GetUsages();
    // The button buffer and m_CurrentHalf have no initialiser, so this call gives them their first
    // values. The replay comes last, when that state is set.
    OnInputReset();
    ReplayConnectedDevices();
}

void XRInputManager::OnInputReset()
{
    m_CurrentHalf = 0;
    for (uint8_t(&pair)[2] : m_CombinedButtons)
        pair[0] = pair[1] = kNotReported;
}

void XRInputManager::OnDeviceConnected(XRInputDevice* device)
{
    if (device == nullptr)
        return;
    const Usages& usages = GetUsages();
    MappedDevice* mapped = nullptr;
    // Makes the device's entry on its first mapping, so a device that matches nothing leaves no
    // trace. The pointer into m_Devices stays good because the array grows at most once per call.
    auto add = [&](const FeatureMapping& mapping) {
        if (mapped == nullptr)
        {
            mapped = &m_Devices.emplace_back();
            mapped->deviceId = device->definition.deviceId;
            mapped->device = device;
            RegisterJoystickName(device->definition.name.c_str());
            SetJoystickNameConnected(device->definition.name.c_str(), true);
        }
        mapped->mappings.push_back(mapping);
    };
    for (int32_t n = 0; n < 20; ++n)
    {
        const uint32_t index = FindFeatureByUsage(*device, usages.buttons[n]);
        if (index != kInvalidFeatureIndex && GetFeatureType(*device, index) == kXRInputFeatureBinary)
            add({static_cast<int32_t>(index), kXRInputFeatureBinary, n, -1, false, 0.0f});
    }
    for (int32_t n = 1; n <= 28; ++n)
    {
        const uint32_t index = FindFeatureByUsage(*device, usages.axes[n - 1]);
        if (index == kInvalidFeatureIndex)
            continue;
        // A two-dimensional feature takes two neighbouring axes: "AxisId5" fills axes 4 and 5.
        // "AxisId28" starts at the last axis, 27, and so has no second one.
        const uint32_t type = GetFeatureType(*device, index);
        if (type == kXRInputFeatureAxis1D)
            add({static_cast<int32_t>(index), kXRInputFeatureAxis1D, n - 1, -1, false, 0.0f});
        else if (type == kXRInputFeatureAxis2D)
            add({static_cast<int32_t>(index), kXRInputFeatureAxis2D, n - 1, n < 28 ? n : -1, false, 0.0f});
    }
    const int32_t role = device->definition.role;
    // Role rows add to the generic mappings and do not replace them: a left-hand feature carrying
    // both "ButtonId0" and "GripButton" gets two mappings, to buttons 0 and 4.
    if (role == 2 || role == 3)
    {
        const int32_t column = role - 2;
        for (size_t i = 0; i < kRoleRowCount; ++i)
        {
            const RoleRow& row = kRoleRows[i];
            const uint32_t index = FindFeatureByUsage(*device, usages.roles[i]);
            if (index == kInvalidFeatureIndex || GetFeatureType(*device, index) != static_cast<uint32_t>(row.type))
                continue;
            add({static_cast<int32_t>(index), row.type, row.target[column], row.second[column], row.invert, row.scale[column]});
        }
    }
}

void XRInputManager::OnDeviceDisconnected(XRInputDevice* device)
{
    if (device == nullptr)
        return;
    for (size_t i = 0; i < m_Devices.size(); ++i)
    {
        // Ids are compared, not pointers. The loop ends at the match because erasing shifts the
        // later entries.
        if (m_Devices[i].deviceId == device->definition.deviceId)
        {
            SetJoystickNameConnected(device->definition.name.c_str(), false);
            m_Devices.erase(m_Devices.begin() + i);
            return;
        }
    }
}

void XRInputManager::OnInputUpdate(uint32_t updateKind)
{
    if (updateKind != kXRInputUpdateFrame || m_Devices.empty())
        return;
    InputManager* input = LegacyInput();
    // This update writes one half and compares it with the other, which the last update wrote. The
    // half must be set to 255 first, as it still holds the reports of two updates ago.
    const uint8_t current = m_CurrentHalf;
    const uint8_t previous = current ^ 1;
    for (uint8_t(&pair)[2] : m_CombinedButtons)
        pair[current] = kNotReported;
    float triggerSum = 0.0f;
    bool triggerSeen = false;
    for (const MappedDevice& mapped : m_Devices)
    {
        const char* name = mapped.device->definition.name.c_str();
        // Joystick 0 means any joystick, so a device's number is its list index plus one.
        const int32_t joystick = RegisterJoystickName(name) + 1;
        SetJoystickNameConnected(name, true);
        for (const FeatureMapping& mapping : mapped.mappings)
        {
            const uint32_t index = static_cast<uint32_t>(mapping.featureIndex);
            if (mapping.featureType == kXRInputFeatureAxis2D)
            {
                float x = 0.0f, y = 0.0f;
                // A failed read skips the mapping, so no new value is written to its axes.
                if (TryGetFeatureAxis2D(*mapped.device, index, x, y) == 0)
                    continue;
                SetAxis(joystick, mapping.target, x);
                SetAxis(joystick, mapping.secondAxis, mapping.invert ? -y : y);
            }
            else if (mapping.featureType == kXRInputFeatureAxis1D)
            {
                float value = 0.0f;
                if (TryGetFeatureAxis1D(*mapped.device, index, value) == 0)
                    continue;
                SetAxis(joystick, mapping.target, value);
                if (mapping.triggerScale != 0.0f)
                {
                    triggerSum += mapping.triggerScale * value;
                    triggerSeen = true;
                }
            }
            else
            {
                bool pressed = false;
                if (TryGetFeatureBinary(*mapped.device, index, pressed) == 0)
                    continue;
                if (input != nullptr)
                    if (const KeyCode key = JoystickButtonToKey(joystick, mapping.target))
                        input->SetKeyState(key, pressed);
                // The first report replaces 255 and later ones are OR-ed in: 0 then 1 gives 1, so
                // one pressed device is enough. OR-ing onto 255 would leave 255, which the test
                // for 1 below takes as released.
                uint8_t& combined = m_CombinedButtons[mapping.target][current];
                combined = combined == kNotReported ? uint8_t(pressed) : uint8_t(combined | uint8_t(pressed));
            }
        }
    }
    // Left triggers count negative, right ones positive: left 0.2 with right 0.9 gives 0.7, and
    // two left ones at 0.8 give -1.6, clamped to -1. Being written after the mappings, the sum
    // replaces what "AxisId3" put on axis 2; if no trigger was read, that value stands.
    if (triggerSeen)
    {
        const float clamped = triggerSum < -1.0f ? -1.0f : (triggerSum > 1.0f ? 1.0f : triggerSum);
        for (const MappedDevice& mapped : m_Devices)
            SetAxis(RegisterJoystickName(mapped.device->definition.name.c_str()) + 1, kTriggerAxis, clamped);
    }
    // A button is sent only when its merged report changed. Going from 1 to 255 is a release,
    // since the key is down for 1 alone.
    for (int32_t button = 0; button < 20; ++button)
        if (m_CombinedButtons[button][current] != m_CombinedButtons[button][previous] && input != nullptr)
            input->SetKeyState(JoystickButtonToKey(0, button), m_CombinedButtons[button][current] == 1);
    if (!IsPlaying() && input != nullptr)
        input->ProcessInput();
    // The half just written becomes the next update's previous one.
    m_CurrentHalf = previous;
}

XRInputManager* GetXRInputManagerIfCreated()
{
    return s_InputManager.GetIfCreated();
}
