#pragma once
// What the engine keeps of the built-in VR device providers on the input side: an input subsystem
// that presents the legacy VR devices as XR input devices, connects or disconnects them with the
// registry's enabled flag, and serves the haptic device commands (capabilities, impulses, sample
// buffers, channel state, stop) and one provider command; the list of VR device descriptors the
// providers register through their plug-in interface; the XR frame's profiler markers. No provider
// exists in this program: the subsystem is made but never added to the registry. Main thread.
#include <cstdint>
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"
#include "Runtime/Core/Containers/hash_map.h"

inline constexpr uint32_t kHapticCapabilitiesCommand = 0x58484330u; // 'XHC0'
inline constexpr uint32_t kHapticImpulseCommand = 0x58484930u;      // 'XHI0'
inline constexpr uint32_t kHapticStateCommand = 0x58485330u;        // 'XHS0'
inline constexpr uint32_t kHapticStopCommand = 0x58485354u;         // 'XHST'
inline constexpr uint32_t kHapticBufferCommand = 0x58485530u;       // 'XHU0'
inline constexpr uint32_t kProviderCommand = 0x58524330u;           // 'XRC0'
inline constexpr uint32_t kMaxHapticBufferBytes = 4096;
inline constexpr size_t kVRDeviceDescriptorSize = 864;
inline constexpr uint64_t kLegacyVRInterfaceFirst = 0x3C1FEEFF22F14E65ull;
inline constexpr uint64_t kLegacyVRInterfaceSecond = 0x80CCBA4F19682DF3ull;

#pragma pack(push, 1)
struct HapticCapabilities
{
    uint32_t reserved0;
    uint8_t supportsImpulse;
    uint8_t supportsBuffer;
    uint8_t reserved1[2];
    uint32_t bufferFrequencyHz;
    uint32_t bufferMaxSize;
    uint32_t reserved2;
};
#pragma pack(pop)
static_assert(sizeof(HapticCapabilities) == 20, "20 bytes");

// A provider's haptic functions; any may be missing.
struct HapticProviderFunctions
{
    bool (*sendImpulse)(uint64_t deviceId, int32_t channel, float amplitude, float duration) = nullptr;
    bool (*getCapabilities)(uint64_t deviceId, HapticCapabilities* capabilities) = nullptr;
    void (*stop)(uint64_t deviceId) = nullptr;
};

struct HapticChannel
{
    HapticChannel();

    dynamic_array<uint8_t> samples;
    int32_t queuedSamples;
    int32_t position;
};

struct HapticEntry
{
    HapticEntry();

    uint64_t deviceId;
    HapticCapabilities capabilities;
    dynamic_array<HapticChannel> channels;
    int32_t bufferQueued;
    HapticProviderFunctions provider;
};

struct HapticsMapHash
{
    uint32_t operator()(uint32_t key) const { return key * 0x5497FDB5u; }
};

class HapticsMap
{
public:
    HapticsMap();

    HapticEntry& AddDevice(uint64_t deviceId, const HapticCapabilities& capabilities, int32_t channelCount, const HapticProviderFunctions& provider);
    HapticEntry* Find(uint64_t deviceId);

    bool GetHapticCapabilities(uint64_t deviceId, HapticCapabilities& out);
    bool SendHapticImpulse(uint64_t deviceId, int32_t channel, float amplitude, float duration);
    bool SetHapticBuffer(uint64_t deviceId, int32_t channel, const uint8_t* bytes, uint32_t count);
    bool GetHapticChannelState(uint64_t deviceId, int32_t channel, HapticChannel& out);
    bool StopHaptics(uint64_t deviceId);

private:
    HapticChannel* Channel(uint64_t deviceId, int32_t channel);

    hash_map<uint32_t, HapticEntry, HapticsMapHash> m_Entries;
};

// The provider's own command function.
struct VRProviderTable
{
    void (*command)(int32_t code, uint64_t deviceId) = nullptr;
};

class VRInputSubsystem : public IXRInputSubsystem
{
public:
    explicit VRInputSubsystem(XRInputDeviceRegistry* registry = nullptr);

    void UpdateDevices(uint32_t updateKind) override;
    // 0 handled, 1 not handled, 2 invalid size.
    int32_t HandleDeviceCommand(uint32_t command, uint64_t deviceId, void* buffer, uint32_t size) override;
    XRInputDevice* GetDevice(uint64_t deviceId) { return FindDevice(deviceId); }
    // The devices' ids in order, in a new array.
    dynamic_array<uint64_t> GetDeviceIds() const;
    // The first device whose id has the same low 32 bits.
    XRInputDevice* FindDevice(uint64_t deviceId) override;

    // Where a provider would hand over its devices, haptics and table (none in this program).
    void AddDevice(XRInputDevice* device) { m_Devices.push_back(device); }
    void SetHapticsMap(HapticsMap* map) { m_Haptics = map; }
    void SetProviderTable(const VRProviderTable* table) { m_Provider = table; }

private:
    XRInputDeviceRegistry* m_Registry;
    uint8_t m_AppliedEnabled;
    dynamic_array<XRInputDevice*> m_Devices;
    HapticsMap* m_Haptics;
    const VRProviderTable* m_Provider;
};

// The descriptors the providers registered, 864 bytes each, beginning with their id.
class VRDeviceDescriptorList
{
public:
    VRDeviceDescriptorList();

    // Kept only when an enabled VR device of the build settings has the id (ignoring ASCII case);
    // an earlier record of the id goes, the copy is appended.
    void RegisterVRDeviceDescriptor(const void* record);
    // The first record whose id equals the given one ignoring ASCII case, or -1.
    int32_t FindVRDeviceDescriptor(const char* id) const;
    size_t GetCount() const { return m_Records.size() / kVRDeviceDescriptorSize; }
    const uint8_t* GetRecord(size_t index) const { return m_Records.data() + index * kVRDeviceDescriptorSize; }

private:
    dynamic_array<uint8_t> m_Records;
};

VRInputSubsystem& GetVRInputSubsystem();
VRDeviceDescriptorList& GetVRDeviceDescriptorList();
