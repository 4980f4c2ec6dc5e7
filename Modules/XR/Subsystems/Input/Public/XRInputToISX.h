#pragma once
// XR devices in the new input system: for every connected XR device (when the player settings
// enable the native platform backends) a device of the new input backend with the interface
// "XRInputV1" and a capabilities document listing the device's features; its raw state goes out
// as a state event whenever it changes, and the backend's commands are answered or forwarded to
// the XR registry. Main thread.
#include <cstdint>
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"
#include "Runtime/Input/NewInput/NativeInputBackend.h"

inline constexpr uint32_t kXRStateFormat = 0x58525330u;               // 'XRS0'
inline constexpr uint32_t kQueryRunInBackgroundCommand = 0x51524942u; // 'QRIB'
inline constexpr uint32_t kSyncCommand = 0x53594E43u;                 // 'SYNC'

class XRToISXDevice : public InputDeviceCallbacks
{
public:
    XRToISXDevice(XRInputDevice& device, XRInputDeviceRegistry& registry);
    // Removes its input device from the backend.
    ~XRToISXDevice() override;
    XRToISXDevice(const XRToISXDevice&) = delete;
    XRToISXDevice& operator=(const XRToISXDevice&) = delete;

    int64_t OnDeviceCommand(uint32_t command, void* buffer, int32_t size) override;
    // Queues the state when its bytes differ from the last sent and its size still matches.
    void SendStateIfChanged();

    int32_t GetInputDeviceId() const { return m_InputDeviceId; }
    uint64_t GetXRDeviceId() const { return m_XRDeviceId; }
    const core::string& GetSerialNumber() const { return m_SerialNumber; }
    const dynamic_array<uint8_t>& GetStateEvent() const { return m_StateEvent; }

private:
    void QueueState();

    int32_t m_InputDeviceId;
    uint64_t m_XRDeviceId;
    XRInputDevice* m_Device;
    XRInputDeviceRegistry& m_Registry;
    dynamic_array<uint8_t> m_StateEvent;
    core::string m_SerialNumber;
    // A state too large for the event's 16-bit size is never sent.
    bool m_StateFits;
};

// The capabilities document of a device: its names, role, id, features with their usages and
// custom sizes, and whether its state can be queried for a given time.
core::string WriteXRDeviceCapabilities(const XRInputDevice& device);

class XRInputToISX : public IXRInputSubsystemListener
{
public:
    explicit XRInputToISX(XRInputDeviceRegistry* registry = nullptr);
    ~XRInputToISX() override;

    void OnInputReset() override {}
    void OnDeviceConnected(XRInputDevice* device) override;
    void OnDeviceDisconnected(XRInputDevice* device) override;
    void OnInputUpdate(uint32_t updateKind) override;

    const dynamic_array<XRToISXDevice*>& GetDevices() const { return m_Devices; }

private:
    dynamic_array<XRToISXDevice*> m_Devices;
};

XRInputToISX* GetXRInputToISXIfCreated();
