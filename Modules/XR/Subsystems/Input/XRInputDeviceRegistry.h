#pragma once
// The meeting point of XR input. Input subsystems (the providers that own devices) report devices
// connecting and disconnecting; a fixed set of listeners turns them into what the engine uses
// (snapshots of disconnected devices, connection events for scripts, new input system devices,
// legacy joysticks, tracking events). Twice per frame the hub runs every subsystem's and every
// listener's update: kind 0 at the frame's XR update, kind 1 when the frame starts rendering.
// Main thread only; nothing is locked.
#include <cstdint>
#include "Modules/XR/Subsystems/Input/XRInputDeviceDefinition.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

struct XRFrameCallbacks;

enum XRInputUpdateKind : uint32_t
{
    kXRInputUpdateFrame = 0,
    kXRInputUpdateBeforeRender = 1,
};

// One device an input subsystem owns: its definition, one byte offset per feature into its
// state, and the state bytes. Listeners get pointers to it and never own it.
class XRInputDevice
{
public:
    XRInputDevice();

    VuzadXRInputDeviceDefinition definition;
    dynamic_array<uint32_t> featureOffsets;
    dynamic_array<uint8_t> state;
};

// A native provider of devices.
class IXRInputSubsystem
{
public:
    virtual ~IXRInputSubsystem() = default;
    virtual void UpdateDevices(uint32_t updateKind) = 0;
    // 0 when handled.
    virtual int32_t HandleDeviceCommand(uint32_t command, uint64_t deviceId, void* buffer, uint32_t size) = 0;
    virtual XRInputDevice* FindDevice(uint64_t deviceId) = 0;
};

class IXRInputSubsystemListener
{
public:
    // Adds the listener to the registry (the process's one unless another is given).
    explicit IXRInputSubsystemListener(class XRInputDeviceRegistry* registry = nullptr);
    virtual ~IXRInputSubsystemListener();
    IXRInputSubsystemListener(const IXRInputSubsystemListener&) = delete;
    IXRInputSubsystemListener& operator=(const IXRInputSubsystemListener&) = delete;

    virtual void OnInputReset() = 0;
    virtual void OnDeviceConnected(XRInputDevice* device) = 0;
    virtual void OnDeviceDisconnected(XRInputDevice* device) = 0;
    virtual void OnInputUpdate(uint32_t updateKind) = 0;

protected:
    // Each concrete listener calls this at the end of its constructor: OnDeviceConnected for every
    // connected device, in connection order, so a late listener sees each one once.
    void ReplayConnectedDevices();
    XRInputDeviceRegistry& GetRegistry() const { return *m_Registry; }

private:
    XRInputDeviceRegistry* m_Registry;
};

class XRInputDeviceRegistry
{
public:
    // With hub lists, UpdateInput(0) goes into its XR update list and UpdateInput(1) into its
    // frame-started list, each once.
    explicit XRInputDeviceRegistry(XRFrameCallbacks* hub = nullptr);
    ~XRInputDeviceRegistry();
    XRInputDeviceRegistry(const XRInputDeviceRegistry&) = delete;
    XRInputDeviceRegistry& operator=(const XRInputDeviceRegistry&) = delete;

    // The subsystem's index: the high half of its devices' ids.
    uint32_t AddSubsystem(IXRInputSubsystem* subsystem);
    // Clears the entry (later indices stay).
    void RemoveSubsystem(IXRInputSubsystem* subsystem);

    // Nothing for an id already connected; otherwise appended, then every listener is told.
    void ConnectDevice(XRInputDevice* device);
    // Nothing for an id not connected; otherwise every listener is told, then the id is removed.
    void DisconnectDevice(XRInputDevice* device);
    void AddListener(IXRInputSubsystemListener* listener);
    void RemoveListener(IXRInputSubsystemListener* listener);
    XRInputDevice* GetDevice(uint64_t deviceId) const;
    // The owning subsystem's answer, 1 when there is none.
    int32_t SendDeviceCommand(uint32_t command, uint64_t deviceId, void* buffer, uint32_t size) const;
    void UpdateInput(uint32_t updateKind);
    void ResetListeners();

    const dynamic_array<uint64_t>& GetConnectedDeviceIds() const { return m_Connected; }
    const dynamic_array<IXRInputSubsystemListener*>& GetListeners() const { return m_Listeners; }
    bool IsEnabled() const { return m_Enabled != 0; }
    void SetEnabled(bool enabled) { m_Enabled = enabled ? 1 : 0; }

private:
    static void UpdateFrame(void* registry);
    static void UpdateBeforeRender(void* registry);

    XRFrameCallbacks* m_Hub;
    dynamic_array<IXRInputSubsystem*> m_Subsystems;
    dynamic_array<uint64_t> m_Connected;
    dynamic_array<IXRInputSubsystemListener*> m_Listeners;
    uint8_t m_Enabled;
};

// The process's registry, created at static initialisation (before the listeners).
XRInputDeviceRegistry& GetXRInputDeviceRegistry();
XRInputDeviceRegistry* GetXRInputDeviceRegistryIfCreated();

// The definitions of disconnected devices, at most one per device id.
class XRDisconnectedDeviceInfo : public IXRInputSubsystemListener
{
public:
    explicit XRDisconnectedDeviceInfo(XRInputDeviceRegistry* registry = nullptr);

    void OnInputReset() override {}
    void OnDeviceConnected(XRInputDevice* device) override;
    void OnDeviceDisconnected(XRInputDevice* device) override;
    void OnInputUpdate(uint32_t updateKind) override {}

    const dynamic_array<VuzadXRInputDeviceDefinition>& GetDefinitions() const { return m_Definitions; }

private:
    void RemoveDefinition(uint64_t deviceId);

    dynamic_array<VuzadXRInputDeviceDefinition> m_Definitions;
};

// Connection events for scripts: queued as devices connect and disconnect, delivered in order to
// the managed InputDevices.InvokeConnectionEvent (device id, connected) at the next frame update.
class XRInputDevices : public IXRInputSubsystemListener
{
public:
    explicit XRInputDevices(XRInputDeviceRegistry* registry = nullptr);
    ~XRInputDevices() override;

    void OnInputReset() override {}
    void OnDeviceConnected(XRInputDevice* device) override;
    void OnDeviceDisconnected(XRInputDevice* device) override;
    void OnInputUpdate(uint32_t updateKind) override;

    struct ConnectionEvent
    {
        uint64_t connected;
        uint64_t deviceId;
    };
    const dynamic_array<ConnectionEvent>& GetPendingEvents() const { return m_Pending; }

private:
    static void ResolveAgain();

    ScriptingClassPtr m_Class = nullptr;
    ScriptingMethodPtr m_Method = nullptr;
    dynamic_array<ConnectionEvent> m_Pending;
    // Delivery works on the taken events while the pending list takes new ones.
    dynamic_array<ConnectionEvent> m_Delivering;
    static bool s_ResolveAgain;
};

// The process's listeners, created at start-up.
XRInputDevices* GetXRInputDevicesIfCreated();
XRDisconnectedDeviceInfo* GetXRDisconnectedDeviceInfoIfCreated();
