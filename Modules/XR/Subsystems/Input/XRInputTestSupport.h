/*
 * Lets tests describe XR devices in a few lines, drive them through a registry and read back what
 * was called. AddDevice builds a device and its byte layout, Connect hands it to the registry, and
 * SetValue or SetAxis2D then write raw bytes at a feature's offset. The subsystem owns its devices
 * until it is destroyed, even after Disconnect, and the registry must outlive it because the
 * destructor calls into it.
 */
#pragma once
// Test helpers: an input subsystem that owns devices the test describes and connects,
// disconnects and updates them through the registry's own calls, and a listener that records
// what it is told.
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"

namespace xr_test
{
// One feature of a described device: name, type, usages, custom size (custom features only).
struct FeatureSpec
{
    const char* name;
    uint32_t type;
    std::vector<const char*> usages;
    uint32_t customSize = 0;
};

// Bytes a feature takes in the device's state. AddDevice sums these into offsets, so a type not
// named here gets four bytes.
inline uint32_t FeatureSize(const InputFeature& feature)
{
    switch (feature.type)
    {
        case kXRInputFeatureCustom: return feature.customSize;
        case kXRInputFeatureBinary: return 1;
        case kXRInputFeatureAxis1D: return 4;
        case kXRInputFeatureAxis2D: return 8;
        default: return 4;
    }
}

class TestInputSubsystem : public IXRInputSubsystem
{
public:
    explicit TestInputSubsystem(XRInputDeviceRegistry& registry)
        : m_Registry(registry)
        , m_Index(registry.AddSubsystem(this))
    {
    }
    // The body runs before m_Devices is destroyed, so the devices still exist while the registry
    // removes the subsystem.
    ~TestInputSubsystem() override { m_Registry.RemoveSubsystem(this); }

    // A device filled through the definition's own function table, its state laid out feature
    // after feature (all zero).
    XRInputDevice& AddDevice(const char* name, uint32_t role, const std::vector<FeatureSpec>& features, const char* serial = "")
    {
        std::unique_ptr<XRInputDevice> device(new XRInputDevice());
        VuzadXRInputDeviceDefinition& definition = device->definition;
        definition.functions->SetName(&definition, name);
        definition.functions->SetRole(&definition, role);
        definition.functions->SetSerialNumber(&definition, serial);
        for (const FeatureSpec& spec : features)
        {
            // Both calls return the new feature's index, to which the usages are then attached;
            // only a custom feature has to bring its size.
            const uint32_t index = spec.type == kXRInputFeatureCustom
                                       ? definition.functions->AddCustomFeature(&definition, spec.name, spec.customSize)
                                       : definition.functions->AddFeature(&definition, spec.name, spec.type);
            for (const char* usage : spec.usages)
                definition.functions->AddUsageAtIndex(&definition, index, usage);
        }
        // The subsystem's index fills the upper 32 bits and a count from 1 the lower: the third
        // device of subsystem 2 gets 0x200000003. Devices never leave m_Devices, so a number is
        // not used twice.
        definition.deviceId = (uint64_t(m_Index) << 32) | uint64_t(m_Devices.size() + 1);
        // Features are packed without padding: a binary, a two-dimensional and a one-dimensional
        // one start at 0, 1 and 9 and need 13 bytes. Values can lie unaligned, so they must be
        // copied bytewise, as the setters do.
        uint32_t offset = 0;
        for (const InputFeature& feature : definition.features)
        {
            device->featureOffsets.push_back(offset);
            offset += FeatureSize(feature);
        }
        device->state.resize_initialized(offset);
        // The vector holds pointers, so the returned reference stays valid when later devices make
        // it grow.
        m_Devices.push_back(std::move(device));
        return *m_Devices.back();
    }

    void Connect(XRInputDevice& device) { m_Registry.ConnectDevice(&device); }
    void Disconnect(XRInputDevice& device) { m_Registry.DisconnectDevice(&device); }

    // The bytes of feature index of the device's state.
    template<typename T>
    static void SetValue(XRInputDevice& device, uint32_t index, const T& value)
    {
        // T must match the feature's size: a binary feature has one byte, so pass a uint8_t; an
        // int would run into the next feature.
        memcpy(device.state.data() + device.featureOffsets[index], &value, sizeof(T));
    }
    static void SetAxis2D(XRInputDevice& device, uint32_t index, float x, float y)
    {
        const float values[2] = {x, y};
        memcpy(device.state.data() + device.featureOffsets[index], values, sizeof values);
    }

    void UpdateDevices(uint32_t updateKind) override { m_Updates.push_back(updateKind); }
    int32_t HandleDeviceCommand(uint32_t command, uint64_t deviceId, void* buffer, uint32_t size) override
    {
        // The command is only recorded; the buffer stays untouched and the result is whatever the
        // test put in m_CommandResult.
        m_Commands.push_back(command);
        return m_CommandResult;
    }
    XRInputDevice* FindDevice(uint64_t deviceId) override
    {
        for (const std::unique_ptr<XRInputDevice>& device : m_Devices)
            if (device->definition.deviceId == deviceId)
                return device.get();
        return nullptr;
    }

    uint32_t GetIndex() const { return m_Index; }

    std::vector<uint32_t> m_Updates;
    std::vector<uint32_t> m_Commands;
    int32_t m_CommandResult = 0;

private:
    XRInputDeviceRegistry& m_Registry;
    uint32_t m_Index;
    std::vector<std::unique_ptr<XRInputDevice>> m_Devices;
};

class RecordingListener : public IXRInputSubsystemListener
{
public:
    explicit RecordingListener(XRInputDeviceRegistry& registry, std::string name = "listener")
        : IXRInputSubsystemListener(&registry)
        , m_Name(std::move(name))
    {
        // Devices connected before this listener was made are replayed here, so their calls come
        // first in m_Calls.
        ReplayConnectedDevices();
    }

    void OnInputReset() override { m_Calls.push_back(m_Name + " reset"); }
    void OnDeviceConnected(XRInputDevice* device) override { m_Calls.push_back(m_Name + " connected " + device->definition.name.c_str()); }
    void OnDeviceDisconnected(XRInputDevice* device) override { m_Calls.push_back(m_Name + " disconnected " + device->definition.name.c_str()); }
    void OnInputUpdate(uint32_t updateKind) override { m_Calls.push_back(m_Name + " update " + std::to_string(updateKind)); }

    std::vector<std::string> m_Calls;

private:
    std::string m_Name;
};
}
