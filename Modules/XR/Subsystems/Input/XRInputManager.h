#pragma once
// XR controllers as legacy joysticks: every connected XR device with suitable features becomes a
// joystick of the legacy input manager named after the device (in the shell's one joystick list),
// and at each frame update its buttons become joystick-button key states and its axes joystick
// axis values. Features are found by the generic usages "ButtonId0".."ButtonId19" and
// "AxisId1".."AxisId28" on any device and by the common controller usages on left-hand (role 2)
// and right-hand (role 3) devices; the one-dimensional triggers combine into axis 2. Main thread.
#include <cstdint>
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"

class XRInputManager : public IXRInputSubsystemListener
{
public:
    struct FeatureMapping
    {
        int32_t featureIndex;
        int32_t featureType;
        int32_t target;
        int32_t secondAxis;
        bool invert;
        float triggerScale;
    };

    struct MappedDevice
    {
        MappedDevice();

        uint64_t deviceId;
        XRInputDevice* device;
        dynamic_array<FeatureMapping> mappings;
    };

    explicit XRInputManager(XRInputDeviceRegistry* registry = nullptr);

    void OnInputReset() override;
    void OnDeviceConnected(XRInputDevice* device) override;
    void OnDeviceDisconnected(XRInputDevice* device) override;
    void OnInputUpdate(uint32_t updateKind) override;

    const dynamic_array<MappedDevice>& GetMappedDevices() const { return m_Devices; }

private:
    dynamic_array<MappedDevice> m_Devices;
    // Per button number, last frame's and this frame's reports: 255 not reported, else 0 or 1.
    uint8_t m_CombinedButtons[20][2];
    uint8_t m_CurrentHalf;
};

XRInputManager* GetXRInputManagerIfCreated();
