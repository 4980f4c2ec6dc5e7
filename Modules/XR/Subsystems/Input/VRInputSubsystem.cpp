#include "Modules/XR/Subsystems/Input/VRInputSubsystem.h"

#include <cstring>
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/AsciiCase.h"

namespace
{
RuntimeStatic<VRInputSubsystem> s_Subsystem(kMemVR, 16, "XR", "VRInputSubsystem", true, 0);
RuntimeStatic<VRDeviceDescriptorList> s_Descriptors(kMemVR, 16, "XR", "VRDeviceDescriptorList", true, 0);

// The XR frame's markers; nothing begins them in this program.
ProfilerMarker s_WaitForGPU(kProfilerCategoryVSync, "XR.WaitForGPU", 8);
ProfilerMarker s_CheckForDevice(kProfilerCategoryVR, "XR.CheckForDevice", 8);
ProfilerMarker s_UpdateInput(kProfilerCategoryVR, "XR.UpdateInput", 8);
ProfilerMarker s_Blit(kProfilerCategoryVR, "XR.Blit", 8);
ProfilerMarker s_SetRenderTarget(kProfilerCategoryVR, "XR.SetRenderTarget", 8);
ProfilerMarker s_DeviceSDK(kProfilerCategoryVR, "XR.DeviceSDK", 8);
ProfilerMarker s_MirrorToGameView(kProfilerCategoryVR, "XR.MirrorToGameView", 8);
ProfilerMarker s_BlitDepth(kProfilerCategoryVR, "XR.BlitDepth", 8);

// A record's id: its bytes up to the first NUL, at most the whole record.
core::string DescriptorId(const uint8_t* record)
{
    return core::string(reinterpret_cast<const char*>(record), strnlen(reinterpret_cast<const char*>(record), kVRDeviceDescriptorSize), kMemVR);
}

bool EqualIgnoringCase(const core::string& a, const core::string& b)
{
    return a.size() == b.size() && ToLower(a) == ToLower(b);
}

void RegisterDescriptor(const void* record)
{
    if (record != nullptr)
        GetVRDeviceDescriptorList().RegisterVRDeviceDescriptor(record);
}

// The legacy plug-in interface: the descriptor registration, then two forwarders to the optional
// VR device, which this program does not have.
struct LegacyVRInterface
{
    void (*RegisterVRDeviceDescriptor)(const void* record);
    void (*Forward1)();
    void (*Forward2)(void* argument);
};
void NoVRDevice() {}
void NoVRDeviceWith(void*) {}
const LegacyVRInterface kLegacyVRInterface = {&RegisterDescriptor, &NoVRDevice, &NoVRDeviceWith};

struct LegacyVRInterfaceRegistration
{
    LegacyVRInterfaceRegistration()
    {
        GetPluginInterfaceRegistry().AddInterfaceByWords(
            kLegacyVRInterfaceFirst, kLegacyVRInterfaceSecond, const_cast<LegacyVRInterface*>(&kLegacyVRInterface));
    }
};
RuntimeStatic<LegacyVRInterfaceRegistration> s_LegacyInterface(kMemVR, 16, "XR", "LegacyVRInterface", true, 0);

template<typename T>
T ReadAt(const void* buffer, size_t offset)
{
    T value;
    memcpy(&value, static_cast<const uint8_t*>(buffer) + offset, sizeof(T));
    return value;
}

template<typename T>
void WriteAt(void* buffer, size_t offset, const T& value)
{
    memcpy(static_cast<uint8_t*>(buffer) + offset, &value, sizeof(T));
}
}

HapticChannel::HapticChannel()
    : samples(kMemVR)
    , queuedSamples(0)
    , position(0)
{
}

HapticEntry::HapticEntry()
    : deviceId(0)
    , capabilities()
    , channels(kMemVR)
    , bufferQueued(0)
{
}

HapticsMap::HapticsMap()
    : m_Entries(kMemVR)
{
}

HapticEntry& HapticsMap::AddDevice(uint64_t deviceId, const HapticCapabilities& capabilities, int32_t channelCount,
                                   const HapticProviderFunctions& provider)
{
    HapticEntry& entry = m_Entries[static_cast<uint32_t>(deviceId)];
    entry.deviceId = deviceId;
    entry.capabilities = capabilities;
    entry.channels.resize_initialized(channelCount > 0 ? static_cast<size_t>(channelCount) : 0);
    entry.provider = provider;
    return entry;
}

HapticEntry* HapticsMap::Find(uint64_t deviceId)
{
    auto found = m_Entries.find(static_cast<uint32_t>(deviceId));
    return found != m_Entries.end() ? &found->second : nullptr;
}

HapticChannel* HapticsMap::Channel(uint64_t deviceId, int32_t channel)
{
    HapticEntry* entry = Find(deviceId);
    if (entry == nullptr || channel < 0 || static_cast<size_t>(channel) >= entry->channels.size())
        return nullptr;
    return &entry->channels[channel];
}

bool HapticsMap::GetHapticCapabilities(uint64_t deviceId, HapticCapabilities& out)
{
    HapticEntry* entry = Find(deviceId);
    if (entry == nullptr)
        return false;
    out = entry->capabilities;
    return true;
}

bool HapticsMap::SendHapticImpulse(uint64_t deviceId, int32_t channel, float amplitude, float duration)
{
    if (!(amplitude >= 0.0f) || !(duration >= 0.0f))
        return false;
    HapticEntry* entry = Find(deviceId);
    HapticChannel* samples = Channel(deviceId, channel);
    if (entry == nullptr || samples == nullptr)
        return false;
    if (entry->provider.sendImpulse != nullptr)
        return entry->provider.sendImpulse(deviceId, channel, amplitude, duration);
    HapticCapabilities capabilities;
    if (entry->provider.getCapabilities == nullptr || !entry->provider.getCapabilities(deviceId, &capabilities))
        return false;
    const double wanted = static_cast<double>(capabilities.bufferFrequencyHz) * duration;
    // More samples than the largest sample buffer the device reports are no impulse it could
    // play (and a count past 32 bits has no value).
    if (!(wanted <= static_cast<double>(kMaxHapticBufferBytes)))
        return false;
    const uint32_t count = static_cast<uint32_t>(static_cast<float>(capabilities.bufferFrequencyHz) * duration);
    if (samples->samples.size() < count)
        samples->samples.resize_initialized(count);
    const uint8_t level = static_cast<uint8_t>(static_cast<uint32_t>(amplitude * 255.0f) & 0xFF);
    memset(samples->samples.data(), level, count);
    samples->queuedSamples = static_cast<int32_t>(count);
    samples->position = 0;
    return true;
}

bool HapticsMap::SetHapticBuffer(uint64_t deviceId, int32_t channel, const uint8_t* bytes, uint32_t count)
{
    HapticChannel* samples = bytes != nullptr && count != 0 ? Channel(deviceId, channel) : nullptr;
    if (samples == nullptr)
        return false;
    if (samples->samples.size() < count)
        samples->samples.resize_initialized(count);
    memcpy(samples->samples.data(), bytes, count);
    samples->queuedSamples = static_cast<int32_t>(count);
    samples->position = 0;
    return true;
}

bool HapticsMap::GetHapticChannelState(uint64_t deviceId, int32_t channel, HapticChannel& out)
{
    HapticChannel* samples = Channel(deviceId, channel);
    if (samples == nullptr)
        return false;
    out.samples = samples->samples;
    out.queuedSamples = samples->queuedSamples;
    out.position = samples->position;
    return true;
}

bool HapticsMap::StopHaptics(uint64_t deviceId)
{
    HapticEntry* entry = Find(deviceId);
    if (entry == nullptr)
        return false;
    if (entry->capabilities.supportsBuffer != 0 && entry->bufferQueued != 0)
        for (HapticChannel& channel : entry->channels)
            channel.queuedSamples = channel.position = 0;
    entry->bufferQueued = 0;
    if (entry->provider.stop != nullptr)
        entry->provider.stop(deviceId);
    return true;
}

VRInputSubsystem::VRInputSubsystem(XRInputDeviceRegistry* registry)
    : m_Registry(registry)
    , m_AppliedEnabled(1)
    , m_Devices(kMemVR)
    , m_Haptics(nullptr)
    , m_Provider(nullptr)
{
}

void VRInputSubsystem::UpdateDevices(uint32_t)
{
    XRInputDeviceRegistry& registry = m_Registry != nullptr ? *m_Registry : GetXRInputDeviceRegistry();
    const uint8_t enabled = registry.IsEnabled() ? 1 : 0;
    if (enabled == m_AppliedEnabled)
        return;
    for (XRInputDevice* device : m_Devices)
    {
        if (enabled != 0)
            registry.ConnectDevice(device);
        else
            registry.DisconnectDevice(device);
    }
    m_AppliedEnabled = enabled;
}

int32_t VRInputSubsystem::HandleDeviceCommand(uint32_t command, uint64_t deviceId, void* buffer, uint32_t size)
{
    switch (command)
    {
        case kHapticCapabilitiesCommand:
        {
            HapticCapabilities capabilities;
            if (size != sizeof(HapticCapabilities) || buffer == nullptr || m_Haptics == nullptr ||
                !m_Haptics->GetHapticCapabilities(deviceId, capabilities))
                return 1;
            capabilities.bufferMaxSize = kMaxHapticBufferBytes;
            memcpy(buffer, &capabilities, sizeof capabilities);
            return 0;
        }
        case kHapticImpulseCommand:
        {
            HapticEntry* entry = m_Haptics != nullptr ? m_Haptics->Find(deviceId) : nullptr;
            if (size != 12 || buffer == nullptr || entry == nullptr || entry->capabilities.supportsImpulse == 0)
                return 1;
            m_Haptics->SendHapticImpulse(deviceId, ReadAt<int32_t>(buffer, 0), ReadAt<float>(buffer, 4), ReadAt<float>(buffer, 8));
            return 0;
        }
        case kHapticStateCommand:
        {
            HapticChannel state;
            if (size != 12 || buffer == nullptr || m_Haptics == nullptr ||
                !m_Haptics->GetHapticChannelState(deviceId, ReadAt<int32_t>(buffer, 0), state))
                return 1;
            WriteAt<int32_t>(buffer, 4, state.position);
            WriteAt<int32_t>(buffer, 8, state.queuedSamples);
            return 0;
        }
        case kHapticStopCommand:
            if (m_Haptics == nullptr)
                return 1;
            m_Haptics->StopHaptics(deviceId);
            return 0;
        case kHapticBufferCommand:
        {
            HapticEntry* entry = m_Haptics != nullptr ? m_Haptics->Find(deviceId) : nullptr;
            if (size != 8 + kMaxHapticBufferBytes || buffer == nullptr || entry == nullptr || entry->capabilities.supportsBuffer == 0)
                return 1;
            const uint32_t count = ReadAt<uint32_t>(buffer, 4);
            if (count > kMaxHapticBufferBytes)
                return 2;
            m_Haptics->SetHapticBuffer(deviceId, ReadAt<int32_t>(buffer, 0), static_cast<const uint8_t*>(buffer) + 8, count);
            return 0;
        }
        case kProviderCommand:
            if (m_Provider == nullptr || m_Provider->command == nullptr)
                return 1;
            m_Provider->command(15, deviceId);
            return 0;
        default: return 1;
    }
}

dynamic_array<uint64_t> VRInputSubsystem::GetDeviceIds() const
{
    dynamic_array<uint64_t> ids(kMemDynamicArray);
    for (const XRInputDevice* device : m_Devices)
        ids.push_back(device->definition.deviceId);
    return ids;
}

XRInputDevice* VRInputSubsystem::FindDevice(uint64_t deviceId)
{
    for (XRInputDevice* device : m_Devices)
        if (static_cast<uint32_t>(device->definition.deviceId) == static_cast<uint32_t>(deviceId))
            return device;
    return nullptr;
}

VRDeviceDescriptorList::VRDeviceDescriptorList()
    : m_Records(kMemVR)
{
}

int32_t VRDeviceDescriptorList::FindVRDeviceDescriptor(const char* id) const
{
    const core::string wanted(id, kMemVR);
    for (size_t i = 0; i < GetCount(); ++i)
        if (EqualIgnoringCase(DescriptorId(GetRecord(i)), wanted))
            return static_cast<int32_t>(i);
    return -1;
}

void VRDeviceDescriptorList::RegisterVRDeviceDescriptor(const void* record)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(record);
    const core::string id = DescriptorId(bytes);
    const BuildSettings* settings = GetBuildSettingsPtr();
    bool enabled = false;
    if (settings != nullptr)
        for (const core::string& name : settings->enabledVRDevices)
            enabled = enabled || EqualIgnoringCase(name, id);
    if (!enabled)
        return;
    const int32_t found = FindVRDeviceDescriptor(id.c_str());
    if (found >= 0)
        m_Records.erase(m_Records.begin() + found * kVRDeviceDescriptorSize, m_Records.begin() + (found + 1) * kVRDeviceDescriptorSize);
    m_Records.insert(m_Records.end(), bytes, bytes + kVRDeviceDescriptorSize);
}

VRInputSubsystem& GetVRInputSubsystem()
{
    return *s_Subsystem.Get();
}

VRDeviceDescriptorList& GetVRDeviceDescriptorList()
{
    return *s_Descriptors.Get();
}
