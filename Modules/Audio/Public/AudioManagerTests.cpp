// The audio manager over the kit on its manual clock: the serialized settings and their repair,
// start-up, shutdown and restart, output selection and its fallbacks, pause on the DSP clock,
// device changes and the configuration-change reports.
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
class AudioManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = static_cast<AudioManager*>(Object::Produce(nullptr, &AudioManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        ASSERT_NE(nullptr, m_Manager);
        m_Manager->SetAutomaticOutputType(FMOD_OUTPUTTYPE_MANUALCLOCK);
        SetManagerPtrInTable(kAudioManagerSlot, m_Manager);
    }
    void TearDown() override
    {
        SetManagerPtrInTable(kAudioManagerSlot, nullptr);
        if (m_Manager != nullptr)
            DestroySingleObject(m_Manager);
        VuzadAudioKitSetDrivers(nullptr, 0);
        VuzadAudioKitRefuseSampleRate(0);
        VuzadAudioKitRefuseSpeakerModes(0);
        VuzadAudioKitFailOutputs(0);
    }
    AudioManager* Fresh()
    {
        return static_cast<AudioManager*>(Object::Produce(nullptr, &AudioManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    }
    void Render(unsigned int blocks) { ASSERT_EQ(FMOD_OK, VuzadAudioKitRenderBlocks(m_Manager->GetSoundSystem(), blocks, nullptr)); }
    static bool Logged(const ScopedLogCapture& log, const std::string& text)
    {
        for (const CapturedLogEntry& entry : log.GetEntries())
            if (entry.message.find(text) != std::string::npos)
                return true;
        return false;
    }

    AudioManager* m_Manager = nullptr;
};

int32_t ReadInt(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The stored form of version 1: the fields without the requested buffer size.
struct VersionOneSettings
{
    float volume = 1.0f, rolloff = 1.0f, doppler = 1.0f;
    int32_t speakerMode = 2, sampleRate = 0, dspBufferSize = 512, virtualVoices = 512, realVoices = 32;
    core::string spatializer, ambisonic;
    bool disable = false, virtualize = true;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(rolloff, "Rolloff Scale");
        transfer.Transfer(doppler, "Doppler Factor");
        transfer.Transfer(speakerMode, "Default Speaker Mode");
        transfer.Transfer(sampleRate, "m_SampleRate");
        transfer.Transfer(dspBufferSize, "m_DSPBufferSize");
        transfer.Transfer(virtualVoices, "m_VirtualVoiceCount");
        transfer.Transfer(realVoices, "m_RealVoiceCount");
        transfer.Transfer(spatializer, "m_SpatializerPlugin");
        transfer.Transfer(ambisonic, "m_AmbisonicDecoderPlugin");
        transfer.Transfer(disable, "m_DisableAudio");
        transfer.Transfer(virtualize, "m_VirtualizeEffects");
        transfer.Align();
    }
};
}

TEST_F(AudioManagerTest, SerializedCountsAndRatesAreClampedIntoTheirRanges)
{
    struct Case
    {
        int32_t realVoices, sampleRate, wantRealVoices, wantSampleRate;
    };
    const Case cases[] = {{0, -5, 1, 0}, {300, 200000, 255, 96000}, {32, 44100, 32, 44100}, {255, 96000, 255, 96000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.realVoices);
        m_Manager->SetRealVoiceCount(c.realVoices);
        m_Manager->SetSampleRate(c.sampleRate);
        const serialize_test::StoredForm form = serialize_test::StoreObject(*m_Manager);
        AudioManager* read = Fresh();
        serialize_test::ReadObjectTolerantly(form, *read);
        EXPECT_EQ(c.realVoices, read->GetRealVoiceCount());
        read->CheckConsistency();
        EXPECT_EQ(c.wantRealVoices, read->GetRealVoiceCount());
        EXPECT_EQ(c.wantSampleRate, read->GetSampleRate());
        DestroySingleObject(read);
    }
}

TEST_F(AudioManagerTest, PlugInNamesAreALengthTheBytesAndPaddingToFour)
{
    // Eight numbers of four bytes, then the spatializer's name and the decoder's.
    std::vector<uint8_t> bytes = serialize_test::StoreObject(*m_Manager).bytes;
    EXPECT_EQ(0, ReadInt(bytes, 32));
    EXPECT_EQ(0, ReadInt(bytes, 36));
    EXPECT_EQ(40u + 4u + 4u, bytes.size()); // two bools, two padding bytes, the requested size

    m_Manager->SetSpatializerPlugin("abcde");
    bytes = serialize_test::StoreObject(*m_Manager).bytes;
    EXPECT_EQ(5, ReadInt(bytes, 32));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 36, "abcde", 5));
    EXPECT_EQ(std::vector<uint8_t>(3, 0), std::vector<uint8_t>(bytes.begin() + 41, bytes.begin() + 44));
    EXPECT_EQ(0, ReadInt(bytes, 44));
    EXPECT_EQ(56u, bytes.size());
}

TEST_F(AudioManagerTest, VersionOneDataTakesTheBufferSizeAsTheRequestedOne)
{
    VersionOneSettings old;
    old.dspBufferSize = 1024;
    const serialize_test::StoredForm form = serialize_test::Store(old);
    m_Manager->SetRequestedDSPBufferSize(256);
    serialize_test::ReadObjectTolerantly(form, *m_Manager);
    EXPECT_EQ(1024, m_Manager->GetDSPBufferSize());
    EXPECT_EQ(1024, m_Manager->GetRequestedDSPBufferSize());

    // Version 2 data keeps its own requested size.
    m_Manager->SetRequestedDSPBufferSize(256);
    AudioManager* read = Fresh();
    serialize_test::ReadObjectTolerantly(serialize_test::StoreObject(*m_Manager), *read);
    EXPECT_EQ(256, read->GetRequestedDSPBufferSize());
    DestroySingleObject(read);
}
