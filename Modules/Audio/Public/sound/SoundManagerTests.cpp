// The sound layer over the kit on its manual clock: shared sounds, load states and pending
// channels, releasing, buffered channel parameters, and the clips' kit modes.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <thread>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioManagerTestSupport.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Modules/Audio/Public/sound/SoundTestSupport.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// Without the non-blocking flag the open is finished when GetHandle returns, so tests that use
// this mode can assert kLoaded at once and get a kit channel straight away.
constexpr FMOD_MODE kSample = 0x52 | FMOD_CREATESAMPLE;
// The same mode with a non-blocking open: GetHandle returns while the kit still works on its own,
// which is how tests reach the loading state and pending channels. It also differs from kSample as
// a mode, so the two never share an instance.
constexpr FMOD_MODE kLoadingSample = kSample | FMOD_NONBLOCKING;

class SoundLayerTest : public SoundFileTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the assertion after it needs a sound manager. A
        // fatal failure in here makes the test body not run at all.
        SoundFileTest::SetUp();
        ASSERT_NE(nullptr, GetSoundManager());
        // Two tones one after the other in one resource file.
        m_Tone = audiotest::WaveBytes(audiotest::Tone(440.0, audiotest::kRate, 24000), 1, audiotest::kRate, false);
        // Half as long as the first tone and an octave higher, so both length and pitch tell which
        // of the two a sound really read. At 48000 frames a second the first lasts 500 ms and this
        // one 250 ms.
        m_Other = audiotest::WaveBytes(audiotest::Tone(880.0, audiotest::kRate, 12000), 1, audiotest::kRate, false);
        std::vector<uint8_t> both = m_Tone;
        // Each tone is a complete wave file of its own, so the second one starts at byte
        // m_Tone.size() and is m_Other.size() bytes long. Tests use that pair to get a sound that
        // differs from the first tone's.
        both.insert(both.end(), m_Other.begin(), m_Other.end());
        m_Path = Write("tones.resource", both);
    }
    StreamedResource Resource(uint64_t offset, uint64_t size) const
    {
        StreamedResource resource;
        // m_Path is a member of the fixture, so the characters pointed to last for the whole test,
        // whichever way the resource holds them.
        resource.m_Source = m_Path.c_str();
        resource.m_Offset = offset;
        resource.m_Size = size;
        return resource;
    }
    StreamedResource FirstTone() const { return Resource(0, m_Tone.size()); }
    SoundManager& Sounds() { return *GetSoundManager(); }
    // Waits (real time) until the kit has finished opening the instance's bank, without an update.
    static FMOD_OPENSTATE WaitForKit(SoundHandle::Instance* instance)
    {
        // Starting at the loading state lets the loop run at least once. It gives up after 5000
        // rounds of at least 1 ms and then returns the loading state, so a stuck open fails the
        // caller's assertion instead of hanging the test.
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        for (int i = 0; i < 5000 && state == FMOD_OPENSTATE_LOADING; ++i)
        {
            // The bank is asked when there is one, otherwise the sound itself. With neither, or
            // when the query fails, the state is put back to loading and polled again, so a failed
            // open ends the wait only once the kit reports a state other than loading.
            FMOD::Sound* bank = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
            unsigned int percent = 0;
            bool starving = false, busy = false;
            if (bank == nullptr || bank->getOpenState(&state, &percent, &starving, &busy) != FMOD_OK)
                state = FMOD_OPENSTATE_LOADING;
            if (state == FMOD_OPENSTATE_LOADING)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return state;
    }

    std::vector<uint8_t> m_Tone;
    std::vector<uint8_t> m_Other;
    std::string m_Path;
};

// Records the kit channel calls as text.
struct CallRecorder
{
    // The kit is given this object's address, so the recorder must not be moved or copied while it
    // lives. Only calls made between construction and destruction are recorded, which is why tests
    // create it just before the step they examine.
    CallRecorder() { VuzadAudioKitRecordChannelCalls(&Record, this); }
    ~CallRecorder() { VuzadAudioKitRecordChannelCalls(nullptr, nullptr); }
    static void Record(void* user, const char* call) { static_cast<CallRecorder*>(user)->calls.emplace_back(call); }
    std::vector<std::string> calls;
};
}

TEST_F(SoundLayerTest, SoundsOfTheSameResourceSubSoundAndModeAreSharedAndAnyDifferenceOrAStreamOpensANewOne)
{
    // This handle stays alive through the whole test, so its instance's address can't be reused by
    // a later sound and comparing instance pointers is a fair test of sharing.
    const SoundHandle first = Sounds().GetHandle(FirstTone(), 0, kSample, 0, nullptr, false);
    ASSERT_EQ(SoundHandle::kLoaded, first.GetLoadState());
    struct Case
    {
        const char* name;
        StreamedResource resource;
        int subSound;
        FMOD_MODE mode;
        uint32_t flags;
        bool shared;
    };
    // Each row after the first changes one thing about the request: the offset together with its
    // size, the size alone, the sub-sound, or the mode. An instance is shared only if all of them
    // match.
    const Case cases[] = {
        {"everything the same", FirstTone(), 0, kSample, 0, true},
        {"another offset", Resource(m_Tone.size(), m_Other.size()), 0, kSample, 0, false},
        {"another size", Resource(0, m_Tone.size() + m_Other.size()), 0, kSample, 0, false},
        {"another sub-sound", FirstTone(), 1, kSample, 0, false},
        {"another mode", FirstTone(), 0, kSample | FMOD_ACCURATETIME, 0, false},
    };
    for (const Case& c : cases)
    {
        const SoundHandle other = Sounds().GetHandle(c.resource, c.subSound, c.mode, c.flags, nullptr, false);
        EXPECT_EQ(c.shared, other.GetInstance() == first.GetInstance()) << c.name;
    }
    // A sound opened with an instance per playback is never shared, neither given nor taken.
    const SoundHandle own = Sounds().GetHandle(FirstTone(), 0, kSample | FMOD_CREATECOMPRESSEDSAMPLE, 1, nullptr, false);
    // Both requests are identical and both handles are still held, so the flag value 1 is the only
    // thing that can keep them apart. The mode alone would have let the second share the first.
    const SoundHandle again = Sounds().GetHandle(FirstTone(), 0, kSample | FMOD_CREATECOMPRESSEDSAMPLE, 1, nullptr, false);
    ASSERT_TRUE(own.IsValid());
    EXPECT_NE(own.GetInstance(), again.GetInstance());
}

TEST_F(SoundLayerTest, AChannelAskedForWhileLoadingWaitsAndStartsInTheFirstUpdateThatSeesItLoaded)
{
    SoundHandle sound = Sounds().GetHandle(FirstTone(), 0, kLoadingSample, 0, nullptr, false);
    ASSERT_TRUE(sound.IsValid());
    EXPECT_EQ(SoundHandle::kLoadingFSB, sound.GetLoadState());
    // The length is unknown until the sound has loaded and reads as 0 rather than failing.
    EXPECT_EQ(0.0f, sound->GetLengthMS());
    SoundChannel channel = sound.CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    // Both start at the opposite of what is expected, so the checks also prove that a channel
    // without a kit channel really writes its answers: it reports itself as virtual and not
    // playing.
    bool playing = true, isVirtual = false;
    channel->isPlaying(&playing);
    channel->isVirtual(&isVirtual);
    EXPECT_FALSE(playing);
    EXPECT_TRUE(isVirtual);
    ASSERT_EQ(FMOD_OPENSTATE_READY, WaitForKit(sound.GetInstance()));
    // The kit is done, but nothing starts before the sound manager sees it.
    EXPECT_EQ(nullptr, channel->GetFMODChannel());
    Sounds().Update();
    EXPECT_EQ(SoundHandle::kLoaded, sound.GetLoadState());
    ASSERT_NE(nullptr, channel->GetFMODChannel());
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);
    // 24000 frames at 48000 a second are 500 ms.
    EXPECT_NEAR(500.0f, sound->GetLengthMS(), 1.0f);
    // The render is interleaved stereo, hence half as many frames as values and a step of 2.
    // Requiring 440 Hz to be 100 times stronger than 880 Hz shows that the sound kept to its own
    // byte range and did not run into the second tone in the same file.
    const std::vector<float> out = Render(8);
    EXPECT_GT(audiotest::Goertzel(out.data(), out.size() / 2, 2, 440.0, audiotest::kRate),
              100.0 * audiotest::Goertzel(out.data(), out.size() / 2, 2, 880.0, audiotest::kRate));
}

TEST_F(SoundLayerTest, AFailedLoadNeverStartsItsPendingChannelAndStopsItWithTheSound)
{
    // 4000 equal bytes hold no sound header, so the open is accepted at first and fails later on
    // the kit's side. The handle and its pending channel are therefore valid up to the update that
    // notices the failure.
    const std::string garbage = Write("garbage.resource", std::vector<uint8_t>(4000, 0x5A));
    StreamedResource resource;
    resource.m_Source = garbage.c_str();
    resource.m_Size = 4000;
    SoundHandle sound = Sounds().GetHandle(resource, 0, kLoadingSample, 0, nullptr, false);
    ASSERT_TRUE(sound.IsValid());
    SoundChannel channel = sound.CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    ASSERT_EQ(FMOD_OPENSTATE_ERROR, WaitForKit(sound.GetInstance()));
    ScopedLogCapture log;
    // This update logs the failure, stops the pending channel and destroys the sound. Both handles
    // become empty although the test never released them, so code that holds a handle must check
    // it again after an update.
    Sounds().Update();
    EXPECT_TRUE(Logged(log, "Loading FSB failed."));
    EXPECT_FALSE(channel.IsValid());
    EXPECT_FALSE(sound.IsValid());
    EXPECT_EQ(0u, Sounds().GetLoadingCount() + Sounds().GetLoadedCount() + Sounds().GetDisposedCount());
    // Asking an emptied handle for a channel is allowed and gives an invalid channel.
    EXPECT_FALSE(sound.CreateChannel(false).IsValid());
}

TEST_F(SoundLayerTest, DroppingTheLastHandleKeepsALoadingSoundAndQueuesALoadedOne)
{
    SoundHandle loading = Sounds().GetHandle(FirstTone(), 0, kLoadingSample, 0, nullptr, false);
    // The raw pointer stays usable after the release below because the manager keeps a loading
    // sound alive without a handle. For a loaded sound this would not hold: its last release
    // queues it for destruction.
    SoundHandle::Instance* instance = loading.GetInstance();
    loading.Release();
    EXPECT_EQ(1u, Sounds().GetLoadingCount());
    EXPECT_EQ(0u, Sounds().GetDisposedCount());
    ASSERT_EQ(FMOD_OPENSTATE_READY, WaitForKit(instance));
    Sounds().Update();
    // Loaded without a handle: it stays to be shared again.
    EXPECT_EQ(1u, Sounds().GetLoadedCount());
    // The request repeats the non-blocking mode on purpose, because the mode is part of what is
    // matched. With kSample a second instance would be opened.
    SoundHandle shared = Sounds().GetHandle(FirstTone(), 0, kLoadingSample, 0, nullptr, false);
    EXPECT_EQ(instance, shared.GetInstance());

    SoundHandle loaded = Sounds().GetHandle(Resource(m_Tone.size(), m_Other.size()), 0, kSample, 0, nullptr, false);
    ASSERT_EQ(SoundHandle::kLoaded, loaded.GetLoadState());
    EXPECT_EQ(2u, Sounds().GetLoadedCount());
    // The last release of a loaded sound only moves it to the disposed list. The next update
    // destroys it, while the sound shared above is still held and remains the one loaded sound.
    loaded.Release();
    EXPECT_EQ(1u, Sounds().GetDisposedCount());
    Sounds().Update();
    EXPECT_EQ(0u, Sounds().GetDisposedCount());
    EXPECT_EQ(1u, Sounds().GetLoadedCount());
}

TEST_F(SoundLayerTest, UnloadingAClipReturnsOnlyOnceEverySoundOfItIsGoneIncludingOnesStillOpening)
{
    AudioClip* clip = Clip();
    clip->m_Resource = FirstTone();
    // Three modes keep these three sounds apart although they read the same bytes. Nothing waits
    // for the kit before the unload, so it can meet this one still in the middle of opening.
    SoundHandle opening = Sounds().GetHandle(FirstTone(), 0, kLoadingSample, 0, clip, false);
    SoundHandle loaded = Sounds().GetHandle(FirstTone(), 0, kSample, 0, clip, false);
    // A sound of the clip's resource whose clip has gone counts as the clip's too.
    SoundHandle orphan = Sounds().GetHandle(FirstTone(), 0, kSample | FMOD_ACCURATETIME, 0, nullptr, false);
    SoundChannel channel = loaded.CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    // The count is taken with all three sounds and the channel alive. It must be lower after the
    // unload, which shows that kit objects were really freed and not just dropped from the
    // manager's lists.
    const int kitObjectsBefore = VuzadAudioKitLiveObjectCount();
    // Puts the clip on the list of modified clips, so that the check of its node below can show
    // that unloading takes it off again.
    Sounds().RegisterModifiedClip(clip);
    Sounds().UnloadClip(clip);
    EXPECT_EQ(0u, Sounds().GetLoadingCount() + Sounds().GetLoadedCount() + Sounds().GetDisposedCount());
    EXPECT_FALSE(opening.IsValid());
    EXPECT_FALSE(loaded.IsValid());
    EXPECT_FALSE(orphan.IsValid());
    EXPECT_FALSE(channel.IsValid());
    EXPECT_FALSE(clip->m_ModifiedNode.IsInList());
    EXPECT_LT(VuzadAudioKitLiveObjectCount(), kitObjectsBefore);
}

TEST_F(SoundLayerTest, ParametersSetBeforeTheSoundLoadsReachTheKitChannelOnceInTheBuffersOrder)
{
    SoundHandle sound = Sounds().GetHandle(FirstTone(), 0, 0x52 | FMOD_CREATESAMPLE | FMOD_NONBLOCKING, 0, nullptr, false);
    SoundChannel channel = sound.CreateChannel(false);
    SoundChannelInstance& c = *channel.Get();
    const FMOD_VECTOR position = {1, 2, 3};
    const FMOD_VECTOR velocity = {4, 5, 6};
    // Out of range on purpose: while nothing is attached the values are stored as given, and the
    // list below expects -1, -5 and 400 to reach the kit unchanged. Limits apply only to values
    // set on an attached channel.
    c.set3DMinMaxDistance(-1.0f, -5.0f);
    c.set3DSpread(400.0f);
    c.set3DAttributes(&position, &velocity);
    // The end is set before the start, yet the kit is expected to get the start first. The buffer
    // sends its values in its own fixed order and not in the order of the calls.
    c.setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, 0, 96000);
    c.setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 4800);
    c.setPriority(7);
    c.setChannelGroup(m_Manager->GetChannelGroupFXUseVolume());
    c.SetLoop(true);
    c.setMute(true);
    // Volume, pitch and pan are plain members from which the kit values are derived each time
    // parameters are applied. They are not one-time buffered values, so they turn up again in
    // every later application.
    c.m_Volume = 0.5f;
    c.m_Pitch = 2.0f;
    c.m_Pan = 0.25f;
    // The 9s make sure both halves are written. No kit channel exists yet, so the answer has to
    // come from the buffered delay.
    unsigned int hi = 9, lo = 9;
    c.getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ(0u, hi);
    EXPECT_EQ(4800u, lo);
    ASSERT_EQ(FMOD_OPENSTATE_READY, WaitForKit(sound.GetInstance()));
    CallRecorder recorder;
    Sounds().Update();
    ASSERT_NE(nullptr, c.GetFMODChannel());
    // The buffered values once, in the buffer's order; the derived ones as the attach applies
    // them, then once more with the volume and pause as the pending channel starts.
    const std::vector<std::string> derived = {"setVolume(0.5)", "setFrequency(96000)", "setPaused(0)", "setPan(0.25)", "set3DPanLevel(1)"};
    // The comparison is exact, with 22 calls in all: ten for the callback and the buffered values,
    // the five derived ones twice, and two as the channel starts. The frequency is the tone's
    // 48000 times the pitch of 2, giving 96000. Adding or reordering a kit call on this path means
    // changing this list.
    std::vector<std::string> expected = {
        "setCallback(callback)",
        "setMute(1)",
        "setMode(0x2)",
        "setChannelGroup(group)",
        "setPriority(7)",
        "setDelay(1, 0, 4800)",
        "setDelay(2, 0, 96000)",
        "set3DAttributes(1 2 3, 4 5 6)",
        "set3DMinMaxDistance(-1, -5)",
        "set3DSpread(400)",
    };
    expected.insert(expected.end(), derived.begin(), derived.end());
    expected.insert(expected.end(), derived.begin(), derived.end());
    expected.push_back("setVolume(0.5)");
    expected.push_back("setPaused(0)");
    EXPECT_EQ(expected, recorder.calls);
    // Nothing buffered is passed again.
    recorder.calls.clear();
    // The buffer was emptied by the attach, so applying again sends the five derived values and
    // none of the ten others.
    c.ApplyBufferedParameters();
    EXPECT_EQ(derived, recorder.calls);
}

TEST_F(SoundLayerTest, DistancesAndSpreadAreLimitedOnlyWhenSentToAnAttachedChannel)
{
    SoundHandle sound = Sounds().GetHandle(FirstTone(), 0, kSample, 0, nullptr, false);
    SoundChannel attached = sound.CreateChannel(true);
    ASSERT_NE(nullptr, attached->GetFMODChannel());
    // Created after the channel is attached, so the calls made by the attach itself stay out of
    // the list compared below.
    CallRecorder recorder;
    attached->set3DMinMaxDistance(-1.0f, -5.0f);
    attached->set3DSpread(400.0f);
    // The minimum is limited to 0 or more, then the maximum to at least the minimum: -1 and -5
    // become 0 and 0, while 2 and 1 become 2 and 2. A spread of 400 becomes 360.
    attached->set3DMinMaxDistance(2.0f, 1.0f);
    const std::vector<std::string> expected = {"set3DMinMaxDistance(0, 0)", "set3DSpread(360)", "set3DMinMaxDistance(2, 2)"};
    EXPECT_EQ(expected, recorder.calls);
    // A value set on the attached channel leaves nothing pending to be sent again later.
    recorder.calls.clear();
    // The derived values are still sent here, so only the distance call is looked for instead of
    // expecting an empty list.
    attached->ApplyBufferedParameters();
    for (const std::string& call : recorder.calls)
        EXPECT_EQ(std::string::npos, call.find("3DMinMax")) << call;
}

TEST_F(SoundLayerTest, StoppingAPendingOrAPlayingChannelEmptiesEveryHandleToIt)
{
    SoundHandle loading = Sounds().GetHandle(FirstTone(), 0, kLoadingSample, 0, nullptr, false);
    SoundChannel pending = loading.CreateChannel(false);
    SoundChannel pendingCopy = pending;
    // Stopping empties the very handle it is called through as well as its copies, so nothing may
    // be called through any of them afterwards. It also takes the channel off the sound's pending
    // list, or the sound would start it once loaded.
    pending->Stop();
    EXPECT_FALSE(pending.IsValid());
    EXPECT_FALSE(pendingCopy.IsValid());
    EXPECT_TRUE(loading.GetInstance()->m_PendingChannels.empty());

    SoundHandle loaded = Sounds().GetHandle(Resource(m_Tone.size(), m_Other.size()), 0, kSample, 0, nullptr, false);
    SoundChannel playing = loaded.CreateChannel(false);
    SoundChannel playingCopy = playing;
    ASSERT_NE(nullptr, playing->GetFMODChannel());
    playing->Stop();
    EXPECT_FALSE(playing.IsValid());
    EXPECT_FALSE(playingCopy.IsValid());
    EXPECT_TRUE(loaded.GetInstance()->m_Channels.empty());
    // The channel has to leave the manager's own list as well as the sound's, since both keep
    // track of playing channels.
    EXPECT_TRUE(Sounds().GetChannels().empty());
}

TEST_F(SoundLayerTest, AChannelTheKitDefersOnALoadedSoundStartsInALaterUpdate)
{
    SoundHandle sound = Sounds().GetHandle(FirstTone(), 0, kSample, 0, nullptr, false);
    // The next two attempts to play are put off. The first is the one inside CreateChannel, the
    // second comes with the first update, and the third, in the second update, succeeds.
    VuzadAudioKitDeferPlays(2);
    ScopedLogCapture log;
    SoundChannel channel = sound.CreateChannel(false);
    // A deferred play is no failure: the caller gets a valid channel that waits on the sound's
    // pending list, just like one asked for during loading.
    ASSERT_TRUE(channel.IsValid());
    EXPECT_TRUE(Logged(log, "Streaming system overload -- deferring playback. FMOD Error: "));
    EXPECT_EQ(nullptr, channel->GetFMODChannel());
    Sounds().Update(); // deferred once more
    EXPECT_EQ(nullptr, channel->GetFMODChannel());
    Sounds().Update();
    ASSERT_NE(nullptr, channel->GetFMODChannel());
    bool playing = false;
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);
    EXPECT_TRUE(sound.GetInstance()->m_PendingChannels.empty());
}

TEST_F(SoundLayerTest, IdsAreNeverZeroAndUserDataTagsTellSoundsFromChannels)
{
    EXPECT_NE(SoundUserDataGeneric::Tag<SoundHandle::Instance>(), SoundUserDataGeneric::Tag<SoundChannelInstance>());
    // The lengths are exact and leave out the terminating zero, so a change to either text that
    // alters its length fails here.
    EXPECT_EQ(88u, std::strlen(SoundUserDataGeneric::GetUserDataString<SoundHandle::Instance>()));
    EXPECT_EQ(87u, std::strlen(SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>()));
    SoundHandle sound = Sounds().GetHandle(FirstTone(), 0, kSample, 0, nullptr, false);
    EXPECT_EQ(sound.GetInstance(), SoundUserDataGeneric::OwnerOf<SoundHandle::Instance>(&sound.GetInstance()->m_UserData));
    // Asking for the wrong type gives null instead of a wrongly cast pointer, which lets code that
    // holds only the user data find out whether it belongs to a sound or a channel.
    EXPECT_EQ(nullptr, SoundUserDataGeneric::OwnerOf<SoundChannelInstance>(&sound.GetInstance()->m_UserData));
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(0, NextSoundID());
}

TEST_F(SoundLayerTest, ClipsOpenWithTheKitModeOfTheirLoadTypeChannelsAndFormat)
{
    struct Case
    {
        const char* name;
        int channels;
        int loadType;
        float length;
        int format;
        bool tracker;
        FMOD_MODE expected;
        uint32_t flags;
    };
    // Length, channel count and format can all override the load type. With load type 2, 0.4
    // seconds gives 0x200 while 2 seconds gives 0x80. Six channels with load type 1 give 0x80 for
    // format 1 but 0x200 for format 0. The instance flag does not simply follow 0x80: the
    // compressed tracker row has 0x200 and still gets flag 1.
    const Case cases[] = {
        {"short stereo stream stays in memory", 2, 2, 0.4f, 0, false, 0x52 | 0x200, 0},
        {"long stereo stream", 2, 2, 2.0f, 0, false, 0x52 | 0x80, 1},
        {"6 channels compressed format 1 streams", 6, 1, 2.0f, 1, false, 0x52 | 0x80, 1},
        {"6 channels compressed format 0 stays", 6, 1, 2.0f, 0, false, 0x52 | 0x200, 0},
        {"format 5", 1, 0, 1.0f, 5, false, 0x32 | 0x100, 0},
        {"format 7", 1, 0, 1.0f, 7, false, 0x52 | 0x100, 0},
        {"format 9", 1, 0, 1.0f, 9, false, 0x52 | 0x100, 0},
        {"tracker compressed", 2, 1, 1.0f, 0, true, 0x52 | 0x4000 | 0x200, 1},
        {"tracker decompressed", 2, 0, 1.0f, 0, true, 0x52 | 0x4000 | 0x100, 0},
    };
    for (const Case& c : cases)
    {
        AudioClip* clip = Clip();
        clip->m_Channels = c.channels;
        clip->m_LoadType = c.loadType;
        clip->m_Length = c.length;
        clip->m_CompressionFormat = c.format;
        clip->m_IsTrackerFormat = c.tracker;
        EXPECT_EQ(c.expected, clip->GetFMODMode()) << c.name;
        EXPECT_EQ(c.flags, clip->GetInstanceFlags()) << c.name;
    }
    AudioClip* background = Clip();
    background->m_LoadInBackground = true;
    EXPECT_EQ(0x52u | FMOD_NONBLOCKING | 0x100u, background->GetFMODMode());
    background->m_IsTrackerFormat = true;
    // Asking for the mode is what logs the message, so the capture must exist before the call. A
    // tracker clip loses the non-blocking flag even though it is set to load in the background.
    ScopedLogCapture log;
    EXPECT_EQ(0u, background->GetFMODMode() & FMOD_NONBLOCKING);
    EXPECT_TRUE(Logged(log, "At present background loading of tracked music files is not supported"));
}

// The loop end of a clip of format 7 is its length times its rate past the 2112 frames the kit
// skips, a 32-bit frame count: a stored rate or length that gives none (the conversion once
// overflowed) is named with the clip and read as 0, and the clip opens.
TEST_F(SoundLayerTest, AStoredClipWhoseLoopEndNoFrameCountHoldsIsNamedAndOpens)
{
    serialize_test::RegisterConversionsForTests();
    // A null report means the values are kept and nothing is logged: 0.25 seconds at 48000 is
    // 12000 frames. 2147483647 times 10 is about 21 billion, more than 32 bits hold, so the length
    // is dropped and the rate kept. A negative rate is itself the value dropped and the length
    // stays. A negative or NaN length becomes 0.
    const struct
    {
        int32_t frequency;
        float length;
        int32_t readFrequency;
        float readLength;
        const char* report;
    } cases[] = {
        {audiotest::kRate, 0.25f, audiotest::kRate, 0.25f, nullptr},
        {std::numeric_limits<int32_t>::max(),
         10.0f,
         std::numeric_limits<int32_t>::max(),
         0.0f,
         "AudioClip 'Tone' has an invalid m_Length (10) for its m_Frequency (2147483647); 0 is used"},
        {-audiotest::kRate, 0.5f, 0, 0.5f, "AudioClip 'Tone' has an invalid m_Frequency (-48000); 0 is used"},
        {audiotest::kRate, -1e9f, audiotest::kRate, 0.0f, "AudioClip 'Tone' has an invalid m_Length (-1e+09) for its m_Frequency (48000); 0 is used"},
        {audiotest::kRate,
         std::numeric_limits<float>::quiet_NaN(),
         audiotest::kRate,
         0.0f,
         "AudioClip 'Tone' has an invalid m_Length (nan) for its m_Frequency (48000); 0 is used"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.report != nullptr ? c.report : "kept");
        AudioClip* stored = Clip();
        stored->SetName("Tone");
        stored->m_Frequency = c.frequency;
        stored->m_Length = c.length;
        stored->m_CompressionFormat = 7;
        stored->m_Resource = FirstTone();
        const serialize_test::StoredForm form = serialize_test::StoreObject(*stored);
        // Reading goes into a second clip, so the values checked come out of the stored form and
        // are not left over from the one that was written.
        AudioClip* clip = Clip();
        {
            ScopedLogCapture log;
            serialize_test::ReadObjectTolerantly(form, *clip);
            ASSERT_EQ(c.report != nullptr ? 1u : 0u, log.GetEntries().size());
            if (c.report != nullptr)
            {
                EXPECT_EQ(c.report, log.GetEntries()[0].message);
                // The message must point at the clip being read, not at the one that was stored.
                EXPECT_EQ(clip->GetInstanceID(), log.GetEntries()[0].instanceID);
            }
        }
        EXPECT_EQ(c.readFrequency, clip->m_Frequency);
        EXPECT_EQ(c.readLength, clip->m_Length);
        clip->LoadSoundData();
        EXPECT_EQ(SoundHandle::kLoaded, clip->GetLoadState());
        // The next case opens a sound of its own, not this one shared.
        clip->ReleaseSound();
        // Releasing a loaded sound only queues it. Flushing here destroys it without an update, so
        // the next round can't find it.
        Sounds().FlushDisposedSounds();
    }
}

TEST(AudioClipTypes, URLExtensionsGiveTheKitsSoundTypes)
{
    const struct
    {
        const char* url;
        int32_t type;
        bool nonMPEG;
    } cases[] = {{"http://x/a.MP3", 13, false},
                 {"b.mod", 12, true},
                 {"c.OGG", 14, true},
                 {"d.wav", 20, true},
                 {"e.it", 10, true},
                 {"f.xm", 21, true},
                 {"g.s3m", 17, true},
                 {"h.mp2", 13, false},
                 {"noextension", 0, false},
                 {"dir.v2/file", 0, false}};
    // Case does not matter, and a dot in a directory name does not count as an extension. An
    // unknown extension gives type 0 and false for the second question, so false there means only
    // that the URL is not known to be something other than MPEG.
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.type, GetAudioTypeFromExtension(c.url)) << c.url;
        EXPECT_EQ(c.nonMPEG, IsKnownNonMPEGAudioURL(c.url)) << c.url;
    }
}

TEST_F(SoundLayerTest, AClipPlaysItsResourceAnswersItsStoredLengthAndSetsNoDelayForStartTimeZero)
{
    AudioClip* clip = Clip();
    clip->m_Resource = FirstTone();
    clip->m_Channels = 1;
    clip->m_Frequency = audiotest::kRate;
    // Deliberately not the 0.5 seconds the data really lasts, so the length checked below can only
    // be the stored one and not the kit's.
    clip->m_Length = 0.75f;
    clip->AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_EQ(SoundHandle::kLoaded, clip->GetLoadState());
    EXPECT_EQ(0.75f, clip->GetLength());
    CallRecorder recorder;
    SoundChannel now = clip->CreateChannel(false, 0);
    ASSERT_TRUE(now.IsValid());
    for (const std::string& call : recorder.calls)
        EXPECT_EQ(std::string::npos, call.find("setDelay")) << call;
    // The 64-bit start time is split into two 32-bit halves for the kit: 2^32 + 48000 becomes a
    // high part of 1 and a low part of 48000. The delay must be the last call recorded for the new
    // channel.
    SoundChannel later = clip->CreateChannel(false, (uint64_t(1) << 32) | 48000u);
    ASSERT_TRUE(later.IsValid());
    EXPECT_EQ("setDelay(1, 1, 48000)", recorder.calls.back());
    // Two clips of the same data share the sound.
    AudioClip* twin = Clip();
    twin->m_Resource = FirstTone();
    // No rate is set on this clip, yet it still shares: what counts is the resource, the sub-sound
    // and the mode worked out from its settings.
    twin->m_Channels = 1;
    twin->m_Length = 0.75f;
    twin->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(clip->GetSound().GetInstance(), twin->GetSound().GetInstance());
    const std::vector<float> out = Render(4);
    EXPECT_GT(audiotest::Rms(out.data(), out.size() / 2, 2), 0.1);
}

// The loader opens a preloaded clip's sound on its own thread and the awake with flag 2 only
// records it; an awake without flag 2 opens it on the main thread; a streaming or not preloaded
// clip opens nothing in the hook.
TEST_F(SoundLayerTest, TheLoadingSideHookOpensThePendingSoundOnItsThreadAndTheAwakeWithFlag2IntegratesIt)
{
    struct Case
    {
        const char* name;
        int32_t loadType;
        bool preload;
        bool pending;
    } cases[] = {{"decompressed", SampleClip::kDecompressOnLoad, true, true},
                 {"compressed in memory", SampleClip::kCompressedInMemory, true, true},
                 {"streaming", SampleClip::kStreaming, true, false},
                 {"not preloaded", SampleClip::kDecompressOnLoad, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioClip* clip = Clip();
        clip->m_Resource = FirstTone();
        clip->m_Channels = 1;
        clip->m_Frequency = audiotest::kRate;
        clip->m_Length = 0.75f;
        clip->m_LoadType = c.loadType;
        clip->m_PreloadAudioData = c.preload;
        // A real second thread runs the hook, but it is joined at once, so the checks that follow
        // don't race with it.
        std::thread loader([clip] { clip->DidReloadFromFile(); });
        loader.join();
        const SoundHandle::Instance* pending = clip->GetPendingInstance();
        EXPECT_EQ(c.pending, pending != nullptr);
        // Until the awake the sound is held only as pending, and the clip's own handle stays
        // empty.
        EXPECT_FALSE(clip->GetSound().IsValid());
        clip->AwakeFromLoad(kAwakeFromLoadReadFromFile);
        EXPECT_EQ(nullptr, clip->GetPendingInstance());
        EXPECT_EQ(c.pending, clip->GetSound().IsValid());
        if (!c.pending)
            continue;
        // The same instance before and after shows that the awake took over the loader's sound and
        // did not open another.
        EXPECT_EQ(pending, clip->GetSound().GetInstance());
        EXPECT_EQ(SoundHandle::kLoaded, clip->GetLoadState());
        SoundChannel channel = clip->CreateChannel(false, 0);
        ASSERT_TRUE(channel.IsValid());
        const std::vector<float> out = Render(4);
        EXPECT_GT(audiotest::Rms(out.data(), out.size() / 2, 2), 0.1);
        // Stopped so that the render of the next round hears only that round's clip.
        channel->Stop();
    }
    // Without flag 2 the awake opens the preloaded sound itself; a second read before the awake
    // keeps the pending sound of the first, and a pending one never integrated goes with the clip.
    AudioClip* plain = Clip();
    plain->m_Resource = FirstTone();
    plain->m_Channels = 1;
    plain->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(SoundHandle::kLoaded, plain->GetLoadState());
    AudioClip* abandoned = Clip();
    abandoned->m_Resource = FirstTone();
    abandoned->m_Channels = 1;
    // The hook may also run on the main thread. Called twice, it must keep the first pending
    // sound, since replacing it would open the same data again.
    abandoned->DidReloadFromFile();
    const SoundHandle::Instance* first = abandoned->GetPendingInstance();
    EXPECT_NE(nullptr, first);
    abandoned->DidReloadFromFile();
    EXPECT_EQ(first, abandoned->GetPendingInstance());
}

TEST_F(SoundLayerTest, AShutdownReleasesEveryClipsSoundAndARestartStartsAFreshSoundManager)
{
    AudioClip* clip = Clip();
    clip->m_Resource = FirstTone();
    clip->m_Channels = 1;
    clip->AwakeFromLoad(kAwakeFromLoadDefault);
    SoundChannel channel = clip->CreateChannel(false, 0);
    ASSERT_TRUE(channel.IsValid());
    // Counted while the clip plays, to be compared with the same situation after the restart.
    const int kitObjectsPlaying = VuzadAudioKitLiveObjectCount();
    m_Manager->ShutdownSoundSystem();
    EXPECT_EQ(SoundHandle::kUnloaded, clip->GetLoadState());
    EXPECT_FALSE(channel.IsValid());
    EXPECT_EQ(nullptr, m_Manager->GetSoundManager());
    m_Manager->RestartSoundSystem();
    ASSERT_NE(nullptr, GetSoundManager());
    // The clip is no stored asset: it opens its sound again when it next plays.
    EXPECT_EQ(SoundHandle::kUnloaded, clip->GetLoadState());
    // Creating a channel opens the sound on demand when the clip has none, so a clip recovers from
    // a restart without being loaded by hand.
    SoundChannel again = clip->CreateChannel(false, 0);
    EXPECT_TRUE(again.IsValid());
    // An equal count means that the shutdown left no kit object behind and the restart added none
    // beyond those needed before.
    EXPECT_EQ(kitObjectsPlaying, VuzadAudioKitLiveObjectCount());
}

TEST_F(SoundLayerTest, ASecondPlaybackOfAPlayingStreamOpensAnotherInstanceInItsRingAndItsEndReleasesTheClipsHandle)
{
    AudioClip* clip = Clip();
    clip->m_Resource = FirstTone();
    clip->m_Channels = 1;
    // The stored length decides and not the half second of data: 2 seconds with the streaming load
    // type gives the clip an instance per playback, as the assertion on its flags confirms.
    clip->m_Length = 2.0f;
    clip->m_LoadType = SampleClip::kStreaming;
    ASSERT_EQ(1u, clip->GetInstanceFlags());
    SoundChannel first = clip->CreateChannel(false, 0);
    ASSERT_TRUE(first.IsValid());
    SoundHandle::Instance* firstSound = clip->GetSound().GetInstance();
    ASSERT_NE(nullptr, firstSound);
    Sounds().Update();
    SoundChannel second = clip->CreateChannel(false, 0);
    ASSERT_TRUE(second.IsValid());
    SoundHandle::Instance* secondSound = clip->GetSound().GetInstance();
    EXPECT_NE(firstSound, secondSound);
    // The two instances form a closed ring, each one's next being the other. The clip's own handle
    // now refers to the newer one.
    EXPECT_EQ(firstSound, secondSound->GetRingNext());
    EXPECT_EQ(secondSound, firstSound->GetRingNext());
    // The stream's playback ends: the clip lets go of that stream, so the next one reopens it.
    second->Stop();
    EXPECT_FALSE(clip->GetSound().IsValid());
    // Ending one stream leaves the other playback of the same clip alone.
    EXPECT_TRUE(first.IsValid());
}

TEST_F(SoundLayerTest, LeavingPlayModeUnloadsClipsLoadedAgainstTheirSettingAndTakesPreloadedOnesOffTheList)
{
    AudioClip* onDemand = Clip();
    onDemand->m_Resource = FirstTone();
    // This clip is set not to preload but is loaded by an explicit call, while the next one
    // preloads and is unloaded explicitly. Each call goes against the clip's setting, so both end
    // up on the list of modified clips.
    onDemand->m_PreloadAudioData = false;
    onDemand->LoadSoundData();
    ASSERT_EQ(SoundHandle::kLoaded, onDemand->GetLoadState());
    AudioClip* preloaded = Clip();
    preloaded->m_Resource = Resource(m_Tone.size(), m_Other.size());
    preloaded->AwakeFromLoad(kAwakeFromLoadDefault);
    preloaded->UnloadSoundData();
    EXPECT_EQ(SoundHandle::kUnloaded, preloaded->GetLoadState());
    EXPECT_EQ(2u, Sounds().GetModifiedClips().size());
    // Leaving play mode empties the list. The clip loaded by hand is unloaded again, but the
    // preloaded one is only taken off and not reopened, which is why the loaded count ends at 0.
    GlobalCallbacks::Get().exitPlayMode.Invoke();
    EXPECT_TRUE(Sounds().GetModifiedClips().empty());
    EXPECT_EQ(SoundHandle::kUnloaded, onDemand->GetLoadState());
    EXPECT_EQ(0u, Sounds().GetLoadedCount());
}
