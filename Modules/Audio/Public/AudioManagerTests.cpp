// The audio manager over the kit on its manual clock: the serialized settings and their repair,
// start-up, shutdown and restart, output selection and its fallbacks, pause on the DSP clock,
// device changes and the configuration-change reports.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioManagerTestSupport.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// The manager is in the table but not started: each test arranges the kit's drivers and failures
// first and then calls AwakeFromLoad, so that the start-up already meets them.
class AudioManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = ProduceManualClockAudioManager();
        ASSERT_NE(nullptr, m_Manager);
    }
    void TearDown() override
    {
        // The slot is emptied before the manager goes, so that nothing reached during its
        // destruction finds it through the table. m_Manager is null when the test has destroyed it
        // itself.
        SetManagerPtrInTable(kAudioManagerSlot, nullptr);
        if (m_Manager != nullptr)
            DestroySingleObject(m_Manager);
        // These kit settings belong to no sound system but to the whole process. Without the
        // reset, a refusal or a short driver list set by one test would reach the next one.
        VuzadAudioKitSetDrivers(nullptr, 0);
        VuzadAudioKitRefuseSampleRate(0);
        VuzadAudioKitRefuseSpeakerModes(0);
        VuzadAudioKitFailOutputs(0);
        VuzadAudioKitFailDrivers(0);
    }
    // A second manager that is not in the table. The fixture does not know it, so the caller
    // destroys it.
    AudioManager* Fresh()
    {
        return static_cast<AudioManager*>(Object::Produce(nullptr, &AudioManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    }
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with a clock
    // that has not moved as far as it expects.
    void Render(unsigned int blocks) { ASSERT_EQ(FMOD_OK, VuzadAudioKitRenderBlocks(m_Manager->GetSoundSystem(), blocks, nullptr)); }
    // Matches any part of a message, so the callers can leave out whatever the log puts before or
    // after the text.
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
    // The offset counts bytes and need not be aligned for an int32_t, hence the copy. The caller
    // makes sure that at + 4 lies within the bytes.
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
        // The stored version is what sends the reader down its path for old data. The field order
        // and names here stand for that old layout and must not follow later changes of the
        // manager.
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
        // Pads the two bools to four bytes. With empty names that is 32 bytes of numbers, 8 of
        // name lengths and 4 here, 44 in all, where the current form has 48.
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
    // One case lies below both ranges, one above, one inside and one exactly on the upper limits:
    // voices end up in 1 to 255 and rates in 0 to 96000.
    const Case cases[] = {{0, -5, 1, 0}, {300, 200000, 255, 96000}, {32, 44100, 32, 44100}, {255, 96000, 255, 96000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.realVoices);
        m_Manager->SetRealVoiceCount(c.realVoices);
        m_Manager->SetSampleRate(c.sampleRate);
        const serialize_test::StoredForm form = serialize_test::StoreObject(*m_Manager);
        AudioManager* read = Fresh();
        serialize_test::ReadObjectTolerantly(form, *read);
        // Reading alone does not clamp: a stored 0 comes back as 0 and becomes 1 only in
        // CheckConsistency below. This check keeps the two steps apart.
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
    // Eight numbers fill bytes 0 to 31, so the spatializer's length is at 32. It is empty and
    // takes no more than its length, which puts the decoder's length at 36.
    EXPECT_EQ(0, ReadInt(bytes, 32));
    EXPECT_EQ(0, ReadInt(bytes, 36));
    EXPECT_EQ(40u + 4u + 4u, bytes.size()); // two bools, two padding bytes, the requested size

    m_Manager->SetSpatializerPlugin("abcde");
    bytes = serialize_test::StoreObject(*m_Manager).bytes;
    // With five characters the layout is: length at 32, text at 36 to 40, padding at 41 to 43,
    // decoder length at 44. The bools with their padding and the requested size add 8 bytes after
    // 48, which gives 56.
    EXPECT_EQ(5, ReadInt(bytes, 32));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 36, "abcde", 5));
    // The padding must be zeros and not leftovers, so that equal settings give equal bytes.
    EXPECT_EQ(std::vector<uint8_t>(3, 0), std::vector<uint8_t>(bytes.begin() + 41, bytes.begin() + 44));
    EXPECT_EQ(0, ReadInt(bytes, 44));
    EXPECT_EQ(56u, bytes.size());
}

TEST_F(AudioManagerTest, VersionOneDataTakesTheBufferSizeAsTheRequestedOne)
{
    VersionOneSettings old;
    // 1024 is neither the 512 of the struct's default nor the 256 set on the manager below, so the
    // expected values can only have come from the stored data.
    old.dspBufferSize = 1024;
    const serialize_test::StoredForm form = serialize_test::Store(old);
    // A value already in the manager must not survive: version 1 data has no requested size, and
    // the reader has to overwrite this one with the buffer size.
    m_Manager->SetRequestedDSPBufferSize(256);
    serialize_test::ReadObjectTolerantly(form, *m_Manager);
    EXPECT_EQ(1024, m_Manager->GetDSPBufferSize());
    EXPECT_EQ(1024, m_Manager->GetRequestedDSPBufferSize());

    // Version 2 data keeps its own requested size.
    m_Manager->SetRequestedDSPBufferSize(256);
    AudioManager* read = Fresh();
    // The manager now holds a buffer size of 1024 and a requested size of 256. Were the version 1
    // rule applied here too, 1024 would come back.
    serialize_test::ReadObjectTolerantly(serialize_test::StoreObject(*m_Manager), *read);
    EXPECT_EQ(256, read->GetRequestedDSPBufferSize());
    DestroySingleObject(read);
}

TEST_F(AudioManagerTest, StartUpMakesTheGroupTreeAndTheClockUnitAndRestartLeavesNoKitObjectBehind)
{
    // Taken before the start-up, so it is the count that must be reached again once the manager is
    // destroyed at the end.
    const int before = VuzadAudioKitLiveObjectCount();
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_NE(nullptr, m_Manager->GetSoundSystem());
    EXPECT_EQ("FMODEx/1.00.00", std::string(m_Manager->GetKitVersionText().c_str()));
    FMOD::ChannelGroup* master = m_Manager->GetMasterGroup();
    ASSERT_NE(nullptr, master);
    // master -> FX_IgnoreVol -> FX_UseVol, master -> NoFX_IgnoreVol -> NoFX_UseVol.
    const char* names[2][2] = {{"FX_IgnoreVol", "FX_UseVol"}, {"NoFX_IgnoreVol", "NoFX_UseVol"}};
    int groups = 0;
    // The order of the groups counts as well as their names: index 0 must be the FX branch and
    // index 1 the NoFX branch.
    master->getNumGroups(&groups);
    ASSERT_EQ(2, groups);
    for (int i = 0; i < 2; ++i)
    {
        FMOD::ChannelGroup* top = nullptr;
        FMOD::ChannelGroup* inner = nullptr;
        char name[32] = {};
        master->getGroup(i, &top);
        top->getName(name, sizeof(name));
        EXPECT_STREQ(names[i][0], name);
        top->getGroup(0, &inner);
        inner->getName(name, sizeof(name));
        EXPECT_STREQ(names[i][1], name);
    }
    char unitName[32] = {};
    ASSERT_NE(nullptr, m_Manager->GetMasterDSP());
    // The null arguments are the details of the unit that the test does not ask for.
    m_Manager->GetMasterDSP()->getInfo(unitName, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ("MasterDSP", unitName);
    const unsigned int block = m_Manager->GetDSPBufferLength();
    // The manual clock moves only when blocks are rendered, so the mix clock is exactly three
    // block lengths here, whatever the length is.
    Render(3);
    EXPECT_EQ(3u * block, m_Manager->GetHostState().mixClock);

    const int running = VuzadAudioKitLiveObjectCount();
    m_Manager->RestartSoundSystem();
    // An equal count means that the restart released as many objects as it made. One group or unit
    // left over from the old system would raise it.
    EXPECT_EQ(running, VuzadAudioKitLiveObjectCount());
    // The mix clock starts again with the new system instead of carrying on from three blocks.
    EXPECT_EQ(0u, m_Manager->GetHostState().mixClock);
    Render(2);
    EXPECT_EQ(2u * block, m_Manager->GetHostState().mixClock);

    DestroySingleObject(m_Manager);
    // Tells TearDown that the manager is gone, since it would otherwise be destroyed a second
    // time.
    m_Manager = nullptr;
    EXPECT_EQ(before, VuzadAudioKitLiveObjectCount());
}

TEST_F(AudioManagerTest, OnlyAConfigurationChangeRestartsWhenTheSettingsAreApplied)
{
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    Render(4);
    // The clock serves as the sign of a restart in this test: a new system begins at 0, so a clock
    // that is not 0 and does not change shows that the old one is still running.
    const uint64_t clock = m_Manager->GetDSPClock();
    ASSERT_GT(clock, 0u);
    // The volume is a setting but no part of the configuration: applying it reaches the running
    // groups and leaves the system alone.
    m_Manager->SetVolume(0.25f);
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(clock, m_Manager->GetDSPClock());
    float volume = 0.0f;
    m_Manager->GetChannelGroupFXUseVolume()->getVolume(&volume);
    EXPECT_EQ(0.25f, volume);
    // The outer group stays at full volume, so sounds routed there do not follow the volume
    // setting.
    m_Manager->GetChannelGroupFXIgnoreVolume()->getVolume(&volume);
    EXPECT_EQ(1.0f, volume);

    m_Manager->SetRequestedDSPBufferSize(512);
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    // Back at 0 without any rendering: the new buffer size could only be had by a restart.
    EXPECT_EQ(0u, m_Manager->GetDSPClock());
    EXPECT_EQ(512u, m_Manager->GetDSPBufferLength());
    EXPECT_EQ(512, m_Manager->GetDSPBufferSize());
}

TEST_F(AudioManagerTest, ARequestedBufferSizeOfZeroKeepsTheFirstStartUpsLengthAcrossRestarts)
{
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    // The length the first start-up arrived at is what a request of 0 must lead back to. It is
    // read from the manager so that the test does not depend on the kit's default.
    const unsigned int first = m_Manager->GetDSPBufferLength();
    m_Manager->SetRequestedDSPBufferSize(256);
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(256u, m_Manager->GetDSPBufferLength());
    // 0 asks for the first length, not for the one in use: the 256 of the step before must not
    // stay.
    m_Manager->SetRequestedDSPBufferSize(0);
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(first, m_Manager->GetDSPBufferLength());
    // A plain restart with the request still at 0 must not drift to another length either.
    m_Manager->RestartSoundSystem();
    EXPECT_EQ(first, m_Manager->GetDSPBufferLength());
}

TEST_F(AudioManagerTest, SpeakerModesFollowTheDriverExceptTheMatrixModeAndARefusedModeFallsBackToStereo)
{
    const VuzadAudioKitDriver stereo = {"Stereo", {1, 0, 0, {}}, 48000, FMOD_SPEAKERMODE_STEREO};
    VuzadAudioKitSetDrivers(&stereo, 1);
    struct Case
    {
        int32_t setting;
        unsigned int refused;
        int32_t active;
        bool warned;
    };
    // On a stereo driver, mode 7 is kept, mode 6 quietly becomes 2, and mode 7 refused by the kit
    // becomes 2 with a warning. Neighbouring cases differ in their setting, so that each
    // AwakeFromLoad meets a changed configuration and starts the system anew.
    const Case cases[] = {{7, 0, 7, false}, {6, 0, 2, false}, {7, 1u << 7, 2, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setting);
        // A new capture for each case, so that a warning from one is not counted for the next.
        ScopedLogCapture log;
        // Bit n of the mask refuses mode n, so 1u << 7 refuses mode 7 alone and leaves stereo, the
        // fallback, available.
        VuzadAudioKitRefuseSpeakerModes(c.refused);
        m_Manager->SetSpeakerMode(c.setting);
        m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
        FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
        m_Manager->GetSoundSystem()->getSpeakerMode(&mode);
        EXPECT_EQ(c.active, int32_t(mode));
        // The setting keeps what the user asked for, even when the system runs in another mode.
        EXPECT_EQ(c.setting, m_Manager->GetSpeakerMode());
        EXPECT_EQ(c.warned,
                  Logged(log,
                         "FMOD could not set speaker mode to the one specified in the project settings (" + std::to_string(c.setting) +
                             "). Falling back to stereo."));
    }
}

TEST_F(AudioManagerTest, ARefusedCustomRateWarnsAndRunsAtTheKitsRateKeepingTheSetting)
{
    ScopedLogCapture log;
    // Only this one rate is refused, so the fallback of 48000 can still be set.
    VuzadAudioKitRefuseSampleRate(22050);
    m_Manager->SetSampleRate(22050);
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_TRUE(Logged(log, "FMOD failed to set the software format to the custom sample rate 22050, trying software fallback rate 48000"));
    EXPECT_EQ(48000, m_Manager->GetOutputSampleRate());
    // The rate in use and the setting part ways here: the fallback must not be written into the
    // setting.
    EXPECT_EQ(22050, m_Manager->GetSampleRate());
}

TEST_F(AudioManagerTest, WithOnlyTheNoSoundOutputAudioRunsSilentlyAndAPlayerResumeRestartsIt)
{
    ScopedLogCapture log;
    // One bit for each output type. The no-sound output is not in the mask and is what remains to
    // fall back on.
    VuzadAudioKitFailOutputs(1u << FMOD_OUTPUTTYPE_MANUALCLOCK);
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_NE(nullptr, m_Manager->GetMasterGroup());
    FMOD_OUTPUTTYPE output = FMOD_OUTPUTTYPE_AUTODETECT;
    m_Manager->GetSoundSystem()->getOutput(&output);
    EXPECT_EQ(FMOD_OUTPUTTYPE_NOSOUND, output);
    // Silent is not the same as disabled: the system and its groups exist, so sources and mixers
    // go on working.
    EXPECT_FALSE(m_Manager->IsAudioDisabled());
    const std::string text = IsInteractiveSession()
                                 ? "FMOD failed to initialize any audio devices, running on emulated software output with no sound."
                                 : "FMOD initialized on nosound output\n";
    EXPECT_NE(std::string::npos, log.GetConsoleText().find(text)) << log.GetConsoleText();
    EXPECT_EQ(IsInteractiveSession(), m_Manager->IsNoSoundFallback());
    // Outside an interactive session the no-sound output does not count as a fallback, so there is
    // nothing for a resume to bring back.
    if (!IsInteractiveSession())
        return;
    // Once the output works again, the resume of the player brings it back.
    VuzadAudioKitFailOutputs(0);
    // The restart hangs on the resume, so the player has to be paused first for the second call to
    // be a change.
    m_Manager->SetPlayerPaused(true);
    m_Manager->SetPlayerPaused(false);
    // The system is asked of the manager again, because a pointer kept from before the restart
    // would belong to the old one.
    m_Manager->GetSoundSystem()->getOutput(&output);
    EXPECT_EQ(FMOD_OUTPUTTYPE_MANUALCLOCK, output);
    EXPECT_FALSE(m_Manager->IsNoSoundFallback());
}

TEST_F(AudioManagerTest, WithNoOutputAtAllAudioIsDisabledAndTheEngineRunsOn)
{
    ScopedLogCapture log;
    // The shifts bind before the or, so both outputs are in the mask and even the silent fallback
    // cannot start.
    VuzadAudioKitFailOutputs(1u << FMOD_OUTPUTTYPE_MANUALCLOCK | 1u << FMOD_OUTPUTTYPE_NOSOUND);
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(nullptr, m_Manager->GetSoundSystem());
    EXPECT_TRUE(m_Manager->IsAudioDisabled());
    EXPECT_TRUE(Logged(log, "Unable to initalize any audio device (even FMOD nosound device)"));
    // The expected text is built from the manager's own error code. This fixes the form of the
    // message, while the check below only asks that the code is not 0.
    EXPECT_TRUE(Logged(log,
                       "FMOD failed to initialize the output device.: \"" + std::string(FMOD_ErrorString(m_Manager->GetLastErrorCode())) + "\" (" +
                           std::to_string(m_Manager->GetLastErrorCode()) + ")"));
    EXPECT_NE(0, m_Manager->GetLastErrorCode());
    // Every operation that needs the system answers neutrally.
    m_Manager->Update();
    m_Manager->SetPause(true);
    EXPECT_EQ(0u, m_Manager->GetDSPClock());
    EXPECT_EQ(0, m_Manager->GetOutputSampleRate());
    EXPECT_EQ(0, m_Manager->GetNumOutputDrivers());
}

TEST_F(AudioManagerTest, PausingTwiceRecordsTheStartOnceAndResumeAddsTheWholeSpan)
{
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    const unsigned int block = m_Manager->GetDSPBufferLength();
    Render(2);
    m_Manager->SetPause(true);
    // Two blocks were rendered before the pause, so the pause starts at 2 * block.
    EXPECT_EQ(2u * block, m_Manager->GetPauseStartTicks());
    Render(3);
    // The clock is at 5 * block here. Neither the second reason to pause nor the repeated call may
    // move the start.
    m_Manager->SetPlayerPaused(true);
    m_Manager->SetPause(true);
    EXPECT_EQ(2u * block, m_Manager->GetPauseStartTicks());
    Render(1);
    // The player is still paused, so this ends nothing and no ticks are added yet.
    m_Manager->SetPause(false);
    EXPECT_EQ(0u, m_Manager->GetAccumulatedPauseTicks());
    m_Manager->SetPlayerPaused(false);
    // The clock is at 6 * block and the pause began at 2 * block, so 4 * block is added at once,
    // when the last reason to pause ends. The start then returns to 0, which means no pause.
    EXPECT_EQ(4u * block, m_Manager->GetAccumulatedPauseTicks());
    EXPECT_EQ(0u, m_Manager->GetPauseStartTicks());
}

namespace
{
// Records the configuration-change reports; optionally changes the configuration from inside.
struct ReportRecorder
{
    // The members are static because the callback is registered as a plain function and gets no
    // object. Only one recorder can therefore be in use at a time.
    static inline int reports = 0;
    static inline bool restartInside = false;
    static inline int deepestDepth = 0;
    static void OnChanged()
    {
        ++reports;
        AudioManager* manager = GetAudioManagerPtr();
        // Keeps the greatest depth seen, since the depth has returned to 0 by the time a test can
        // look.
        deepestDepth = std::max(deepestDepth, manager->GetConfigurationChangeDepth());
        // The restart raises a report of its own from within this one, which is how the nesting
        // comes about.
        if (restartInside)
            manager->RestartSoundSystem();
    }
    ReportRecorder()
    {
        // Static values outlive the recorder, so each new one clears what the last test left.
        reports = 0;
        restartInside = false;
        deepestDepth = 0;
        GlobalCallbacks::Get().audioConfigurationChanged.Register(&OnChanged);
    }
    // Without this the handler would stay registered and go on counting, and perhaps restarting,
    // in later tests.
    ~ReportRecorder() { GlobalCallbacks::Get().audioConfigurationChanged.Unregister(&OnChanged); }
};

// The GUIDs differ, which is what the selection by GUID relies on. Tests also pass a count of 1
// with this array to take the second driver away.
const VuzadAudioKitDriver kTwoDrivers[2] = {{"Speakers", {0x11, 1, 2, {3}}, 48000, FMOD_SPEAKERMODE_STEREO},
                                            {"Headphones", {0x22, 1, 2, {4}}, 44100, FMOD_SPEAKERMODE_STEREO}};
}

TEST_F(AudioManagerTest, ADeviceListChangeOnTheDefaultDeviceSelectsDriverZeroAgainAndReportsIt)
{
    VuzadAudioKitSetDrivers(kTwoDrivers, 2);
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_EQ(2, m_Manager->GetNumOutputDrivers());
    // Set directly on the system and not through the manager, which still regards the default
    // device as chosen. The return to driver 0 can then be seen.
    ASSERT_EQ(FMOD_OK, m_Manager->GetSoundSystem()->setDriver(1));
    // Registered after the start-up, so that the counts cover only what the test does from here
    // on.
    ReportRecorder recorder;
    VuzadAudioKitRaiseDeviceListChanged(m_Manager->GetSoundSystem());
    m_Manager->Update();
    int driver = -1;
    m_Manager->GetSoundSystem()->getDriver(&driver);
    EXPECT_EQ(0, driver);
    EXPECT_EQ(1, recorder.reports);
    // Selecting the driver again was enough, so no restart is left waiting.
    EXPECT_FALSE(m_Manager->IsResetRequested());
    // Nothing more to report on the next frame.
    m_Manager->Update();
    EXPECT_EQ(1, recorder.reports);
}

TEST_F(AudioManagerTest, SelectingADeviceByGUIDSwitchesOnceAndTheGUIDInUseReportsNothing)
{
    VuzadAudioKitSetDrivers(kTwoDrivers, 2);
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    ReportRecorder recorder;
    uint8_t headphones[16];
    // The manager takes the GUID as 16 raw bytes, here in the order in which the struct lies in
    // memory.
    std::memcpy(headphones, &kTwoDrivers[1].guid, 16);
    EXPECT_TRUE(m_Manager->SelectOutputDeviceByGUID(headphones));
    m_Manager->Update();
    EXPECT_EQ(1, recorder.reports);
    // A GUID already in use is a success but no change, so the count stays at 1 after the next
    // update.
    EXPECT_TRUE(m_Manager->SelectOutputDeviceByGUID(headphones));
    m_Manager->Update();
    EXPECT_EQ(1, recorder.reports);
    // The first byte is 9 and the rest are 0, which matches neither driver. The call must fail and
    // leave the headphones selected, as the check at the end confirms.
    uint8_t unknown[16] = {9};
    EXPECT_FALSE(m_Manager->SelectOutputDeviceByGUID(unknown));
    // A device-list change follows the chosen device by its GUID.
    VuzadAudioKitRaiseDeviceListChanged(m_Manager->GetSoundSystem());
    m_Manager->Update();
    int driver = -1;
    m_Manager->GetSoundSystem()->getDriver(&driver);
    // With a chosen device the list change keeps driver 1, where the default device would go to
    // driver 0.
    EXPECT_EQ(1, driver);
}

TEST_F(AudioManagerTest, ADriverThatCannotStartGivesTheDeviceBackToThePreviousDriverAndReportsNothing)
{
    VuzadAudioKitSetDrivers(kTwoDrivers, 2);
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    ReportRecorder recorder;
    // Bit n stands for driver n, so the headphones are still listed and can be found by GUID but
    // cannot start.
    VuzadAudioKitFailDrivers(1u << 1);
    uint8_t headphones[16];
    std::memcpy(headphones, &kTwoDrivers[1].guid, 16);
    EXPECT_FALSE(m_Manager->SelectOutputDeviceByGUID(headphones));
    int driver = -1;
    m_Manager->GetSoundSystem()->getDriver(&driver);
    // A failed switch must not leave the system without a device: driver 0, in use before, is
    // selected again.
    EXPECT_EQ(0, driver);
    m_Manager->Update();
    // Nothing has changed in the end, so an update after the failed attempt has nothing to report.
    EXPECT_EQ(0, recorder.reports);
    // Once the driver starts again, the same GUID selects it.
    VuzadAudioKitFailDrivers(0);
    EXPECT_TRUE(m_Manager->SelectOutputDeviceByGUID(headphones));
    m_Manager->GetSoundSystem()->getDriver(&driver);
    EXPECT_EQ(1, driver);
}

TEST_F(AudioManagerTest, AHandlerThatChangesTheConfigurationIsStoppedOnTheThirdNestedReport)
{
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    ReportRecorder recorder;
    // Set after the recorder's constructor, which clears it, and after the start-up, so that the
    // nesting begins with the restart below.
    ReportRecorder::restartInside = true;
    ScopedLogCapture log;
    m_Manager->RestartSoundSystem();
    // The restart gives report 1 at depth 1. Its handler restarts and gives report 2 at depth 2.
    // That handler restarts too, but the third report is logged and not delivered.
    EXPECT_EQ(2, ReportRecorder::reports);
    EXPECT_EQ(2, ReportRecorder::deepestDepth);
    EXPECT_TRUE(Logged(log,
                       "It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted "
                       "after two recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response "
                       "to device changes."));
    // The depth must return to 0 after an abort, or later reports would be held to be nested and
    // dropped.
    EXPECT_EQ(0, m_Manager->GetConfigurationChangeDepth());
}

TEST_F(AudioManagerTest, AFailedReselectionAfterADeviceChangeRestartsOnTheNextUpdate)
{
    VuzadAudioKitSetDrivers(kTwoDrivers, 2);
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    uint8_t headphones[16];
    std::memcpy(headphones, &kTwoDrivers[1].guid, 16);
    ASSERT_TRUE(m_Manager->SelectOutputDeviceByGUID(headphones));
    // Lets the report of the selection go out before the recorder is registered, so that it is not
    // counted below.
    m_Manager->Update();
    // The headphones are unplugged.
    VuzadAudioKitSetDrivers(kTwoDrivers, 1);
    ScopedLogCapture log;
    ReportRecorder recorder;
    // Moves the clock away from 0, without which the 0 expected at the end would not prove a
    // restart.
    Render(2);
    VuzadAudioKitRaiseDeviceListChanged(m_Manager->GetSoundSystem());
    m_Manager->Update();
    EXPECT_TRUE(Logged(log, "Default audio device was changed, but the audio system failed to initialize it. Attempting to reset sound system."));
    // The failed selection and the restart that follows count as one change for the listeners.
    EXPECT_EQ(1, recorder.reports);
    EXPECT_FALSE(m_Manager->IsResetRequested());
    EXPECT_EQ(0u, m_Manager->GetDSPClock());
}

TEST(AudioFileCallbacksTest, AShortReadAnswersEndOfFileWithTheCountAndMissingObjectsTheirCodes)
{
    // The callbacks open files through the virtual file system, which this test has to set up
    // itself as it uses no fixture.
    vfs_test::EnsureVirtualFileSystem();
    const std::string path = testing::TempDir() + "audio-file-callbacks.bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fwrite("0123456789", 1, 10, file);
    std::fclose(file);

    unsigned int size = 0;
    void* handle = nullptr;
    ASSERT_EQ(FMOD_OK, audiofile::Open(path.c_str(), 0, &size, &handle, nullptr));
    EXPECT_EQ(10u, size);
    char buffer[16] = {};
    unsigned int read = 0;
    EXPECT_EQ(FMOD_OK, audiofile::Read(handle, buffer, 4, &read, nullptr));
    EXPECT_EQ(4u, read);
    // Six of the ten bytes are left and 16 are asked for. The result is end of file, but the six
    // bytes and their count are valid, so a caller must not throw them away on this code.
    EXPECT_EQ(FMOD_ERR_FILE_EOF, audiofile::Read(handle, buffer, 16, &read, nullptr));
    EXPECT_EQ(6u, read);
    EXPECT_EQ(0, std::memcmp(buffer, "456789", 6));
    // The position counts from the start of the file: from 8 there are two bytes left for the read
    // of four.
    EXPECT_EQ(FMOD_OK, audiofile::Seek(handle, 8, nullptr));
    EXPECT_EQ(FMOD_ERR_FILE_EOF, audiofile::Read(handle, buffer, 4, &read, nullptr));
    EXPECT_EQ(2u, read);
    EXPECT_EQ(FMOD_OK, audiofile::Close(handle, nullptr));

    // With no handle, reading and seeking answer one code and closing another.
    EXPECT_EQ(FMOD_ERR_NO_OBJECT, audiofile::Read(nullptr, buffer, 4, &read, nullptr));
    EXPECT_EQ(FMOD_ERR_NO_OBJECT, audiofile::Seek(nullptr, 0, nullptr));
    EXPECT_EQ(FMOD_ERR_FILE_BAD, audiofile::Close(nullptr, nullptr));
    EXPECT_EQ(FMOD_ERR_FILE_NOTFOUND, audiofile::Open((path + ".missing").c_str(), 0, &size, &handle, nullptr));
    std::remove(path.c_str());
}

namespace
{
// A source over a kit channel, recording what the manager does with it.
struct TestSource final : AudioSourceEntry
{
    FMOD::Channel* channel = nullptr;
    bool scheduled = false;
    int pauseStates = 0;
    int updates = 0;
    bool HasChannel() override { return channel != nullptr; }
    void SetStartClock(uint64_t clock) override
    {
        // The kit takes the 64-bit clock as two 32-bit halves, the high one first. StartDelay puts
        // them together again.
        channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(clock >> 32), unsigned(clock & 0xFFFFFFFFu));
        scheduled = true;
    }
    void ApplyPauseState() override { ++pauseStates; }
    void FixedUpdate() override {}
    void Update() override { ++updates; }
    uint64_t StartDelay() const
    {
        unsigned int hi = 0, lo = 0;
        channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined.
        return uint64_t(hi) << 32 | lo;
    }
};
}

TEST_F(AudioManagerTest, PendingSourcesStartByTheSignOfTheirStartTimeAndJoinTheActiveOnes)
{
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    FMOD::System* system = m_Manager->GetSoundSystem();
    const std::vector<uint8_t> wave = audiotest::WaveBytes(audiotest::Tone(440.0, 48000, 4800), 1, 48000, true);
    FMOD_CREATESOUNDEXINFO info = {};
    // The kit needs the structure's size to read it, and the length because a sound in memory has
    // no file to take it from.
    info.cbsize = sizeof(info);
    info.length = unsigned(wave.size());
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(FMOD_OK, system->createSound(reinterpret_cast<const char*>(wave.data()), FMOD_2D | FMOD_OPENMEMORY, &info, &sound));
    const unsigned int block = m_Manager->GetDSPBufferLength();
    Render(2);
    // A pause of three blocks makes the accumulated ticks differ from 0, so that the absolute
    // start time below shows whether they are added.
    m_Manager->SetPause(true);
    Render(3);
    m_Manager->SetPause(false);
    ASSERT_EQ(3u * block, m_Manager->GetAccumulatedPauseTicks());

    TestSource now, later, absolute, withoutChannel;
    // Started paused, so that no source is heard before the manager has set its start time.
    for (TestSource* source : {&now, &later, &absolute})
        ASSERT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, sound, true, &source->channel));
    // The sign picks the case: 0 starts at once, a negative value is a delay from now, and a
    // positive one is a point in time. The last entry has no channel to schedule.
    m_Manager->AddPendingSource(&now, 0.0);
    m_Manager->AddPendingSource(&later, -0.5);
    m_Manager->AddPendingSource(&absolute, 1.0);
    m_Manager->AddPendingSource(&withoutChannel, 0.0);
    // Nothing is rendered between this read and the update, so it is the clock that the delay is
    // counted from.
    const uint64_t clock = m_Manager->GetDSPClock();
    m_Manager->Update();

    EXPECT_FALSE(now.scheduled);
    EXPECT_EQ(0u, now.StartDelay());
    EXPECT_TRUE(later.scheduled);
    // Half a second at 48000 samples a second is 24000 samples after the present clock.
    EXPECT_EQ(clock + 24000u, later.StartDelay());
    EXPECT_TRUE(absolute.scheduled);
    // One second is sample 48000, moved on by the three blocks of pause, because the clock ran on
    // through the pause while the audio time stood still.
    EXPECT_EQ(48000u + 3u * block, absolute.StartDelay());
    const std::vector<AudioSourceEntry*> active(m_Manager->GetActiveSources().begin(), m_Manager->GetActiveSources().end());
    // The sources join in the order in which they were added, and the one without a channel is
    // missing.
    EXPECT_EQ((std::vector<AudioSourceEntry*>{&now, &later, &absolute}), active);
    EXPECT_EQ(1, now.pauseStates);
    // A source is updated in the same update that makes it active, not one frame later.
    EXPECT_EQ(1, now.updates);
    EXPECT_EQ(0, withoutChannel.updates);

    // The skipped entry was dropped; a removed source leaves the active list.
    m_Manager->RemoveSource(&later);
    m_Manager->Update();
    EXPECT_EQ(2u, m_Manager->GetActiveSources().size());
    EXPECT_EQ(2, now.updates);
    EXPECT_EQ(1, later.updates);
    // The sound was made by the manager's system, so it is released while TearDown has not yet
    // destroyed that system.
    sound->release();
}
