// The legacy VR input subsystem: the haptic device commands and their size rules, the enabled
// flag's connections, and the descriptor list of the enabled VR devices.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Modules/XR/Subsystems/Input/VRInputSubsystem.h"
#include "Modules/XR/Subsystems/Input/XRInputTestSupport.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/PluginInterface/PluginInterfaceRegistry.h"

namespace
{
// The low 32 bits are device number 1 and the high 32 bits are owner index 1, so the id does not
// fit in 32 bits.
constexpr uint64_t kDevice = 0x100000001ull;

// Clears the whole struct before setting three fields, so bufferMaxSize and reserved0 come out as
// 0. The capabilities test relies on that to tell stored or filled-in values from the provider's
// own.
bool Capabilities320(uint64_t, HapticCapabilities* capabilities)
{
    *capabilities = {};
    capabilities->supportsImpulse = 1;
    capabilities->supportsBuffer = 1;
    capabilities->bufferFrequencyHz = 320;
    return true;
}

// This counter and the code list below outlive each fixture, so a test resets them before it
// counts.
int s_Stops = 0;
void CountStop(uint64_t)
{
    ++s_Stops;
}

std::vector<int32_t> s_ProviderCodes;
void ProviderCommand(int32_t code, uint64_t)
{
    s_ProviderCodes.push_back(code);
}

class VRHaptics : public testing::Test
{
protected:
    void SetUp() override
    {
        HapticCapabilities capabilities = {};
        Capabilities320(kDevice, &capabilities);
        // Has to follow Capabilities320, which zeroes the struct. The mark is in the stored entry
        // only, so finding it in a reply shows that the entry's value was kept.
        capabilities.reserved0 = 0xAABBCCDD;
        // sendImpulse stays null, so impulses in these tests end up as samples in the channel,
        // where State can see them.
        HapticProviderFunctions provider;
        provider.getCapabilities = &Capabilities320;
        provider.stop = &CountStop;
        // Two channels make 0 and 1 valid and 2 the first index out of range.
        m_Map.AddDevice(kDevice, capabilities, 2, provider);
        m_Subsystem.SetHapticsMap(&m_Map);
    }

    HapticChannel State(int32_t channel)
    {
        // A helper that returns a value can't use the ASSERT macros, which return void. If the
        // lookup fails, the test is marked failed and goes on with whatever this state holds.
        HapticChannel state;
        EXPECT_TRUE(m_Map.GetHapticChannelState(kDevice, channel, state));
        return state;
    }
    int32_t Impulse(int32_t channel, float amplitude, float duration)
    {
        // The command's payload is 12 packed bytes: channel at 0, amplitude at 4, duration at 8.
        uint8_t payload[12];
        memcpy(payload, &channel, 4);
        memcpy(payload + 4, &amplitude, 4);
        memcpy(payload + 8, &duration, 4);
        return m_Subsystem.HandleDeviceCommand(kHapticImpulseCommand, kDevice, payload, sizeof payload);
    }

    XRInputDeviceRegistry m_Registry;
    VRInputSubsystem m_Subsystem{&m_Registry};
    HapticsMap m_Map;
};
}

// Amplitude 0.5 for 0.1 s at 320 samples a second fills 32 bytes with 127; a negative duration or
// amplitude, or a channel out of range, answers 0 and changes nothing.
TEST_F(VRHaptics, AnImpulseFillsTheChannelFromTheBufferFrequency)
{
    EXPECT_EQ(0, Impulse(1, 0.5f, 0.1f));
    HapticChannel state = State(1);
    EXPECT_EQ(32, state.queuedSamples);
    EXPECT_EQ(0, state.position);
    // The sample array may be longer than the queued count, so only its first 32 bytes are
    // compared.
    ASSERT_GE(state.samples.size(), 32u);
    EXPECT_EQ(std::vector<uint8_t>(32, 127), std::vector<uint8_t>(state.samples.begin(), state.samples.begin() + 32));
    // Each pass has one negative value: first amplitude 0.5 with duration -0.1, then amplitude
    // -0.5 with duration 0.1.
    for (const float amplitude : {0.5f, -0.5f})
        EXPECT_EQ(0, Impulse(0, amplitude, amplitude > 0.0f ? -0.1f : 0.1f));
    // A refused impulse still answers 0, the same as an accepted one, so only the state of channel
    // 0 can show that nothing was queued.
    EXPECT_EQ(0, Impulse(2, 0.5f, 0.1f));
    EXPECT_EQ(0, State(0).queuedSamples);
    EXPECT_TRUE(State(0).samples.empty());
    // 320 samples a second for 1e9 seconds is 3.2e11 samples, which is also beyond what the
    // int32_t sample count can hold.
    EXPECT_EQ(0, Impulse(0, 1.0f, 1.0e9f)) << "more samples than any buffer";
    EXPECT_TRUE(State(0).samples.empty());
}

// Sample buffers: 4,096 bytes go in, 4,097 answer 2; the payload is exactly 4,104 bytes.
TEST_F(VRHaptics, SampleBuffersHoldAtMost4096Bytes)
{
    std::vector<uint8_t> payload(8 + 4096, 9);
    const int32_t channel = 0;
    memcpy(payload.data(), &channel, 4);
    // The payload size is the same in both passes and only the count field changes, so the answer
    // 2 comes from the count. The valid count goes first, so the 4,096 checked afterwards also
    // shows that the refused call left the queue alone.
    for (const uint32_t count : {4096u, 4097u})
    {
        memcpy(payload.data() + 4, &count, 4);
        EXPECT_EQ(count == 4096 ? 0 : 2, m_Subsystem.HandleDeviceCommand(kHapticBufferCommand, kDevice, payload.data(), uint32_t(payload.size())));
    }
    EXPECT_EQ(4096, State(0).queuedSamples);
    // The count field still holds 4097 here, yet the answer is 1 and not 2: the payload size is
    // judged before the count.
    EXPECT_EQ(1, m_Subsystem.HandleDeviceCommand(kHapticBufferCommand, kDevice, payload.data(), uint32_t(payload.size() - 1)));
    EXPECT_EQ(1, m_Subsystem.HandleDeviceCommand(kHapticBufferCommand, kDevice, nullptr, uint32_t(payload.size())));
}

// State needs 12 bytes (8 answer 1); capabilities report 4096 as the largest buffer; stop clears
// the queued samples when a buffer was queued and tells the provider; the provider command and
// unknown commands.
TEST_F(VRHaptics, StateCapabilitiesStopAndOtherCommands)
{
    // 320 samples a second for 0.05 s gives the 16 samples that the state reply must report.
    Impulse(1, 1.0f, 0.05f);
    uint8_t state[12] = {};
    const int32_t channel = 1;
    // Request and reply share one buffer: the channel goes in at offset 0, the position comes back
    // at 4 and the queued count at 8.
    memcpy(state, &channel, 4);
    EXPECT_EQ(1, m_Subsystem.HandleDeviceCommand(kHapticStateCommand, kDevice, state, 8));
    EXPECT_EQ(0, m_Subsystem.HandleDeviceCommand(kHapticStateCommand, kDevice, state, 12));
    int32_t position = -1, count = -1;
    memcpy(&position, state + 4, 4);
    memcpy(&count, state + 8, 4);
    EXPECT_EQ(0, position);
    EXPECT_EQ(16, count);

    HapticCapabilities capabilities = {};
    EXPECT_EQ(0, m_Subsystem.HandleDeviceCommand(kHapticCapabilitiesCommand, kDevice, &capabilities, 20));
    // Neither the stored entry nor the provider sets this field, so the command path itself must
    // fill in the limit.
    EXPECT_EQ(4096u, capabilities.bufferMaxSize);
    EXPECT_EQ(0xAABBCCDDu, capabilities.reserved0);
    EXPECT_EQ(1, m_Subsystem.HandleDeviceCommand(kHapticCapabilitiesCommand, kDevice + 1, &capabilities, 20)) << "unknown device";

    s_Stops = 0;
    // Only an impulse was sent, so the flag is set by hand to make the stop clear the queued
    // samples.
    m_Map.Find(kDevice)->bufferQueued = 1;
    EXPECT_EQ(0, m_Subsystem.HandleDeviceCommand(kHapticStopCommand, kDevice, nullptr, 0));
    EXPECT_EQ(1, s_Stops);
    EXPECT_EQ(0, State(1).queuedSamples);
    EXPECT_EQ(0, m_Map.Find(kDevice)->bufferQueued);

    s_ProviderCodes.clear();
    // Without a provider table the command counts as not handled. With one, the provider receives
    // code 15.
    EXPECT_EQ(1, m_Subsystem.HandleDeviceCommand(kProviderCommand, kDevice, nullptr, 0));
    VRProviderTable table;
    table.command = &ProviderCommand;
    m_Subsystem.SetProviderTable(&table);
    EXPECT_EQ(0, m_Subsystem.HandleDeviceCommand(kProviderCommand, kDevice, nullptr, 0));
    EXPECT_EQ(std::vector<int32_t>{15}, s_ProviderCodes);
    EXPECT_EQ(1, m_Subsystem.HandleDeviceCommand(0x12345678u, kDevice, nullptr, 0));
    m_Subsystem.SetHapticsMap(nullptr);
    EXPECT_EQ(1, m_Subsystem.HandleDeviceCommand(kHapticStopCommand, kDevice, nullptr, 0));
}

// The registry's enabled flag going from 1 to 0 disconnects every device once; 0 again changes
// nothing; back to 1 connects them.
TEST_F(VRHaptics, TheEnabledFlagConnectsAndDisconnectsTheDevices)
{
    xr_test::RecordingListener listener(m_Registry);
    XRInputDevice a, b;
    a.definition.name = "A";
    b.definition.name = "B";
    a.definition.deviceId = 1;
    b.definition.deviceId = 2;
    m_Subsystem.AddDevice(&a);
    m_Subsystem.AddDevice(&b);
    // AddDevice only appends to the subsystem's own list, so the devices are connected to the
    // registry separately.
    m_Registry.ConnectDevice(&a);
    m_Registry.ConnectDevice(&b);
    // Drops the calls recorded while connecting, so the counts below cover only the flag changes.
    listener.m_Calls.clear();
    m_Registry.SetEnabled(false);
    // The first update applies the cleared flag and the second finds it already applied, which
    // leaves two calls rather than four.
    m_Subsystem.UpdateDevices(0);
    m_Subsystem.UpdateDevices(1);
    EXPECT_EQ((std::vector<std::string>{"listener disconnected A", "listener disconnected B"}), listener.m_Calls);
    m_Registry.SetEnabled(true);
    m_Subsystem.UpdateDevices(0);
    // Two disconnections plus two connections.
    EXPECT_EQ(4u, listener.m_Calls.size());
    EXPECT_EQ(&b, m_Subsystem.FindDevice(0xFFFF000000000002ull)) << "the low 32 bits find the device";
    const dynamic_array<uint64_t> ids = m_Subsystem.GetDeviceIds();
    EXPECT_EQ((std::vector<uint64_t>{1, 2}), std::vector<uint64_t>(ids.begin(), ids.end()));
}

namespace
{
std::vector<uint8_t> Descriptor(const char* id, uint8_t mark)
{
    // The mark fills every byte after the id, so the record's last byte tells which registration
    // it came from.
    std::vector<uint8_t> record(kVRDeviceDescriptorSize, mark);
    memcpy(record.data(), id, strlen(id) + 1);
    return record;
}
}

// Only descriptors of enabled VR devices are kept (the name compared ignoring case); the same id
// again keeps the newer record at the end; registration reaches the list through the plug-in
// interface.
TEST(VRDeviceDescriptors, OnlyEnabledDevicesAndTheNewestRecordPerId)
{
    EnsureSceneGraphStarted();
    BuildSettings* settings =
        static_cast<BuildSettings*>(Object::Produce(nullptr, &BuildSettings::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    ASSERT_NE(nullptr, settings);
    // The previous manager is kept so that the slot can be given back at the end.
    Object* previous = GetManagerFromTable(kBuildSettingsSlot);
    SetManagerPtrInTable(kBuildSettingsSlot, settings);
    settings->enabledVRDevices.push_back(core::string("Cardboard"));
    settings->enabledVRDevices.push_back(core::string("Other"));

    // Mirrors the start of the registered interface: the function pointer must be its first member
    // for the cast below to reach it.
    struct LegacyInterface
    {
        void (*RegisterVRDeviceDescriptor)(const void* record);
    };
    void* found = GetPluginInterfaceRegistry().FindInterfaceByWords(kLegacyVRInterfaceFirst, kLegacyVRInterfaceSecond);
    ASSERT_NE(nullptr, found);
    const auto registerDescriptor = static_cast<LegacyInterface*>(found)->RegisterVRDeviceDescriptor;
    VRDeviceDescriptorList& list = GetVRDeviceDescriptorList();
    // The marks kept after each call are 1; still 1, as Unlisted is refused; 1 and 3; then 3 and
    // 4, because the second Cardboard removes the first despite the different case.
    registerDescriptor(Descriptor("cardBOARD", 1).data());
    registerDescriptor(Descriptor("Unlisted", 2).data());
    registerDescriptor(Descriptor("Other", 3).data());
    registerDescriptor(Descriptor("Cardboard", 4).data());
    registerDescriptor(std::vector<uint8_t>(kVRDeviceDescriptorSize, 'C').data()); // an id without its NUL
    // The list is shared by the whole process and may already hold records, so positions are
    // counted from its end.
    ASSERT_GE(list.GetCount(), 2u);
    const size_t last = list.GetCount() - 1;
    EXPECT_EQ(-1, list.FindVRDeviceDescriptor("Unlisted"));
    EXPECT_EQ(int32_t(last), list.FindVRDeviceDescriptor("CARDBOARD")) << "the newer record, at the end";
    EXPECT_EQ(int32_t(last - 1), list.FindVRDeviceDescriptor("other"));
    EXPECT_EQ(4, list.GetRecord(last)[kVRDeviceDescriptorSize - 1]);
    EXPECT_STREQ("Cardboard", reinterpret_cast<const char*>(list.GetRecord(last)));
    EXPECT_EQ(3, list.GetRecord(last - 1)[kVRDeviceDescriptorSize - 1]);

    // The slot is restored before the settings are destroyed, so it never points to a dead object.
    SetManagerPtrInTable(kBuildSettingsSlot, previous);
    DestroySingleObject(settings);
}
