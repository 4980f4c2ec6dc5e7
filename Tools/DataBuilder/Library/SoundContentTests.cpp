// The content's sounds built into audio clips: format and resource from the file, the clips
// loaded back through the persistent manager and rendered on the kit's manual clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManagerTestSupport.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Platform/AudioKit/AudioKitTestSupport.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/File/FileVFS.h"
#include "Tools/DataBuilder/Library/DataBuilderTestSupport.h"
#include "Tools/DataBuilder/Library/SoundContent.h"

namespace
{
constexpr double kTone = 440.0;
constexpr size_t kFrames = 48000; // one second

// Writes the same tone as a WAV and as an Ogg Vorbis file for each test, so that differences
// between the rendered clips come from the format or load type and not from the material.
class BuiltSoundTest : public ManualClockAudioTest
{
protected:
    void SetUp() override
    {
        ManualClockAudioTest::SetUp();
        mkdir((m_Dir / "Content").c_str(), 0755);
        mkdir((m_Dir / "Content/Sounds").c_str(), 0755);
        const std::vector<float> tone = audiotest::Tone(kTone, audiotest::kRate, kFrames, 1);
        // The samples are stored as 16-bit PCM, which is the bit depth the first test expects of
        // the clip.
        const std::vector<uint8_t> wave = audiotest::WaveBytes(tone, 1, audiotest::kRate, false);
        // At quality 0.2 the encoder keeps the tone's level within 0.7% (at 0.8 and above it is about 1.1% louder).
        const std::vector<uint8_t> ogg = audiotest::OggBytes(tone, 1, audiotest::kRate, 0.2f);
        ASSERT_TRUE(vfs_test::WriteWholeFile(m_Dir / "Content/Sounds/Tone.wav", std::string(wave.begin(), wave.end())));
        ASSERT_TRUE(vfs_test::WriteWholeFile(m_Dir / "Content/Sounds/Tone.ogg", std::string(ogg.begin(), ogg.end())));
    }
    void TearDown() override
    {
        // The built files are unloaded while the audio system of the base fixture is still up, so
        // this must come before its TearDown.
        UnloadBuiltFiles(m_Loaded);
        ManualClockAudioTest::TearDown();
    }
    void WriteSettings(const std::string& resources) { WriteResourceSettings(m_Dir / "Content", resources); }
    // The rendered mix of the clip played alone from the start, one channel of it.
    std::vector<float> Play(AudioClip& clip, unsigned int blocks)
    {
        // Played through a channel made directly from the clip. For a streamed clip this is also
        // what opens its sound, so the clip's resource file must be reachable at this point.
        SoundChannel channel = clip.CreateChannel(false, 0);
        EXPECT_TRUE(channel.IsValid()) << clip.GetName();
        // The mix is interleaved stereo, so each block needs kBlock * 2 floats.
        std::vector<float> out(size_t(blocks) * audiotest::kBlock * 2);
        EXPECT_EQ(FMOD_OK, VuzadAudioKitRenderBlocks(m_Manager->GetSoundSystem(), blocks, out.data()));
        if (channel.IsValid())
            channel->Stop();
        std::vector<float> left(out.size() / 2);
        // Takes samples 0, 2, 4 and so on, which are the left channel; the result has blocks *
        // kBlock samples.
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = out[2 * i];
        return left;
    }

    vfs_test::TempDirectory m_Dir;
    // Paths are added before the file is loaded, so TearDown also unloads it when an assertion
    // ends the test early.
    std::vector<std::string> m_Loaded;
};
}

TEST_F(BuiltSoundTest, WaveAndOggClipsLoadWithTheirFormatAndRenderTheSameToneAndTheBuildRepeatsByteForByte)
{
    WriteSettings(R"({"id": "Wave", "path": "Sounds/Wave", "sound": "Sounds/Tone.wav"},
                     {"id": "Ogg", "path": "Sounds/Ogg", "sound": "Sounds/Tone.ogg"},
                     {"id": "Streamed", "path": "Sounds/Streamed", "sound": "Sounds/Tone.ogg", "fields": {"m_LoadType": 2}})");
    const BuilderRun run = Build(m_Dir / "Content", m_Dir / "Data");
    ASSERT_EQ(0, run.exitCode) << run.output;
    const BuilderRun again = Build(m_Dir / "Content", m_Dir / "Again");
    ASSERT_EQ(0, again.exitCode) << again.output;
    const std::map<std::string, std::string> first = ReadFolder(m_Dir / "Data");
    // Both folders are compared as maps from file name to content, so a missing, extra or
    // differing file fails. EXPECT_TRUE keeps a failure from printing the binary contents.
    EXPECT_TRUE(first == ReadFolder(m_Dir / "Again"));
    ASSERT_EQ(1u, first.count("resources.assets.resS"));

    // The clips name their resource file as the data folder holds it.
    char previous[4096];
    // The clips' resource name is relative, so it resolves against the working directory. That
    // directory belongs to the whole process: it is saved here and put back after the last clip
    // has played, since the streamed clip reads its file as late as that.
    ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
    ASSERT_EQ(0, chdir((m_Dir / "Data").c_str()));
    const std::string assets = m_Dir / "Data/resources.assets";
    m_Loaded.push_back(assets);
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(assets.c_str())));
    // The identifiers 1, 2 and 3 follow the order of the entries in the settings.
    AudioClip* wave = Loaded<AudioClip>(assets, 1);
    AudioClip* ogg = Loaded<AudioClip>(assets, 2);
    AudioClip* streamed = Loaded<AudioClip>(assets, 3);
    ASSERT_TRUE(wave != nullptr && ogg != nullptr && streamed != nullptr);
    struct Expected
    {
        AudioClip* clip;
        int32_t bits;
        int32_t compression;
    };
    for (const Expected& e : {Expected{wave, 16, 0}, Expected{ogg, 16, kSoundCompressionVorbis}, Expected{streamed, 16, kSoundCompressionVorbis}})
    {
        SCOPED_TRACE(e.clip->GetName());
        // All three are named after the file's stem, not after their "id" or "path" in the
        // settings.
        EXPECT_STREQ("Tone", e.clip->GetName());
        EXPECT_EQ(1, e.clip->m_Channels);
        EXPECT_EQ(audiotest::kRate, e.clip->m_Frequency);
        EXPECT_EQ(e.bits, e.clip->m_BitsPerSample);
        EXPECT_EQ(e.compression, e.clip->m_CompressionFormat);
        EXPECT_NEAR(1.0f, e.clip->GetLength(), 0.001f);
        EXPECT_EQ("resources.assets.resS", std::string(e.clip->m_Resource.m_Source.c_str()));
        // Each clip's bytes begin at a 16-byte boundary of the shared resource file, whatever the
        // size of the clip before it.
        EXPECT_EQ(0u, e.clip->m_Resource.m_Offset % 16);
    }
    // Both clips come from the same Ogg file, so the load type must not change the stored data.
    EXPECT_EQ(ogg->m_Resource.m_Size, streamed->m_Resource.m_Size);
    // The authored "m_LoadType" of 2 has to survive the build, which sets just the name, format
    // and resource itself.
    EXPECT_NE(0u, streamed->GetFMODMode() & FMOD_CREATESTREAM);
    // The preloaded clips got their sounds from the loader's hook, integrated as they woke; the
    // streamed clip opens its sound when it first plays.
    for (AudioClip* preloaded : {wave, ogg})
    {
        EXPECT_EQ(nullptr, preloaded->GetPendingInstance());
        EXPECT_EQ(SoundHandle::kLoaded, preloaded->GetLoadState()) << preloaded->GetInstanceID();
    }
    EXPECT_FALSE(streamed->GetSound().IsValid());

    const unsigned int blocks = 40;
    const std::vector<float> fromWave = Play(*wave, blocks);
    const std::vector<float> fromOgg = Play(*ogg, blocks);
    const std::vector<float> fromStream = Play(*streamed, blocks);
    ASSERT_EQ(0, chdir(previous));
    const size_t count = fromWave.size();
    for (const std::vector<float>* samples : {&fromWave, &fromOgg, &fromStream})
    {
        const double peak = audiotest::Goertzel(samples->data(), count, 1, kTone, audiotest::kRate);
        // The neighbours are 20 and 40 Hz away on either side. A wrong playback rate shows up
        // here: 48000 Hz data played at 44100 Hz would sound at 440 * 44100 / 48000 = 404 Hz, and
        // the bin at 400 would come too close to the one at 440.
        for (double other : {400.0, 420.0, 460.0, 480.0})
            EXPECT_GT(peak, 100.0 * audiotest::Goertzel(samples->data(), count, 1, other, audiotest::kRate)) << other;
    }
    const double rmsWave = audiotest::Rms(fromWave.data(), count, 1);
    // Rules out silence, which would also make the ratio below a division by zero.
    EXPECT_GT(rmsWave, 0.2);
    // The 1% tolerance leaves room for the 0.7% the encoder may change at quality 0.2; the 1.1% of
    // the higher qualities would fail.
    EXPECT_NEAR(1.0, audiotest::Rms(fromOgg.data(), count, 1) / rmsWave, 0.01);
    // The stream renders what the same data renders from memory.
    for (size_t i = 0; i < count; ++i)
        ASSERT_NEAR(fromOgg[i], fromStream[i], 1e-6f) << i;
}

TEST_F(BuiltSoundTest, ASoundFileThatIsNeitherWaveNorOggIsAnErrorNamingTheFile)
{
    // The file can be read, but 2000 bytes of 'M' have neither a RIFF nor an Ogg header, so no
    // decoder is tried and the initial format error stands.
    ASSERT_TRUE(vfs_test::WriteWholeFile(m_Dir / "Content/Sounds/Song.mod", std::string(2000, 'M')));
    WriteSettings(R"({"id": "Song", "path": "Sounds/Song", "sound": "Sounds/Song.mod"})");
    const BuilderRun run = Build(m_Dir / "Content", m_Dir / "Data");
    EXPECT_NE(0, run.exitCode);
    EXPECT_NE(std::string::npos, run.output.find("Sounds/Song.mod is neither a WAV")) << run.output;
    // The first two names are refused by SoundNameFault before any file is opened: one lies
    // outside "Sounds/", the other climbs out of it through "..". The third name is well formed
    // and fails when the file is read.
    ExpectMediaFaults(m_Dir / "Content",
                      m_Dir / "Data",
                      "sound",
                      {{"Art/Tone.wav", "a sound is a file inside the content's \"Sounds\" folder"},
                       {"Sounds/../Tone.wav", "no empty, \".\" or \"..\" folders"},
                       {"Sounds/Missing.wav", "the sound file"}});
}

// Covers the way from authored JSON to the mixer's constant. The JSON gives arrays without their
// lengths, so the counts checked below have to be derived from the arrays during the build.
TEST_F(BuiltSoundTest, AnAuthoredMixerIsBuiltWithEveryArrayOfItsConstant)
{
    // Two groups, a send into a receive, two snapshots with a transition, an exposed parameter.
    WriteSettings(R"({"id": "Start", "class": "AudioMixerSnapshot", "fields": {"m_Name": "Start", "m_AudioMixer": "Mixer"}},
        {"id": "Mixer", "path": "Mixers/Main", "class": "AudioMixer", "fields": {
            "m_Name": "Main", "m_Snapshots": ["Start"], "m_StartSnapshot": "Start", "m_SuspendThreshold": -60,
            "m_MixerConstant": {
                "groups": [{"parentConstantIndex": -1, "volumeIndex": 0, "pitchIndex": 2},
                           {"parentConstantIndex": 0, "volumeIndex": 1, "pitchIndex": 2, "solo": true}],
                "groupGUIDs": [{"data[0]": 1}, {"data[0]": 2}],
                "effects": [{"type": -3, "groupConstantIndex": 1, "sendTargetEffectIndex": 1, "wetMixLevelIndex": 0,
                             "prevEffectIndex": 4294967295, "parameterIndices": [1]},
                            {"type": -4, "groupConstantIndex": 0, "sendTargetEffectIndex": 4294967295, "wetMixLevelIndex": 4294967295,
                             "prevEffectIndex": 4294967295}],
                "effectGUIDs": [{"data[3]": 7}, {}],
                "numSideChainBuffers": 1,
                "snapshots": [{"nameHash": 1, "values": [0, -6, 1], "transitionTypes": [4], "transitionIndices": [1]},
                              {"nameHash": 2, "values": [-3, -12, 1]}],
                "snapshotGUIDs": [{}, {}],
                "groupNameBuffer": [77, 0, 67, 0],
                "snapshotNameBuffer": [83, 0],
                "pluginEffectNameBuffer": [],
                "exposedParameterNames": [305419896],
                "exposedParameterIndices": [1]}}})");
    const BuilderRun run = Build(m_Dir / "Content", m_Dir / "Data");
    ASSERT_EQ(0, run.exitCode) << run.output;
    const std::string assets = m_Dir / "Data/resources.assets";
    m_Loaded.push_back(assets);
    ASSERT_EQ(0, GetPersistentManager()->LoadFileCompletely(core::string(assets.c_str())));
    // The snapshot is listed first in the settings and has identifier 1, so the mixer is 2.
    AudioMixer* mixer = Loaded<AudioMixer>(assets, 2);
    ASSERT_NE(nullptr, mixer);
    EXPECT_STREQ("Main", mixer->GetName());
    EXPECT_EQ(-60.0f, mixer->m_SuspendThreshold);
    ASSERT_EQ(1u, mixer->m_Snapshots.size());
    // The settings name the snapshot by its "id"; the build turns that into a reference to the
    // object, which is followed here after loading.
    EXPECT_STREQ("Start", mixer->m_StartSnapshot->GetName());
    const audio::mixer::AudioMixerConstant& c = *mixer->GetConstant();
    // Checked before any element is read, because the arrays are reached through offsets and the
    // indexing below relies on them.
    ASSERT_TRUE(audio::mixer::IsValidAudioMixerConstant(c));
    ASSERT_EQ(2u, c.groupCount);
    EXPECT_EQ(0, c.groups[1].parentConstantIndex);
    EXPECT_TRUE(c.groups[1].solo);
    EXPECT_EQ(2u, c.groupGUIDs[1].data[0]);
    ASSERT_EQ(2u, c.effectCount);
    EXPECT_EQ(-3, c.effects[0].type);
    EXPECT_EQ(1u, c.effects[0].sendTargetEffectIndex);
    ASSERT_EQ(1u, c.effects[0].parameterCount);
    EXPECT_EQ(1u, c.effects[0].parameterIndices[0]);
    // The second effect has no "parameterIndices" in the settings, and its array comes back as a
    // null offset.
    EXPECT_TRUE(c.effects[1].parameterIndices.IsNull());
    EXPECT_EQ(7u, c.effectGUIDs[0].data[3]);
    EXPECT_EQ(1u, c.numSideChainBuffers);
    // The constant holds two snapshots although the mixer object lists one, so this count comes
    // from the constant's own array.
    ASSERT_EQ(2u, c.snapshotCount);
    // Group 1 has volumeIndex 1, which picks -12 from the second snapshot's values [-3, -12, 1].
    EXPECT_EQ(-12.0f, c.snapshots[1].values[1]);
    EXPECT_EQ(4u, c.snapshots[0].transitionTypes[0]);
    EXPECT_EQ(1u, c.snapshots[0].transitionIndices[0]);
    EXPECT_EQ(2u, c.snapshots[1].nameHash);
    ASSERT_EQ(4u, c.groupNameSize);
    // The buffer packs null-terminated names one after another: 77, 0, 67, 0 is "M" and "C". The
    // second name therefore starts at offset 2, and the size of 4 counts both terminators.
    EXPECT_STREQ("C", c.groupNameBuffer.Get() + 2);
    // The bytes 83, 0 are "S" and its terminator.
    EXPECT_EQ(2u, c.snapshotNameSize);
    // An array authored as empty ends up like one left out: size 0 and a null offset.
    EXPECT_EQ(0u, c.pluginEffectNameSize);
    EXPECT_TRUE(c.pluginEffectNameBuffer.IsNull());
    ASSERT_EQ(1u, c.exposedCount);
    EXPECT_EQ(305419896u, c.exposedParameterNames[0]);
    EXPECT_EQ(1u, c.exposedParameterIndices[0]);
    // Destroyed here, which frees the constant's arrays: unloading the file leaves its objects, and
    // the arrays are reached only through offsets, which the leak check does not follow.
    DestroySingleObject(mixer);
}
