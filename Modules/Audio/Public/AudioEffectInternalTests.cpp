// Native audio effects over the manager on the kit's manual clock, with the test plug-in loaded
// twice as two libraries: the registry's entries and their kit descriptions, and a gain effect
// applied to the rendered mix through its kit unit.
#include <cstring>
#include <gtest/gtest.h>
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/provider/AudioSampleProviderChannel.h"
#include "Modules/Audio/Public/sound/SoundTestSupport.h"
#include "Runtime/Misc/Plugins.h"
#include "VzTestPaths.h"

namespace
{
// Registers test plug-in libraries with the process's plug-in list, refreshes the manager's effect
// registry from it, and checks the entries, their kit descriptions and the units made from them. A
// test adds libraries first and then looks an effect up by name, which itself refreshes the
// registry. The plug-in list is reached without the manager, so the fixture empties it before and
// after each test. Entries belong to the registry, while units made from them belong to the test
// and are released by it.
class AudioEffectTest : public SoundFileTest
{
protected:
    void SetUp() override
    {
        SoundFileTest::SetUp();
        ClearNativePlugins();
    }
    void TearDown() override
    {
        ClearNativePlugins();
        SoundFileTest::TearDown();
    }
    static void AddLibrary(const char* path)
    {
        // A failed ASSERT here returns from this helper alone; the calling test goes on, with no
        // library added.
        void* library = PluginLoad(path, true);
        ASSERT_NE(nullptr, library) << path;
        NativePluginRecord record;
        record.audioEffectDefinitions = reinterpret_cast<int32_t (*)(void**)>(PluginLookupSymbol(library, "VuzadTestAudioEffectDefinitions"));
        ASSERT_NE(nullptr, record.audioEffectDefinitions);
        AddNativePlugin(record);
    }
    AudioEffectInternal* Find(const char* name)
    {
        int32_t count = 0;
        AudioEffectInternal** effects = RefreshEffectRegistry(*m_Manager, count);
        // Built-in entries have no definition, so the null check must come before the name
        // comparison.
        for (int32_t i = 0; i < count; ++i)
            if (effects[i]->GetDefinition() != nullptr && std::strcmp(effects[i]->GetDefinition()->name, name) == 0)
                return effects[i];
        return nullptr;
    }
};

// The steady level of the left channel in the last rendered block.
float SteadyLevel(const std::vector<float>& out)
{
    // Samples are interleaved left, right, so the second to last is the last frame's left one:
    // with 8 samples (4 frames), index 6. The buffer must hold at least one frame.
    return out[out.size() - 2];
}
}

TEST_F(AudioEffectTest, TwoLibrariesOfferingOneNameGiveOneEntry)
{
    AddLibrary(VZ_TEST_AUDIO_EFFECT_A);
    AddLibrary(VZ_TEST_AUDIO_EFFECT_B);
    int32_t count = 0;
    ASSERT_NE(nullptr, RefreshEffectRegistry(*m_Manager, count));
    // Each library offers the same three names, so six definitions collapse to three entries.
    EXPECT_EQ(3, count);
    EXPECT_EQ(1024u, m_Manager->GetEffects().capacity());
    // A second refresh keeps the same records.
    AudioEffectInternal* gain = Find("Vuzad Test Gain");
    EXPECT_EQ(gain, Find("Vuzad Test Gain"));
}

TEST_F(AudioEffectTest, TheKitDescriptionCopiesTheDefinition)
{
    AddLibrary(VZ_TEST_AUDIO_EFFECT_A);
    const AudioEffectInternal* gain = Find("Vuzad Test Gain");
    ASSERT_NE(nullptr, gain);
    const FMOD_DSP_DESCRIPTION& description = *gain->GetDescription();
    EXPECT_STREQ("Vuzad Test Gain", description.name);
    // Fatal on a mismatch, because the lines below index the first parameter.
    ASSERT_EQ(1, description.numparameters);
    EXPECT_STREQ("Gain", description.paramdesc[0].name);
    EXPECT_STREQ("x", description.paramdesc[0].label);
    EXPECT_EQ(0.0f, description.paramdesc[0].min);
    EXPECT_EQ(2.0f, description.paramdesc[0].max);
    EXPECT_EQ(0.5f, description.paramdesc[0].defaultval);
    EXPECT_STREQ("Factor applied to every sample", description.paramdesc[0].description);
    // Compares addresses, not text: the check above showed equal text, this one shows that the
    // description does not point into the plug-in's memory.
    EXPECT_NE(gain->GetDefinition()->parameters[0].description, description.paramdesc[0].description) << "an owned copy";

    const AudioEffectInternal* knobless = Find("Vuzad Test Pass Through");
    ASSERT_NE(nullptr, knobless);
    EXPECT_EQ(0, knobless->GetDescription()->numparameters);
    EXPECT_EQ(nullptr, knobless->GetDescription()->paramdesc);

    const AudioEffectInternal* longNames = Find("Vuzad Test Long Names");
    ASSERT_NE(nullptr, longNames);
    // The plug-in fills all 16 bytes with "DryWetMixtureAmt" and no terminator. The kit field is
    // 16 bytes too and needs one, so 15 characters survive; the unit "PercentOfSignals" loses its
    // last letter the same way.
    EXPECT_STREQ("DryWetMixtureAm", longNames->GetDescription()->paramdesc[0].name);
    EXPECT_STREQ("PercentOfSignal", longNames->GetDescription()->paramdesc[0].label);
}

TEST_F(AudioEffectTest, ALibraryThatGoesTakesItsEntriesButBuiltInEntriesStay)
{
    AddLibrary(VZ_TEST_AUDIO_EFFECT_A);
    int32_t count = 0;
    RefreshEffectRegistry(*m_Manager, count);
    // Pushed straight into the registry's list, which then owns it, so it has to be allocated the
    // way the registry frees its entries. It lands behind the three library entries.
    m_Manager->GetEffects().push_back(VZ_NEW(AudioEffectInternal, kMemAudio)(int32_t(FMOD_DSP_TYPE_LOWPASS)));
    ClearNativePlugins();
    AudioEffectInternal** effects = RefreshEffectRegistry(*m_Manager, count);
    // Four entries shrink to one, and the built-in one moves from index 3 to 0.
    ASSERT_EQ(1, count);
    EXPECT_EQ(int32_t(FMOD_DSP_TYPE_LOWPASS), effects[0]->GetBuiltinType());
    FMOD::DSP* lowpass = effects[0]->CreateDSP(m_Manager->GetSoundSystem(), nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, lowpass);
    lowpass->release();
    // Disabled audio has no registry.
    m_Manager->SetDisableAudio(true);
    EXPECT_EQ(nullptr, RefreshEffectRegistry(*m_Manager, count));
    EXPECT_EQ(0, count);
    m_Manager->SetDisableAudio(false);
}

TEST_F(AudioEffectTest, TheGainPlugInAtHalfHalvesTheRenderedSamples)
{
    AddLibrary(VZ_TEST_AUDIO_EFFECT_A);
    const uint32_t id = CreateSampleProvider(2, audiotest::kRate);
    AudioSampleProviderChannel* channel = AudioSampleProviderChannel::Create(id);
    ASSERT_NE(nullptr, channel);
    AudioSampleProviderHandle provider;
    AcquireSampleProvider(id, provider);
    const std::vector<float> level(2 * 8 * audiotest::kBlock, 0.8f);
    // The call takes frames, so the sample count is halved for two channels. Nothing more is
    // queued later; all renders below draw on these 8 * kBlock frames.
    provider->QueueSampleFrames(level.data(), uint32_t(level.size() / 2));
    const float plain = SteadyLevel(Render(2));
    ASSERT_NEAR(0.8f, plain, 1e-6f);

    AudioEffectInternal* gain = Find("Vuzad Test Gain");
    ASSERT_NE(nullptr, gain);
    FMOD::DSP* unit = gain->CreateDSP(m_Manager->GetSoundSystem(), nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, unit);
    EXPECT_EQ(2, gain->GetReferenceCount()) << "the unit's state holds the record";
    FMOD::Channel* kitChannel = channel->GetChannel().Get()->GetFMODChannel();
    ASSERT_EQ(FMOD_OK, kitChannel->addDSP(unit, nullptr));
    // The effect's create callback stores a gain of 0.5, so about 0.8 becomes 0.4 without any
    // parameter being set.
    EXPECT_FLOAT_EQ(0.5f * plain, SteadyLevel(Render(1)));
    // Parameters reach the effect through the kit.
    ASSERT_EQ(FMOD_OK, unit->setParameter(0, 1.0f));
    EXPECT_FLOAT_EQ(plain, SteadyLevel(Render(1)));
    float value = 0.0f;
    ASSERT_EQ(FMOD_OK, unit->getParameter(0, &value, nullptr, 0));
    EXPECT_EQ(1.0f, value);

    unit->release();
    // Releasing the unit drops its reference and leaves the registry entry's own.
    EXPECT_EQ(1, gain->GetReferenceCount());
    AudioSampleProviderChannel::Destroy(channel);
    provider.Reset();
    RemoveSampleProvider(id);
}

TEST_F(AudioEffectTest, SpatializersGetTheirOwnDataAndListenerReadersTheManagersCache)
{
    AddLibrary(VZ_TEST_AUDIO_EFFECT_A);
    EXPECT_EQ(nullptr, FindSpatializer(*m_Manager)) << "no spatializer named";
    m_Manager->SetSpatializerPlugin("Vuzad Test Gain");
    // The name matches, but the gain effect has no flags, so the spatializer mask filters it out
    // before names count.
    EXPECT_EQ(nullptr, FindSpatializer(*m_Manager)) << "not a spatializer";
    m_Manager->SetSpatializerPlugin("Vuzad Test Long Names");
    AudioEffectInternal* spatializer = FindSpatializer(*m_Manager);
    ASSERT_NE(nullptr, spatializer);
    EXPECT_STREQ("Vuzad Test Long Names", spatializer->GetDefinition()->name);

    struct Case
    {
        const char* effect;
        bool ownData;
        bool listenerCache;
    };
    // One case per outcome: the spatializer flag gives the unit its own data, the listener data
    // flag gives the manager's shared cache, and no flags give null.
    for (const Case& c :
         {Case{"Vuzad Test Long Names", true, false}, Case{"Vuzad Test Pass Through", false, true}, Case{"Vuzad Test Gain", false, false}})
    {
        // A non-null marker that is never dereferenced: the gain case passes only if CreateDSP
        // writes null rather than leaving the pointer alone.
        AudioSpatializerData* data = reinterpret_cast<AudioSpatializerData*>(1);
        FMOD::DSP* unit = Find(c.effect)->CreateDSP(m_Manager->GetSoundSystem(), nullptr, nullptr, nullptr, &data);
        ASSERT_NE(nullptr, unit) << c.effect;
        EXPECT_EQ(c.listenerCache, data == &m_Manager->GetListenerMatrixCache()) << c.effect;
        EXPECT_EQ(c.ownData || c.listenerCache, data != nullptr) << c.effect;
        if (c.ownData)
        {
            Matrix4x4f identity;
            identity.SetIdentity();
            EXPECT_EQ(0, std::memcmp(&identity, &data->listenerMatrix, sizeof(identity))) << c.effect;
            EXPECT_EQ(0, std::memcmp(&identity, &data->sourceMatrix, sizeof(identity))) << c.effect;
        }
        unit->release();
    }
    m_Manager->SetSpatializerPlugin("");
}
