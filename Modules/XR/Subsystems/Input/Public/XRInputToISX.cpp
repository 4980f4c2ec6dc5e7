#include "Modules/XR/Subsystems/Input/Public/XRInputToISX.h"

#include <cstring>
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/RuntimeStatic.h"

#define VZ_SOURCE_UNIT_OVERRIDE "Modules/XR/Subsystems/Input/Public/XRInputToISX"

namespace
{
RuntimeStatic<XRInputToISX> s_InputToISX(kMemVR, 16, "XR", "XRInputToISX", true, 0);

constexpr size_t kStateOffset = sizeof(InputStateEventHeader);
constexpr size_t kMaxEventBytes = 0xFFFF;

struct UsageHint
{
    core::string content;
    uint32_t id = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(content, "content");
        transfer.Transfer(id, "id");
    }
};

struct FeatureRecord
{
    core::string name;
    dynamic_array<UsageHint> usageHints;
    int32_t featureType = 0;
    uint32_t customSize = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(usageHints, "usageHints");
        transfer.Transfer(featureType, "featureType");
        transfer.Transfer(customSize, "customSize");
    }
};

bool NativeBackendsEnabled()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->enableNativePlatformBackendsForNewInputSystem;
}

void WriteTime(dynamic_array<uint8_t>& event, double time)
{
    memcpy(event.data() + 8, &time, sizeof time);
}
}

core::string WriteXRDeviceCapabilities(const XRInputDevice& device)
{
    const VuzadXRInputDeviceDefinition& definition = device.definition;
    core::string deviceName = definition.name;
    core::string manufacturer = definition.manufacturer;
    core::string serialNumber = definition.serialNumber;
    int32_t role = definition.role;
    uint64_t deviceId = definition.deviceId;
    bool canQuery = definition.canQueryForDeviceStateAtTime;
    dynamic_array<FeatureRecord> features(kMemTempAlloc);
    for (const InputFeature& feature : definition.features)
    {
        FeatureRecord& record = features.emplace_back();
        record.name = feature.name;
        for (const InputFeatureUsage& usage : feature.usages)
            record.usageHints.push_back({usage.name, usage.hash});
        record.featureType = static_cast<int32_t>(feature.type);
        record.customSize = feature.customSize;
    }
    JSONWrite writer(0);
    writer.Transfer(deviceName, "deviceName");
    writer.Transfer(manufacturer, "manufacturer");
    writer.Transfer(serialNumber, "serialNumber");
    writer.Transfer(role, "deviceRole");
    writer.Transfer(deviceId, "deviceId");
    writer.Transfer(features, "inputFeatures");
    writer.Transfer(canQuery, "CanQueryForDeviceStateAtTime");
    core::string out(kMemVR);
    writer.OutputToString(out, 0);
    return out;
}

XRToISXDevice::XRToISXDevice(XRInputDevice& device, XRInputDeviceRegistry& registry)
    : m_InputDeviceId(0)
    , m_XRDeviceId(device.definition.deviceId)
    , m_Device(&device)
    , m_Registry(registry)
    , m_StateEvent(kMemVR)
    , m_SerialNumber(device.definition.serialNumber.c_str(), kMemVR)
    , m_StateFits(kStateOffset + device.state.size() <= kMaxEventBytes)
{
    if (!m_StateFits)
        VZ_REPORT(kModeWarningNoStack,
                  "The XR device %s has a state of %u bytes, more than one input event holds; its state is not sent",
                  device.definition.name.c_str(),
                  static_cast<uint32_t>(device.state.size()));
    const size_t stateSize = m_StateFits ? device.state.size() : 0;
    m_StateEvent.resize_initialized(kStateOffset + stateSize);
    InputStateEventHeader header{{kInputEventState, static_cast<uint16_t>(kStateOffset + stateSize), 0, 0.0, 0}, kXRStateFormat};
    memcpy(m_StateEvent.data(), &header, sizeof header);

    InputDeviceDescription description;
    description.interfaceName = "XRInputV1";
    description.product = device.definition.name;
    description.manufacturer = device.definition.manufacturer;
    description.serial = device.definition.serialNumber;
    description.capabilities = WriteXRDeviceCapabilities(device);
    m_InputDeviceId = RegisterInputDevice(WriteDeviceDescription(description), this);
    const uint16_t id = static_cast<uint16_t>(m_InputDeviceId);
    memcpy(m_StateEvent.data() + 6, &id, sizeof id);
}

XRToISXDevice::~XRToISXDevice()
{
    RemoveInputDevice(m_InputDeviceId, -1.0);
}

void XRToISXDevice::QueueState()
{
    WriteTime(m_StateEvent, GetInputEventTime());
    QueueInputEvent(m_StateEvent.data());
}

int64_t XRToISXDevice::OnDeviceCommand(uint32_t command, void* buffer, int32_t size)
{
    if (command == kQueryRunInBackgroundCommand)
    {
        if (size != 1 || buffer == nullptr)
            return -1;
        *static_cast<uint8_t*>(buffer) = 1;
        return 1;
    }
    if (command == kSyncCommand)
    {
        if (m_StateFits)
            QueueState();
        return 1;
    }
    if (size < 0)
        return -1;
    return m_Registry.SendDeviceCommand(command, m_XRDeviceId, buffer, static_cast<uint32_t>(size)) == 0 ? 1 : -1;
}

void XRToISXDevice::SendStateIfChanged()
{
    if (!m_StateFits)
        return;
    const size_t stateSize = m_StateEvent.size() - kStateOffset;
    const dynamic_array<uint8_t>& state = m_Device->state;
    // An empty state (a device with no features) has no bytes to compare and never changes; its
    // data pointer may be null, which memcmp must not be given.
    if (stateSize == 0 || state.size() != stateSize || memcmp(state.data(), m_StateEvent.data() + kStateOffset, stateSize) == 0)
        return;
    memcpy(m_StateEvent.data() + kStateOffset, state.data(), stateSize);
    QueueState();
}

XRInputToISX::XRInputToISX(XRInputDeviceRegistry* registry)
    : IXRInputSubsystemListener(registry)
    , m_Devices(kMemDynamicArray)
{
    ReplayConnectedDevices();
}

XRInputToISX::~XRInputToISX()
{
    for (XRToISXDevice* device : m_Devices)
        VZ_DELETE(device, kMemVR);
    m_Devices.clear();
}

void XRInputToISX::OnDeviceConnected(XRInputDevice* device)
{
    if (device == nullptr || !NativeBackendsEnabled())
        return;
    for (const XRToISXDevice* bridged : m_Devices)
        if (bridged->GetXRDeviceId() == device->definition.deviceId && bridged->GetSerialNumber() == device->definition.serialNumber)
            return;
    m_Devices.push_back(VZ_NEW(XRToISXDevice, kMemVR)(*device, GetRegistry()));
}

void XRInputToISX::OnDeviceDisconnected(XRInputDevice* device)
{
    if (device == nullptr)
        return;
    for (size_t i = 0; i < m_Devices.size(); ++i)
    {
        XRToISXDevice* bridged = m_Devices[i];
        if (bridged->GetXRDeviceId() == device->definition.deviceId && bridged->GetSerialNumber() == device->definition.serialNumber)
        {
            VZ_DELETE(bridged, kMemVR);
            m_Devices.erase(m_Devices.begin() + i);
            return;
        }
    }
}

void XRInputToISX::OnInputUpdate(uint32_t)
{
    for (XRToISXDevice* device : m_Devices)
        device->SendStateIfChanged();
}

XRInputToISX* GetXRInputToISXIfCreated()
{
    return s_InputToISX.GetIfCreated();
}
